#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "maintenance/skill.h"
#include "ui/theme.h"

class QCheckBox;

namespace tollvane {

// The "Skill" tab: the skill card with its two buttons, a notice, the status area, the exposure check
// box and two links. It only draws; the decisions behind the buttons live in the core.
class SkillPage : public QWidget {
    Q_OBJECT
public:
    struct Commands {
        std::function<void()> install;
        std::function<void()> uninstall;
        std::function<void(bool)> env_toggled;  // the user changed the exposure box
        std::function<void(const QString&)> open_url;
    };
    SkillPage(QWidget* parent, const FontSet& fonts, Commands commands, bool env_inject);

    // Fills the status area.
    void show_status(const SkillStatusView& status);
    // Sets the exposure box without running its command.
    void set_env_inject(bool on);

private:
    const FontSet& fonts_;
    QWidget* skill_box_ = nullptr;  // the status area
    QCheckBox* env_box_ = nullptr;  // the exposure box
};

}  // namespace tollvane
