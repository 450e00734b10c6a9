#pragma once

#include <QWidget>

#include <filesystem>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace tollvane {

class PageContext;
class FlatButton;
class RouterQueuePanel;
class UpdateChecker;
struct SaverStatus;

// The "設定" tab: the context saver's card, the "本機路由" card, the "系統匣" card with the close button's
// box, the "版本" card with the manual update check and the start-up box, the "語言" card, and the
// "設定檔位置" card. The decisions behind its boxes and buttons live in the saver's workflows, the router
// card's rules, the tray's close rule, the update checker and the folder opener.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // `router_program` is the program that runs `route` (this one); empty when the window cannot start
    // a router.
    SettingsPage(PageContext& context, UpdateChecker& updater, std::filesystem::path router_program, QWidget* parent);

    // The saver's box ticked exactly when `ticked` and its state in the head row, in its colour.
    void show_saver(bool ticked, const SaverStatus& status);
    // The saver box changed, by the user or by show_saver; the workflow tells the two apart.
    void saver_toggled(bool on);
    // The user clicked "啟動時檢查有沒有新版本".
    void update_check_toggled();
    // 「語言」 set to the choice at `index` (跟隨系統, 繁體中文, English): stored for the next start.
    void language_chosen(int index);
    // "開啟資料夾": the folder of the profile store.
    void open_store_dir();
    // Whether the window has a tray icon: without one the close button's box cannot be used.
    void set_tray_available(bool available);

    // The router card again: Codex's current state, whether a router runs, the log's last lines.
    void refresh_router();
    // "開啟本機路由": points Codex at the router and starts one when none runs.
    void turn_router_on();
    // "關閉本機路由".
    void turn_router_off();
    // "啟動路由".
    void start_router();

private:
    void build_saver_card();
    void build_router_card();
    void build_tray_card();
    void build_version_card();
    void build_language_card();
    void build_store_card();

    PageContext& context_;
    UpdateChecker& updater_;
    QLabel* saver_status_ = nullptr;  // the saver card's state, right in its head row
    QCheckBox* saver_box_ = nullptr;  // the saver's on/off box
    QCheckBox* update_check_box_ = nullptr;
    QCheckBox* tray_box_ = nullptr;  // the close button hides the window to the tray
    QLabel* tray_note_ = nullptr;
    QComboBox* language_box_ = nullptr;
    std::filesystem::path router_program_;
    QLabel* router_status_ = nullptr;  // where Codex sends its requests
    QLabel* router_runner_ = nullptr;  // whether the router process runs
    FlatButton* router_on_ = nullptr;
    FlatButton* router_off_ = nullptr;
    FlatButton* router_start_ = nullptr;
    QPlainTextEdit* router_log_ = nullptr;  // the last lines of the router's log
    RouterQueuePanel* router_queue_ = nullptr;  // the failover queue and the endpoints' health
};

}  // namespace tollvane
