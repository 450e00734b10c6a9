#include "ui/switch_page.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "codex/codex_state.h"
#include "net/usage.h"
#include "platform/platform.h"
#include "switching/session.h"
#include "ui/model_chooser.h"
#include "ui/page_context.h"
#include "ui/widgets.h"
#include "util/paths.h"

namespace tollvane {
namespace {

QWidget* card_colored(QWidget* parent) {
    auto* w = new QWidget(parent);
    paint(w, qcolor(CARD));
    return w;
}

// A path on one line: shortened in the middle when the row is too narrow, never widening the page.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    // QLabel would ask for the width of the whole text, and a long path would then force the row
    // that wide. Only the margins plus 40 pixels are demanded here: with the margins of 14 and 10
    // set on lbl_home_, that is 64.
    QSize minimumSizeHint() const override {
        const QMargins m = contentsMargins();
        return {m.left() + m.right() + 40, QLabel::minimumSizeHint().height()};
    }

protected:
    // Replaces QLabel's own drawing. The shortened string is worked out anew at each paint from
    // the width inside the margins, so it follows every resize, while text() keeps the full path.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect area = contentsRect();
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

}  // namespace

// ---------------------------------------------------------------- one card

ModeCard::ModeCard(QWidget* parent, const QString& title, const QString& subtitle, std::function<void()> command,
                   bool active, Mode mode, std::optional<double> percent, const FontSet& fonts)
    : QFrame(parent), command_(std::move(command)), mode_(mode), active_(active) {
    const ModeColor colors = mode_color(mode);
    // For example, an active chatgpt card gets the background #e2f5ee and the text #046c4e, while
    // an inactive card of any mode gets BTN and TXT.
    bg_ = active ? qcolor(colors.tint) : qcolor(BTN);
    fg_ = active ? qcolor(colors.text) : qcolor(TXT);
    // Derived from the card's own background, so active and inactive cards each have a matching
    // hover colour. The temporary string lives until the end of the statement, after qcolor has
    // parsed it.
    hover_ = qcolor(shade(bg_.name().toStdString(), -0.05).c_str());
    setObjectName(u8("mode_card"));
    // A dynamic property, because the page holds its cards as plain QWidget pointers and can still
    // set it through them. eventFilter reads it at each click.
    setProperty("card_disabled", false);
    setProperty("mode", qs(mode_name(mode)));
    // Every card of the grid gets the same width, whatever its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* box = column(this, 0, 0, 0, 0);
    auto* inner = new QWidget(this);
    auto* inner_box = column(inner, 10, 7, 10, 0);
    title_ = new QLabel(title, inner);
    subtitle_ = new QLabel(subtitle, inner);
    // Plain text shows a title containing markup characters literally. Word wrap lets a long one
    // grow downwards, which matters because the card's width does not follow its text.
    for (QLabel* label : {title_, subtitle_}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(fonts.f_bold);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        inner_box->addWidget(label);
    }
    inner_box->addStretch(1);  // in a row with a taller card, the texts stay together at the top
    title_->setObjectName(u8("card_title"));
    subtitle_->setObjectName(u8("card_subtitle"));
    box->addWidget(inner);

    // The holder keeps its 5 pixels with or without a bar, so that all cards are equally high.
    auto* holder_row = new QHBoxLayout();
    holder_row->setContentsMargins(10, 4, 10, 7);
    holder_ = new QWidget(this);
    holder_->setObjectName(u8("card_holder"));
    holder_->setFixedHeight(5);
    holder_row->addWidget(holder_);
    box->addLayout(holder_row);
    // Colour, clicks and cursor reach only the widgets in this list. A child widget added to the
    // card has to be listed too, before the loop and the show_color call below.
    parts_ = {this, inner, title_, subtitle_, holder_};
    // An absent percentage means no bar at all, which differs from 0: that is a present value and
    // still gets a bar, coloured by its quota level.
    if (percent) {
        auto* holder_box = column(holder_, 0, 0, 0, 0);
        bar_ = new Bar(holder_, 5);
        bar_->setObjectName(u8("card_bar"));
        holder_box->addWidget(bar_);
        bar_->set(*percent, qcolor(quota_color(quota_level(*percent))));
        parts_.push_back(bar_);
    }
    // The card filters its own events too, so a click on the bare frame and one on a label take
    // the same path through eventFilter.
    for (QWidget* part : parts_) {
        part->installEventFilter(this);
        part->setCursor(Qt::PointingHandCursor);
    }
    show_color(bg_);
}

// Changes only the background; the text colour stays fg_ in both the resting and the hover look.
// The bar keeps a background of its own, so it has to be told separately and redrawn.
void ModeCard::show_color(const QColor& bg) {
    shown_ = bg;
    for (QWidget* part : parts_) paint(part, bg, fg_);
    if (bar_) {
        bar_->set_background(bg);
        bar_->redraw();
    }
}

bool ModeCard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt reports the second press of a double click as this event. It is swallowed without
        // running the command, so a quick double click switches once and not twice.
        case QEvent::MouseButtonDblClick: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            // Consumed here, so that a press on a label does not reach the frame a second time.
            if (event->type() == QEvent::MouseButtonPress && !property("card_disabled").toBool() && command_) {
                // The command can rebuild the grid and so retire this very card. Nothing after the
                // call uses a member of the card, and it should stay that way.
                command_();
            }
            // Reached while the card is disabled as well, so a click during a switch is swallowed
            // and does not travel on to the parent widget.
            return true;
        }
        case QEvent::Enter:
            show_color(hover_);
            break;
        // When the frame itself is left, watched is this card and the resting colour returns
        // without asking underMouse().
        case QEvent::Leave:
            // Moving from a label back onto the frame leaves the label only; the card is still under the
            // pointer then.
            show_color(watched != this && underMouse() ? hover_ : bg_);
            break;
        default:
            break;
    }
    // Events other than left presses are passed on, so the labels and the bar still do their own
    // handling of enter, leave, paint and the rest.
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the page

SwitchPage::SwitchPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(u8("switch_page"));
    paint(this, qcolor(BG));
    const FontSet& fonts = context.fonts();
    Card status = make_card(this, tr("目前狀態"), fonts);
    FlatButton* refresh_btn = make_button(status.head, tr("重新整理"), [this] { context_.session().refresh(); },
                                          fonts.f_small, {.padx = 11, .pady = 5});
    refresh_btn->setObjectName(u8("refresh_btn"));
    add_right(status.head, refresh_btn);
    FlatButton* model_btn = make_button(status.head, tr("更換模型…"), [this] { change_model(); }, fonts.f_small,
                                        {.primary = true, .padx = 11, .pady = 5});
    model_btn->setObjectName(u8("model_btn"));
    add_right(status.head, pad(model_btn, 0, 0, 7, 0));

    auto* body = column(status.body, 0, 0, 0, 0);
    QWidget* pill_row = card_colored(status.body);
    auto* pill_box = row(pill_row, 0, 0, 0, 0);
    pill_ = plain_label(pill_row, tr("讀取中…"), fonts.f_pill, qcolor("#e9ecf1"), qcolor("#4b5563"));
    pill_->setObjectName(u8("pill"));
    pill_->setContentsMargins(16, 8, 16, 8);
    pill_box->addWidget(pill_, 0, Qt::AlignVCenter);
    adopt_btn_ = make_button(pill_row, tr("加入節點清單"), [this] { context_.session().adopt_current_provider(); },
                             fonts.f_small, {.primary = true, .padx = 13, .pady = 5});
    adopt_btn_->setObjectName(u8("adopt_btn"));
    pill_box->addSpacing(12);
    pill_box->addWidget(adopt_btn_, 0, Qt::AlignVCenter);
    adopt_btn_->hide();  // refresh shows it in mode other_api
    pill_box->addStretch(1);
    body->addWidget(pill_row);

    body->addSpacing(14);
    detail_ = card_colored(status.body);
    detail_->setObjectName(u8("detail"));
    body->addWidget(detail_);

    body->addSpacing(14);
    auto* line = new QWidget(status.body);
    line->setFixedHeight(1);
    paint(line, qcolor(BORDER));
    body->addWidget(line);

    body->addSpacing(11);
    QWidget* foot = card_colored(status.body);
    auto* foot_box = row(foot, 0, 0, 0, 0);
    foot_box->addWidget(plain_label(foot, tr("Codex 資料夾"), fonts.f_label, qcolor(CARD), qcolor(SUB)), 0,
                        Qt::AlignVCenter);
    lbl_home_ = new PathLabel(tr("尋找中…"), foot);
    lbl_home_->setObjectName(u8("lbl_home"));
    lbl_home_->setTextFormat(Qt::PlainText);
    lbl_home_->setFont(fonts.f_mono_s);
    paint(lbl_home_, qcolor(CARD), qcolor(TXT));
    lbl_home_->setContentsMargins(14, 0, 10, 0);
    foot_box->addWidget(lbl_home_, 1, Qt::AlignVCenter);
    FlatButton* change_btn = make_button(foot, tr("變更…"), [this] { context_.session().pick_home(); }, fonts.f_small,
                                         {.padx = 10, .pady = 4});
    change_btn->setObjectName(u8("change_home_btn"));
    FlatButton* detect_btn = make_button(foot, tr("重新偵測"), [this] { context_.session().first_run(); },
                                         fonts.f_small, {.padx = 10, .pady = 4});
    detect_btn->setObjectName(u8("detect_home_btn"));
    foot_box->addWidget(change_btn, 0, Qt::AlignVCenter);
    foot_box->addSpacing(6);
    foot_box->addWidget(detect_btn, 0, Qt::AlignVCenter);
    body->addWidget(foot);

    Card targets = make_card(this, tr("切換到"), fonts, 18);
    auto* targets_box = column(targets.body, 0, 0, 0, 0);
    btn_grid_ = card_colored(targets.body);
    btn_grid_->setObjectName(u8("btn_grid"));
    auto* grid = new QGridLayout(btn_grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    targets_box->addWidget(btn_grid_);

    targets_box->addSpacing(14);
    auto* notice_border = new QFrame(targets.body);
    notice_border->setObjectName(u8("notice"));
    paint(notice_border, qcolor("#f0dcb0"));
    auto* border_box = column(notice_border, 1, 1, 1, 1);
    auto* notice = new QFrame(notice_border);
    paint(notice, qcolor("#fff8e8"));
    border_box->addWidget(notice);
    auto* notice_box = row(notice, 0, 0, 0, 0);
    QLabel* sign = plain_label(notice, u8("⚠"), fonts.f_bold, qcolor("#fff8e8"), qcolor("#9a5b06"));
    sign->setContentsMargins(12, 8, 8, 8);
    notice_box->addWidget(sign, 0, Qt::AlignTop);
    // The tray icon is a Windows thing; elsewhere the notice names what has to end.
    QLabel* text = plain_label(notice, qs(switch_notice(false, platform::is_windows())), fonts.f_label,
                               qcolor("#fff8e8"), qcolor("#7a4a06"));
    notice_text_ = text;
    text->setObjectName(u8("notice_text"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->setContentsMargins(0, 8, 12, 8);
    notice_box->addWidget(text, 1);
    targets_box->addWidget(notice_border);
}

void SwitchPage::change_model() { ModelChooser::change_model(context_); }

void SwitchPage::show_home(const std::filesystem::path& home) {
    const QString text = qs(native_path_text(home));
    lbl_home_->setText(text);
    // The label may draw the path shortened, so the tooltip is where the full path can always be
    // read.
    lbl_home_->setToolTip(text);
}

// Updates the status card and the notice but not the mode cards. A caller whose state change
// affects the active card has to call rebuild_mode_buttons as well.
void SwitchPage::show_state(const CodexState& state) {
    const ModeColor colors = mode_color(state.mode);
    pill_->setText(qs(pill_text(state)));
    paint(pill_, qcolor(colors.tint), qcolor(colors.text));
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& [name, value] : state.detail_lines()) rows.emplace_back(qs(name), qs(value));
    set_kv_rows(detail_, rows, context_.fonts());
    adopt_btn_->setVisible(state.mode == Mode::other_api);
    notice_text_->setText(qs(switch_notice(state.routed, platform::is_windows())));
}

void SwitchPage::rebuild_mode_buttons() {
    // The cast is valid because the constructor installs a QGridLayout on btn_grid_ and nothing
    // here replaces it.
    auto* grid = static_cast<QGridLayout*>(btn_grid_->layout());
    for (const QPointer<QWidget>& old : mode_buttons_) {
        if (!old) continue;
        // The card whose click led here may still be handling it: remove it now, delete it later.
        old->hide();
        // Frees the cell at once. With the deletion alone, the old card would still occupy the
        // grid when its successor is added to the same cell.
        grid->removeWidget(old);
        old->deleteLater();
    }
    // From here on set_busy no longer reaches the old cards, even though they may exist until
    // their deferred deletion.
    mode_buttons_.clear();
    // Fillers run no commands, so they can be deleted at once. findChildren returns a separate
    // list, which deleting the widgets does not disturb.
    for (QWidget* filler : btn_grid_->findChildren<QWidget*>(u8("card_filler"), Qt::FindDirectChildrenOnly))
        delete filler;

    Session& session = context_.session();
    // Null when the session holds no state, so mode_cards has to be able to work without one.
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    const std::vector<ModeCardData> cards = mode_cards(
        context_.store(), state, [&session](const Endpoint& record) { return session.view().quota_for(record); });
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ModeCardData& entry = cards[i];
        std::function<void()> command;
        // Modes other than chatgpt and endpoint end in the last branch, so a new kind of card
        // needs its own case here or its click will run to_openai.
        if (entry.mode == Mode::chatgpt) {
            command = [this] { context_.session().to_chatgpt(); };
        } else if (entry.mode == Mode::endpoint) {
            // The id is copied into the lambda because entry refers to the local list of cards,
            // which is gone by the time of the click.
            command = [this, id = entry.endpoint_id] { context_.session().to_endpoint(id); };
        } else {
            command = [this] { context_.session().to_openai(); };
        }
        auto* card = new ModeCard(btn_grid_, qs(entry.title), qs(entry.subtitle), std::move(command), entry.active,
                                  entry.mode, entry.percent, context_.fonts());
        // Fills row by row: the card with index 4 goes to row 1, column 1.
        grid->addWidget(card, static_cast<int>(i / 3), static_cast<int>(i % 3));
        // The list only observes; btn_grid_ is the parent and owns the card.
        mode_buttons_.emplace_back(card);
    }
    // With fewer than three cards the empty columns keep their share, gap included.
    // (An empty widget, not a spacer: the grid leaves no gap beside a spacer.)
    for (std::size_t col = cards.size(); col < 3; ++col) {
        // One card leaves columns 1 and 2 to fill; three or more leave none. Row 0 is enough,
        // because a second row exists only when the first is full.
        auto* filler = new QWidget(btn_grid_);
        filler->setObjectName(u8("card_filler"));
        filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        grid->addWidget(filler, 0, static_cast<int>(col));
    }
    // Cards made during a switch (its closing refresh) ignore clicks like the ones they replace.
    if (busy_) set_busy(true);
}

// Stores the flag first, so that cards built later can pick it up, then brings the present ones
// into line. Calling it again with the same value changes nothing.
void SwitchPage::set_busy(bool busy) {
    busy_ = busy;
    const Qt::CursorShape card_cursor = busy ? Qt::WaitCursor : Qt::PointingHandCursor;
    for (const QPointer<QWidget>& card : mode_buttons_) {
        if (!card) continue;  // rebuilt meanwhile
        card->setProperty("card_disabled", busy);
        card->setCursor(card_cursor);
        // Each part was given a cursor of its own in the ModeCard constructor, and that overrides
        // the card's. Setting the card alone would leave the hand over the labels.
        for (QWidget* part : card->findChildren<QWidget*>()) part->setCursor(card_cursor);
    }
}

}  // namespace tollvane
