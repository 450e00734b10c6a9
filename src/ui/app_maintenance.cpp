// The main window's maintenance parts: the Skill tab, the "其他資料" card and the Settings page's
// "設定檔位置" card. The decisions behind their buttons live in src/maintenance/.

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

void App::refresh_skill() {
    if (!skill_page || !session().home) return;
    skill_page->show_status(skill_status_view(*session().home));
}

void App::install_skill_clicked() { tollvane::install_skill_clicked(session()); }

void App::uninstall_skill_clicked() { tollvane::uninstall_skill_clicked(session()); }

void App::show_env_inject(bool on) {
    if (skill_page) skill_page->set_env_inject(on);
}

// ---------------------------------------------------------------- "其他資料"

MiscCard* App::_build_misc_card() {
    auto* card = new MiscCard(
        nodes_page, fonts(), [this](const std::string& id) { clean_one(id); }, [this] { open_backups(); });
    nodes_page->set_misc_card(card, [this] { rebuild_misc_list(); });
    return card;
}

void App::rebuild_misc_list() {
    if (!misc_card) return;
    if (!session().home) {
        misc_card->clear();
        return;
    }
    const CodexState* state = session().state_obj ? &*session().state_obj : nullptr;
    const std::string mode = state ? state->mode : std::string();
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

// ---------------------------------------------------------------- "設定檔位置"

void App::_build_store_card(QWidget* page) {
    Card card = _card(page, u8("設定檔位置"), fonts());
    card.frame->setObjectName(u8("store_card"));
    FlatButton* open =
        tk_button(card.head, u8("開啟資料夾"), [this] { open_store_dir(); }, fonts().f_small, {.padx = 13, .pady = 5});
    open->setObjectName(u8("store_open"));
    pack_right(card.head, open);

    auto* body = column(card.body, 0, 0, 0, 0);
    QLabel* path =
        wrap_label(card.body, qs(native_path_text(store().path)), 740, fonts().f_mono_s, qcolor(CARD), qcolor(TXT));
    path->setObjectName(u8("store_path"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(path);
    body->addSpacing(9);
    // Read once: the store decided its folder before the window was built.
    const QString note = STORE_FALLBACK_REASON.empty()
                             ? u8("記住的節點與 API Key 都在這個檔案，就放在程式旁邊。備份或清除直接處理它就好。\n"
                                  "Key 用 Windows 帳號加密，整包複製到別台電腦也解不開。")
                             : u8("程式旁邊不能寫入，已改存到系統資料夾：\n    ") + qs(STORE_FALLBACK_REASON) +
                                   u8("\n把程式移到桌面或文件夾再執行，就會存在旁邊。");
    QLabel* note_label = wrap_label(card.body, note, 740, fonts().f_label, qcolor(CARD), qcolor(MUTED));
    note_label->setObjectName(u8("store_note"));
    body->addWidget(note_label);
}

void App::open_store_dir() { tollvane::open_store_dir(session()); }

}  // namespace tollvane
