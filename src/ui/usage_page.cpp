#include "ui/usage_page.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdio>

#include "switching/session.h"
#include "ui/page_context.h"
#include "ui/widgets.h"

namespace tollvane {

namespace {

// The raw reply's text area keeps its padding fixed while the text scrolls.
class RawText : public QPlainTextEdit {
public:
    explicit RawText(QWidget* parent) : QPlainTextEdit(parent) { setViewportMargins(16, 14, 16, 14); }
};

// Esc closes it; the read-only text passes the key on.
class RawWindow : public QWidget {
public:
    // The window frees itself on close, so a pointer to it must not be used after that; if `owner`
    // goes first, it takes the window with it.
    explicit RawWindow(QWidget* owner) : QWidget(owner, Qt::Window) { setAttribute(Qt::WA_DeleteOnClose); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

UsagePage::UsagePage(PageContext& context, QWidget* page, std::function<std::string()> raw_reply)
    : QWidget(page), context_(context), raw_reply_(std::move(raw_reply)) {
    setObjectName(QStringLiteral("usage_page"));
    paint(this, qcolor(BG));
    add_top(page, this);
    build_card(this);
}

void UsagePage::build_card(QWidget* page) {
    Card card = make_card(page, tr("Qervo API 用量"), context_.fonts());
    card.frame->setObjectName(u8("usage_card"));
    FlatButton* query = make_button(card.head, tr("查詢"), [this] { fetch_usage(); }, context_.fonts().f_small,
                                    {.primary = true, .padx = 15, .pady = 5});
    query->setObjectName(u8("usage_query"));
    add_right(card.head, query);
    FlatButton* nodes = make_button(card.head, tr("節點設定…"), [this] { context_.show_tab(u8("nodes")); },
                                    context_.fonts().f_small, {.padx = 11, .pady = 5});
    nodes->setObjectName(u8("usage_nodes"));
    add_right(card.head, pad(nodes, 0, 0, 7, 0));

    auto* body = new QVBoxLayout(card.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    usage_box_ = new QWidget(card.body);
    usage_box_->setObjectName(u8("usage_box"));
    paint(usage_box_, qcolor(CARD));
    body->addWidget(usage_box_);

    usage_bar_ = new Bar(card.body, 10);
    usage_bar_->setObjectName(u8("usage_bar"));
    usage_bar_->set_background(qcolor(CARD));
    body->addWidget(pad(usage_bar_, 0, 16, 0, 0));
    usage_note_ = plain_label(card.body, QString(), context_.fonts().f_label, qcolor(CARD), qcolor(SUB));
    usage_note_->setObjectName(u8("usage_note"));
    usage_note_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    body->addWidget(pad(usage_note_, 0, 6, 0, 0));
    usage_bar_->parentWidget()->hide();
    usage_note_->parentWidget()->hide();
}

void UsagePage::clear_box() {
    // The old contents may hold the button whose click runs right now: detach, delete later.
    for (QWidget* child : usage_box_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    // Deleting a layout does not delete its widgets, so they are detached above. It has to go
    // because a widget that already has a layout does not accept a second one.
    delete usage_box_->layout();
}

void UsagePage::show_usage_message(const std::string& text) {
    clear_box();
    usage_bar_->parentWidget()->hide();
    usage_note_->parentWidget()->hide();
    auto* box = new QVBoxLayout(usage_box_);
    box->setContentsMargins(0, 0, 0, 0);
    QLabel* label = plain_label(usage_box_, qs(text), context_.fonts().f_small, qcolor(CARD), qcolor(SUB));
    label->setObjectName(u8("usage_message"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMaximumWidth(620);
    box->addWidget(label, 0, Qt::AlignLeft);
}

void UsagePage::show_usage_report(const std::vector<UsageRow>& rows, const std::optional<UsageBarValue>& bar) {
    clear_box();
    std::vector<std::pair<QString, QString>> table;
    table.reserve(rows.size());
    for (const auto& [label, value] : rows) table.emplace_back(qs(label), qs(value));
    set_kv_rows(usage_box_, table, context_.fonts());
    auto* grid = static_cast<QGridLayout*>(usage_box_->layout());
    FlatButton* raw = make_button(usage_box_, tr("原始 JSON…"), [this] { show_raw_usage(); }, context_.fonts().f_small,
                                  {.padx = 11, .pady = 5});
    raw->setObjectName(u8("usage_raw_button"));
    grid->addWidget(pad(raw, 0, 12, 0, 0), static_cast<int>(rows.size()), 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);

    if (!bar) {
        usage_bar_->parentWidget()->hide();
        usage_note_->parentWidget()->hide();
        return;
    }
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f", bar->percent);
    const QColor color = qcolor(quota_color(bar->level));
    usage_note_->setText(tr("額度剩餘 %1%").arg(QString::fromLatin1(percent)));
    paint(usage_note_, qcolor(CARD), color);
    usage_bar_->parentWidget()->show();
    usage_note_->parentWidget()->show();
    usage_bar_->set(bar->percent, color);
}

void UsagePage::redraw_badges() {
    SessionView& view = context_.session().view();
    view.rebuild_mode_buttons();
    view.rebuild_endpoint_list();
}

void UsagePage::fetch_usage() { context_.session().view().fetch_usage(); }

QWidget* UsagePage::show_raw_usage() {
    auto* window = new RawWindow(context_.main_window());
    window->setObjectName(u8("raw_usage_window"));
    window->setWindowTitle(tr("/me/usage 原始回應"));
    window->resize(660, 520);
    paint(window, qcolor(LOG_BG));
    auto* box = column(window, 0, 0, 0, 0);
    auto* text = new RawText(window);
    text->setObjectName(u8("raw_usage_text"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(context_.fonts().f_mono);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = text->palette();
    for (auto role : {QPalette::Base, QPalette::Window}) pal.setColor(role, qcolor(LOG_BG));
    for (auto role : {QPalette::Text, QPalette::WindowText}) pal.setColor(role, qcolor(LOG_FG));
    text->setPalette(pal);
    text->setAutoFillBackground(true);
    text->setPlainText(qs(raw_reply_()));
    box->addWidget(text);
    window->show();
    return window;
}

}  // namespace tollvane
