// The "設定" tab. Its first card belongs to the context saver: the state of config.toml in the head row,
// what the saver does, the two settings it writes and the box that turns it on and off.

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "policies/saver.h"
#include "switching/workflows.h"
#include "ui/app.h"
#include "ui/widgets.h"

namespace tollvane {
namespace {

// A frame with a 1-pixel outline in `border` around a filled inside; returns the inside.
QFrame* outlined(QWidget* parent, QVBoxLayout* into, const char* border, const char* fill, const char* name) {
    auto* outer = new QFrame(parent);
    outer->setObjectName(u8(name));
    paint(outer, qcolor(border));
    auto* outer_box = new QVBoxLayout(outer);
    outer_box->setContentsMargins(1, 1, 1, 1);
    outer_box->setSpacing(0);
    auto* inner = new QFrame(outer);
    paint(inner, qcolor(fill));
    outer_box->addWidget(inner);
    into->addWidget(outer);
    return inner;
}

const char* const TIP_BG = "#eefaf4";
const char* const TIP_BORDER = "#c3e8d8";
const char* const TIP_SIGN = "#046c4e";
const char* const TIP_TEXT = "#0d4a35";
const char* const SETTINGS_BG = "#f4f6f9";

}  // namespace

void App::_build_settings(QWidget* page) {
    Card saver = _card(page, u8("省額度設定"), fonts());
    saver.frame->setObjectName(u8("saver_card"));
    saver_status = plain_label(saver.head, QString(), fonts().f_bold, qcolor(CARD), qcolor(MUTED));
    saver_status->setObjectName(u8("saver_status"));
    pack_right(saver.head, saver_status);

    auto* body = new QVBoxLayout(saver.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    QFrame* tip = outlined(saver.body, body, TIP_BORDER, TIP_BG, "saver_tip");
    auto* tip_box = new QHBoxLayout(tip);
    tip_box->setContentsMargins(0, 0, 0, 0);
    tip_box->setSpacing(0);
    QLabel* sign = plain_label(tip, u8("$"), fonts().f_bold, qcolor(TIP_BG), qcolor(TIP_SIGN));
    sign->setContentsMargins(14, 11, 9, 11);
    tip_box->addWidget(sign, 0, Qt::AlignTop);
    QLabel* tip_text =
        plain_label(tip, u8("調低上下文上限讓 Codex 更早壓縮對話，同樣額度可多用約 1.5~2 倍，對回答品質影響很小。"),
                    fonts().f_label, qcolor(TIP_BG), qcolor(TIP_TEXT));
    tip_text->setObjectName(u8("saver_tip_text"));
    tip_text->setWordWrap(true);
    tip_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tip_text->setContentsMargins(0, 10, 12, 10);
    tip_box->addWidget(tip_text, 1);

    body->addSpacing(12);
    QFrame* settings = outlined(saver.body, body, BORDER, SETTINGS_BG, "saver_settings");
    auto* settings_box = new QVBoxLayout(settings);
    settings_box->setContentsMargins(13, 10, 13, 10);
    settings_box->setSpacing(0);
    for (const auto& [key, value] : SAVER_SETTINGS) {
        QLabel* line = plain_label(settings, qs(key) + u8(" = ") + QString::number(value), fonts().f_mono_s,
                                   qcolor(SETTINGS_BG), qcolor(TXT));
        line->setObjectName(u8("saver_setting"));
        settings_box->addWidget(line);
    }

    body->addSpacing(12);
    saver_var = _check_box(saver.body, u8("啟用省額度設定（預設開啟，需重開 Codex 生效）"), fonts().f_body);
    saver_var->setObjectName(u8("saver_var"));
    saver_var->setChecked(true);  // on until the first refresh shows the file
    body->addWidget(saver_var, 0, Qt::AlignLeft);
    // toggled, not clicked: the refresh sets the box too, and the workflow tells the two apart.
    connect(saver_var, &QCheckBox::toggled, this, [this](bool on) { saver_toggled(session(), on); });

    _build_version_card(page);
    _build_store_card(page);
}

void App::refresh_saver() { tollvane::refresh_saver(session()); }

void App::maybe_auto_enable_saver() { tollvane::maybe_auto_enable_saver(session()); }

void App::show_saver(bool ticked, const SaverStatus& status) {
    if (!saver_var) return;
    saver_var->setChecked(ticked);
    saver_status->setText(qs(status.text));
    paint(saver_status, qcolor(CARD), QColor::fromString(qs(status.color)));
}

}  // namespace tollvane
