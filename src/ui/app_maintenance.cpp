// The main window's maintenance parts: the Skill tab and the "其他資料" card. The decisions behind
// their buttons live in src/maintenance/.

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "codex/codex_state.h"
#include "environment/app_paths.h"
#include "maintenance/cleanup.h"
#include "maintenance/open_folders.h"
#include "maintenance/secret_scan.h"
#include "maintenance/skill.h"
#include "store/store.h"
#include "switching/workflows.h"
#include "ui/app.h"
#include "ui/misc_card.h"
#include "ui/nodes_page.h"
#include "ui/skill_page.h"
#include "ui/widgets.h"
#include "util/paths.h"

namespace tollvane {

// ---------------------------------------------------------------- Skill tab

void App::_build_skill(QWidget* page) {
    // The callbacks are matched by position, so their order must follow the parameters of
    // Commands.
    SkillPage::Commands commands{
        [this] { install_skill_clicked(); },
        [this] { uninstall_skill_clicked(); },
        [this](bool on) { env_toggled(session(), on); },
        [this](const QString& url) { open_url(url); },
    };
    skill_page =
        new SkillPage(page, fonts(), std::move(commands), store().get_flag(FLAG_ENV_INJECT, FLAG_ENV_INJECT_DEFAULT));
    pack_top(page, skill_page);
}

// Leaves the page as it last was when it is not built yet or no Codex home is set.
void App::refresh_skill() {
    if (!skill_page || !session().home) return;
    skill_page->show_status(skill_status_view(*session().home));
}

// The `tollvane::` prefix picks the free function. Without it the member, which takes no
// arguments, would hide that function and the call would not compile. The other forwarders here
// need the prefix for the same reason.
void App::install_skill_clicked() { tollvane::install_skill_clicked(session()); }

void App::uninstall_skill_clicked() { tollvane::uninstall_skill_clicked(session()); }

void App::show_env_inject(bool on) {
    if (skill_page) skill_page->set_env_inject(on);
}

// ---------------------------------------------------------------- "其他資料"

MiscCard* App::_build_misc_card() {
    // nodes_page must be built before this runs, because it is dereferenced just below without a
    // check.
    auto* card = new MiscCard(
        nodes_page, fonts(), [this](const std::string& id) { clean_one(id); }, [this] { open_backups(); });
    nodes_page->set_misc_card(card, [this] { rebuild_misc_list(); });
    return card;
}

void App::rebuild_misc_list() {
    if (!misc_card) return;
    // Without a home the card is emptied, not left alone, so that rows from an earlier home do not
    // stay on screen.
    if (!session().home) {
        misc_card->clear();
        return;
    }
    // Borrowed from the session, not copied. With no state the mode is the empty string.
    const CodexState* state = session().state_obj ? &*session().state_obj : nullptr;
    const std::string mode = state ? state->mode : std::string();
    // A default QColor is invalid. When no MODE_COLOR entry matches the mode, both reach rebuild()
    // in that state.
    QColor fg, bg;
    for (const auto& [name, colors] : MODE_COLOR) {
        if (name != mode) continue;
        fg = QColor::fromString(qs(colors.text));
        bg = QColor::fromString(qs(colors.tint));
    }
    misc_card->rebuild(misc_rows(scan_secrets(*session().home), mode), fg, bg);
}

void App::clean_one(const std::string& id) { tollvane::clean_one(session(), id); }

void App::open_backups() { tollvane::open_backups(session()); }

}  // namespace tollvane
