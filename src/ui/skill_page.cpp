#include "ui/skill_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "endpoints/web_addresses.h"
#include "ui/widgets.h"

namespace tollvane {
namespace {

// The sign and the text are given NOTICE_BG as their own background as well as the frame, so a new
// tint belongs in this constant and not in a single widget.
const char* const NOTICE_BG = "#eef4ff";
const char* const NOTICE_BORDER = "#cfdcf7";
const char* const NOTICE_SIGN = "#1b4fd8";
const char* const NOTICE_TEXT = "#1c3d80";

}  // namespace

SkillPage::SkillPage(QWidget* parent, const FontSet& fonts, Commands commands, bool env_inject)
    : QWidget(parent), fonts_(fonts) {
    setObjectName(u8("skill_page"));
    paint(this, qcolor(BG));
    Card card = make_card(this, u8("Qervo API Skill"), fonts);
    card.frame->setObjectName(u8("skill_card"));
    FlatButton* install_button = make_button(card.head, tr("安裝 / 更新"), commands.install, fonts.f_small,
                                             {.primary = true, .padx = 13, .pady = 5});
    install_button->setObjectName(u8("skill_install"));
    add_right(card.head, install_button);
    FlatButton* remove_button =
        make_button(card.head, tr("移除"), commands.uninstall, fonts.f_small, {.padx = 11, .pady = 5});
    remove_button->setObjectName(u8("skill_remove"));
    add_right(card.head, pad(remove_button, 0, 0, 7, 0));

    auto* body = column(card.body, 0, 0, 0, 0);

    // The notice: a 1-pixel border around the tinted inside.
    auto* border = new QFrame(card.body);
    border->setObjectName(u8("skill_notice"));
    paint(border, qcolor(NOTICE_BORDER));
    auto* border_box = column(border, 1, 1, 1, 1);
    auto* notice = new QFrame(border);
    paint(notice, qcolor(NOTICE_BG));
    border_box->addWidget(notice);
    auto* notice_box = row(notice, 0, 0, 0, 0);
    QLabel* sign = plain_label(notice, u8("i"), fonts.f_bold, qcolor(NOTICE_BG), qcolor(NOTICE_SIGN));
    sign->setContentsMargins(13, 11, 9, 11);
    notice_box->addWidget(sign, 0, Qt::AlignTop);
    QLabel* text = plain_label(notice,
                               tr("Codex 內建的作圖工具寫死在程式裡，不理會 config.toml 的節點設定，走 Qervo\n"
                                  "時一定失敗。裝上這個 skill，它才知道要改打 Qervo 的圖片 / 語音 / Embedding 端點。"),
                               fonts.f_label, qcolor(NOTICE_BG), qcolor(NOTICE_TEXT));
    text->setObjectName(u8("skill_notice_text"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setContentsMargins(0, 11, 12, 11);
    notice_box->addWidget(text, 1);
    body->addWidget(border);

    body->addSpacing(12);
    skill_box_ = new QWidget(card.body);
    skill_box_->setObjectName(u8("skill_box"));
    paint(skill_box_, qcolor(CARD));
    body->addWidget(skill_box_);

    body->addSpacing(10);
    env_box_ =
        make_check_box(card.body, tr("切到自訂節點時，把 API Key 與網址寫進 config.toml 的環境變數"), fonts.f_label);
    env_box_->setObjectName(u8("env_box"));
    env_box_->setChecked(env_inject);
    body->addWidget(env_box_, 0, Qt::AlignLeft);
    // clicked, not toggled: only the user's change is a decision to store and log.
    connect(env_box_, &QCheckBox::clicked, this, [toggled = commands.env_toggled](bool on) { toggled(on); });
    QLabel* names = plain_label(
        card.body, tr("        QERVO_API_KEY / OPENAI_API_KEY / OPENAI_BASE_URL，切回其他模式時會自動移除。"),
        fonts.f_label, qcolor(CARD), qcolor(MUTED));
    names->setObjectName(u8("env_names"));
    body->addWidget(names);

    body->addSpacing(12);
    auto* links = new QWidget(card.body);
    links->setObjectName(u8("skill_links"));
    paint(links, qcolor(CARD));
    make_link(links, tr("取得 Qervo API Key"), qs(QERVO_KEY_PAGE), fonts, commands.open_url)
        ->setObjectName(u8("skill_key_link"));
    make_link(links, tr("API 使用教學"), qs(QERVO_GUIDE_PAGE), fonts, commands.open_url)
        ->setObjectName(u8("skill_guide_link"));
    body->addWidget(links);
}

void SkillPage::show_status(const SkillStatusView& status) {
    std::vector<std::pair<QString, QString>> rows = {{tr("狀態"), qs(status.value)}};
    if (!status.location.empty()) rows.emplace_back(tr("位置"), qs(status.location));
    set_kv_rows(skill_box_, rows, fonts_);
    // The first row's value: the grid holds name, value, name, value...
    if (auto* grid = qobject_cast<QGridLayout*>(skill_box_->layout())) {
        if (QLayoutItem* cell = grid->itemAtPosition(0, 1)) {
            if (auto* value = qobject_cast<QLabel*>(cell->widget())) {
                value->setObjectName(u8("skill_status_value"));
                value->setFont(fonts_.f_bold);
                paint(value, qcolor(CARD), qcolor(tone_color(status.tone)));
            }
        }
    }
}

void SkillPage::set_env_inject(bool on) {
    // Holds back the box's signals until the function returns, then restores the earlier blocking
    // state. The tick is still redrawn, since painting does not depend on signals.
    const QSignalBlocker quiet(env_box_);
    env_box_->setChecked(on);
}

}  // namespace tollvane
