#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace tollvane {

class PageContext;
class UpdateChecker;
struct SaverStatus;

// The "設定" tab: the context saver's card, the "版本" card with the manual update check and the
// start-up box, and the "設定檔位置" card. The decisions behind its boxes and buttons live in the
// saver's workflows, the update checker and the folder opener.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(PageContext& context, UpdateChecker& updater, QWidget* parent);

    // The saver's box ticked exactly when `ticked` and its state in the head row, in its colour.
    void show_saver(bool ticked, const SaverStatus& status);
    // The saver box changed, by the user or by show_saver; the workflow tells the two apart.
    void saver_toggled(bool on);
    // The user clicked "啟動時檢查有沒有新版本".
    void update_check_toggled();
    // "開啟資料夾": the folder of the profile store.
    void open_store_dir();

private:
    void build_saver_card();
    void build_version_card();
    void build_store_card();

    PageContext& context_;
    UpdateChecker& updater_;
    QLabel* saver_status_ = nullptr;  // the saver card's state, right in its head row
    QCheckBox* saver_box_ = nullptr;  // the saver's on/off box
    QCheckBox* update_check_box_ = nullptr;
};

}  // namespace tollvane
