#include "ui/dialogs.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

#include "environment/constants.h"
#include "ui/page_context.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "util/json_text.h"

namespace tollvane {
namespace {

QLabel* text_label(QWidget* parent, const QString& text, const QFont& font, const char* fg) {
    QLabel* label = plain_label(parent, text, font, qcolor(CARD), qcolor(fg));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The line under an address: plan and save time, the ones that are set.
QString account_line(const ordered_json& entry) {
    QStringList items;
    const std::string plan = member_text(entry, "plan");
    if (!plan.empty()) items << qs(plan);
    const std::string saved_at = member_text(entry, "saved_at");
    if (!saved_at.empty()) items << Dialog::tr("存於 %1").arg(qs(saved_at));
    return items.join(u8(" · "));
}

}  // namespace

void Dialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter key of the numeric pad carries KeypadModifier, so that bit is masked out. Enter
    // with Shift, Ctrl or Alt, or with no on_enter set, gets QDialog's own handling.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && on_enter) {
        on_enter();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape rejects
}

DialogFrame make_dialog(PageContext& context, const QString& title, const QString& heading, const QString& note) {
    QWidget* owner_window = context.main_window();
    auto* win = new Dialog(owner_window);
    win->setObjectName(u8("dialog"));
    win->setWindowTitle(title);
    win->setWindowModality(Qt::ApplicationModal);  // the main window ignores input while it is open
    paint(win, qcolor(CARD));

    auto* box = column(win, 0, 0, 0, 0);
    // The layout keeps applying this, so rows the caller adds later still enlarge the window.
    box->setSizeConstraint(QLayout::SetFixedSize);  // its size follows the content, never the user

    QLabel* head = text_label(win, heading, context.fonts().f_h2, TXT);
    head->setObjectName(u8("dialog_heading"));
    head->setContentsMargins(24, 22, 24, 6);
    box->addWidget(head);
    if (!note.isEmpty()) {
        QLabel* sub = text_label(win, note, context.fonts().f_label, SUB);
        sub->setObjectName(u8("dialog_note"));
        sub->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        sub->setContentsMargins(24, 0, 24, 14);
        box->addWidget(sub);
    }

    // The outer widget carries the side margins, which leaves the inner one without a layout for
    // the caller to set. The button bar below is built the same way.
    auto* body_holder = new QWidget(win);
    paint(body_holder, qcolor(CARD));
    auto* body_box = column(body_holder, 24, 0, 24, 0);
    auto* body = new QWidget(body_holder);
    body->setObjectName(u8("dialog_body"));
    paint(body, qcolor(CARD));
    body_box->addWidget(body);
    box->addWidget(body_holder, 1);

    auto* bar_holder = new QWidget(win);
    paint(bar_holder, qcolor(CARD));
    auto* bar_box = column(bar_holder, 24, 20, 24, 22);
    auto* bar = new QWidget(bar_holder);
    bar->setObjectName(u8("dialog_bar"));
    paint(bar, qcolor(CARD));
    bar_box->addWidget(bar);
    box->addWidget(bar_holder);

    // The placement waits until the window has its size.
    QPointer<QWidget> owner(owner_window);
    // With `win` as context the callback is dropped if the dialog is destroyed first. The main
    // window is not covered by that, hence the QPointer. The timer fires inside the event loop
    // that exec() runs.
    QTimer::singleShot(10, win, [win, owner] {
        if (!owner) return;
        const QRect main = owner->frameGeometry();
        const QSize size = win->frameGeometry().size();
        // For a main window at x 100, 1000 wide, and a dialog 400 wide, x is 100 + 600 / 2 = 400.
        // A negative result, as when the dialog is wider than a main window at the left edge,
        // becomes 0.
        const int x = std::max(0, main.x() + (main.width() - size.width()) / 2);
        const int y = std::max(0, main.y() + (main.height() - size.height()) / 3);
        win->move(x, y);
    });
    return {win, body, bar};
}

std::optional<std::string> choose_account(PageContext& context, const ordered_json& accounts) {
    const DialogFrame frame =
        make_dialog(context, Dialog::tr("選擇 ChatGPT 帳號"), Dialog::tr("要切換到哪個帳號？"),
                    Dialog::tr("這些是本工具在你登入時自動記住的帳號快照。\n要刪除的話到「帳號與節點」分頁。"));
    const std::unique_ptr<QDialog> owner(frame.win);
    frame.win->setObjectName(u8("choose_account"));
    frame.body->setMinimumWidth(380);

    auto* rows = column(frame.body, 0, 0, 0, 0);
    rows->setSpacing(3);
    auto* group = new QButtonGroup(frame.win);
    std::vector<std::pair<QRadioButton*, std::string>> choices;
    QStyle* style = themed_style();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        auto* border = new QFrame(frame.body);
        border->setObjectName(u8("account_row"));
        paint(border, qcolor(BORDER));
        auto* border_box = column(border, 1, 1, 1, 1);
        auto* row = new QFrame(border);
        paint(row, qcolor(CARD));
        border_box->addWidget(row);
        auto* row_box = column(row, 12, 8, 12, 8);

        auto* radio = new QRadioButton(qs(it.key()), row);
        radio->setObjectName(u8("account_radio"));
        radio->setFont(context.fonts().f_bold);
        radio->setCursor(Qt::PointingHandCursor);
        if (style) radio->setStyle(style);
        paint(radio, qcolor(CARD), qcolor(TXT));
        QPalette pal = radio->palette();
        pal.setColor(QPalette::Base, qcolor(CARD));
        pal.setColor(QPalette::Button, qcolor(CARD));
        radio->setPalette(pal);
        group->addButton(radio);
        row_box->addWidget(radio);

        const QString line = account_line(it.value());
        if (!line.isEmpty()) {
            QLabel* sub = text_label(row, line, context.fonts().f_label, MUTED);
            sub->setObjectName(u8("account_line"));
            // Indented to the address, past the radio mark.
            const QStyle* s = radio->style();
            const int indent = s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                               s->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
            sub->setContentsMargins(indent, 2, 0, 0);
            row_box->addWidget(sub);
        }
        rows->addWidget(border);
        choices.emplace_back(radio, it.key());
    }
    if (!choices.empty()) choices.front().first->setChecked(true);

    auto* bar_box = new QHBoxLayout(frame.bar);
    bar_box->setContentsMargins(0, 0, 0, 0);
    bar_box->setSpacing(0);
    bar_box->addStretch(1);
    Dialog* win = frame.win;
    FlatButton* cancel = make_button(
        frame.bar, Dialog::tr("取消"), [win] { win->reject(); }, context.fonts().f_body);
    cancel->setObjectName(u8("choose_cancel"));
    FlatButton* ok =
        make_button(frame.bar, Dialog::tr("切換"), [win] { win->accept(); }, context.fonts().f_bold, {.primary = true});
    ok->setObjectName(u8("choose_ok"));
    bar_box->addWidget(cancel);
    bar_box->addSpacing(8);
    bar_box->addWidget(ok);
    win->on_enter = [win] { win->accept(); };

    if (win->exec() != QDialog::Accepted) return std::nullopt;
    for (const auto& [radio, email] : choices) {
        if (radio->isChecked()) return email;
    }
    return std::nullopt;
}

}  // namespace tollvane
