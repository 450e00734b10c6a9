#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "maintenance/secret_scan.h"
#include "ui/theme.h"

namespace tollvane {

// The "其他資料" card: one row per place where plaintext credentials can lie, each with its state,
// and a "清除" button and an explanation when something was found. The head row's "備份資料夾"
// button opens the backup folder. The card only draws; the scan and the erasing live in the core.
class MiscCard : public QWidget {
    Q_OBJECT
public:
    MiscCard(QWidget* parent, const FontSet& fonts, std::function<void(const std::string& id)> clean_one,
             std::function<void()> open_backups);

    // Replaces the rows. `badge_fg` and `badge_bg` are the current mode's colours.
    void rebuild(const std::vector<MiscRow>& rows, const QColor& badge_fg, const QColor& badge_bg);
    // Removes every row (no Codex home).
    void clear();

private:
    const FontSet& fonts_;
    std::function<void(const std::string&)> clean_one_;
    QWidget* misc_box_ = nullptr;  // the rows
};

}  // namespace tollvane
