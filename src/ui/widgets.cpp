/*
 * Provides the flat controls and layout helpers that pages are put together from. The button and
 * the bar keep their own colours and paint themselves, so a change is stored first and then
 * followed by a repaint or a new size request. The helper functions create widgets under a given
 * parent and colour them; cards and links are also placed in the parent's layout. Stacking relies
 * on a stretch item: add_to_box inserts in front of a trailing one, add_right just behind the
 * first, which keeps row contents at the two ends.
 */
#include "ui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util/errors.h"

namespace tollvane {

// ---------------------------------------------------------------- flat button

FlatButton::FlatButton(const QString& text, const QFont& font, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    set_colors(qcolor(BTN), qcolor(BTN_HOVER), qcolor(TXT));
}

// Also drops a hover shown at the moment: bg_ goes back to the rest colour until the pointer
// enters again, even if it is over the button now.
void FlatButton::set_colors(const QColor& rest, const QColor& hover, const QColor& fg) {
    rest_ = rest;
    hover_ = hover;
    fg_ = fg;
    bg_ = rest;
    update();
}

void FlatButton::set_padding(int padx, int pady) {
    padx_ = padx;
    pady_ = pady;
    updateGeometry();
}

void FlatButton::set_width_chars(int chars) {
    width_chars_ = chars;
    updateGeometry();
}

QSize FlatButton::sizeHint() const {
    const QFontMetrics fm(font());
    // The digit 0 stands for the average character: 10 characters at 7 pixels each with padx 14
    // give 70 + 28 = 98 pixels, whatever the text is.
    const int text_w =
        width_chars_ > 0 ? width_chars_ * fm.horizontalAdvance(QLatin1Char('0')) : fm.horizontalAdvance(text());
    return {text_w + 2 * padx_, fm.height() + 2 * pady_};
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A press shows the hover colour whatever bg_ holds, so there is feedback even when set_colors
    // has just reset it.
    p.fillRect(rect(), isDown() ? hover_ : bg_);
    p.setPen(isEnabled() ? fg_ : qcolor(MUTED));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void FlatButton::enterEvent(QEnterEvent* event) {
    if (isEnabled()) {
        bg_ = hover_;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
    // Not tied to isEnabled(), unlike entering: a button disabled under the pointer still has to
    // lose its hover colour.
    bg_ = rest_;
    update();
    QAbstractButton::leaveEvent(event);
}

FlatButton* make_button(QWidget* parent, const QString& text, std::function<void()> command, const QFont& font,
                        ButtonOptions options) {
    auto* button = new FlatButton(text, font, parent);
    if (options.primary) button->set_colors(qcolor(ACCENT), qcolor(PRIMARY_HOVER), qcolor(PRIMARY_FG));
    button->set_padding(options.padx, options.pady);
    button->set_width_chars(options.width_chars);
    // The button is the context object, so the connection ends with it. An empty command leaves
    // the click unconnected, since calling an empty std::function throws.
    if (command) QObject::connect(button, &QAbstractButton::clicked, button, [command] { command(); });
    return button;
}

// ---------------------------------------------------------------- check box

QCheckBox* make_check_box(QWidget* parent, const QString& text, const QFont& font) {
    auto* box = new QCheckBox(text, parent);
    box->setFont(font);
    box->setCursor(Qt::PointingHandCursor);
    box->setFocusPolicy(Qt::NoFocus);
    // The flat theme draws the indicator from the palette's base colour, so it stays white everywhere.
    if (QStyle* style = themed_style()) box->setStyle(style);
    paint(box, qcolor(CARD), qcolor(TXT));
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, qcolor("#ffffff"));
    pal.setColor(QPalette::Button, qcolor(CARD));
    box->setPalette(pal);
    // Maximum keeps the box from growing past its text, so a click in the empty rest of the row
    // does not toggle it.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

// ---------------------------------------------------------------- colours

std::string shade(const std::string& color, double amount) {
    std::string_view hex = color;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    const bool hex_ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                        });
    if (!hex_ok) throw ValueError("not a colour: '" + color + "'");
    // Infinity or NaN has to stop here: 0 times infinity is NaN, which the clamp below would pass
    // on to an undefined int conversion.
    if (!std::isfinite(amount)) throw ValueError("not a shade amount: " + std::to_string(amount));
    std::string out = "#";
    for (int i = 0; i < 3; ++i) {
        const int c = std::stoi(std::string(hex.substr(static_cast<std::size_t>(i) * 2, 2)), nullptr, 16);
        // Lightening moves a channel by a share of its distance to 255, darkening scales it toward
        // 0. "#336699" at 0.5 gives 153, 178.5 and 204, so "#99b2cc"; 0x33 at -0.5 gives 25.5, so
        // 19. An amount of 0 takes the second branch and keeps the value.
        const double v = amount > 0 ? c + (255 - c) * amount : c * (1 + amount);
        // Bounded before the conversion, so that any amount stays defined; truncation, then clamping.
        const int channel = std::clamp(static_cast<int>(std::trunc(std::clamp(v, -1.0, 256.0))), 0, 255);
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", channel);
        out += buf;
    }
    return out;
}

// ---------------------------------------------------------------- bar

Bar::Bar(QWidget* parent, int height) : QWidget(parent), color_(qcolor(ACCENT)), bg_(qcolor(CARD)) {
    setFixedHeight(height);
    // A fresh widget has a made-up size until its layout places it; start at zero so that nothing is
    // drawn before then.
    resize(0, height);
}

void Bar::set(double percent, const QColor& color) {
    // NaN is tested first because comparisons with it are false, so std::clamp would hand it back
    // unchanged.
    percent_ = std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
    color_ = color;
    redraw();
}

void Bar::set_background(const QColor& bg) {
    bg_ = bg;
    update();
}

// Makes a pill from two circles as wide as the bar is high and a rectangle between their centres.
// With height 10 and a span of 0..100 the circles cover 0..10 and 90..100 and the rectangle 5..95.
// The span has to be at least the height, or the rectangle's width turns negative.
void Bar::rounded(double x0, double x1, const QColor& color) {
    const double h = height();
    const double r = h / 2;
    items_.push_back({Item::circle, QRectF(x0, 0, 2 * r, 2 * r), color});
    items_.push_back({Item::circle, QRectF(x1 - 2 * r, 0, 2 * r, 2 * r), color});
    items_.push_back({Item::rect, QRectF(x0 + r, 0, (x1 - r) - (x0 + r), h), color});
}

void Bar::redraw() {
    items_.clear();
    const int w = width();
    const int h = height();
    if (w > 1) {
        rounded(0, w, qcolor(BAR_TRACK));
        // At width 200 and height 10, 50% fills 100 pixels, but 1% would be 2 and is raised to 10,
        // the shortest span rounded() can draw. Exactly 0 stays empty.
        const double fill = percent_ == 0 ? 0.0 : std::max<double>(h, w * percent_ / 100.0);
        if (fill != 0) rounded(0, fill, color_);
    }
    update();
}

void Bar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), bg_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Item& item : items_) {
        p.setBrush(item.color);
        if (item.kind == Item::circle) {
            p.drawEllipse(item.box);
        } else {
            p.drawRect(item.box);
        }
    }
}

// The items hold pixel positions for one width, so a new size needs them rebuilt, not merely
// repainted; this also draws the bar for the first time once a layout places it.
void Bar::resizeEvent(QResizeEvent*) { redraw(); }

// ---------------------------------------------------------------- adding to a box

namespace {

void add_to_box(QWidget* parent, QWidget* widget, QBoxLayout::Direction direction) {
    auto* box = qobject_cast<QBoxLayout*>(parent->layout());
    if (!parent->layout()) {
        box = new QBoxLayout(direction, parent);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addStretch(1);  // keeps added widgets at their natural size, at the start
    }
    // The parent has a layout that is no box, such as a grid: it picks the place itself, and
    // `direction` plays no part.
    if (!box) {
        parent->layout()->addWidget(widget);
        return;
    }
    // A spacer at the end is the stretch that holds the others together, so the new widget goes in
    // front of it; behind it, it would be pushed to the far end.
    const int last = box->count() - 1;
    if (last >= 0 && box->itemAt(last)->spacerItem()) {
        box->insertWidget(last, widget);
    } else {
        box->addWidget(widget);
    }
}

// A label wrapped at a fixed width, as wide as its text needs up to that width (a word-wrapped
// QLabel would pick a narrower width of its own).
class WrapLabel : public QLabel {
public:
    WrapLabel(const QString& text, int wrap, QWidget* parent) : QLabel(text, parent), wrap_(wrap) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        const QFontMetrics fm(font());
        // The height of 1 << 20 leaves the width as the practical limit for the wrapping. A single
        // word longer than wrap_ can still come out wider, hence the min below.
        const int text_w = fm.boundingRect(QRect(0, 0, wrap_, 1 << 20), Qt::TextWordWrap, text()).width();
        const int w = std::min(text_w, wrap_) + m.left() + m.right();
        return {w, heightForWidth(w)};
    }
    // Keeps a layout from squeezing the label below the width its text was measured for.
    QSize minimumSizeHint() const override { return sizeHint(); }
    // A wider cell does not widen the text: it still wraps at the fixed width.
    int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        return QLabel::heightForWidth(std::min(width, wrap_ + m.left() + m.right()));
    }

private:
    int wrap_;
};

class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, std::function<void()> on_click, QWidget* parent)
        : QLabel(text, parent), on_click_(std::move(on_click)) {}

protected:
    void enterEvent(QEnterEvent*) override { set_fg(qcolor(PRIMARY_HOVER)); }
    void leaveEvent(QEvent*) override { set_fg(qcolor(ACCENT)); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && on_click_) on_click_();
    }

private:
    void set_fg(const QColor& fg) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, fg);
        setPalette(pal);
    }
    std::function<void()> on_click_;
};

QLabel* plain_label(QWidget* parent, const QString& text, const QFont& font, const char* bg, const char* fg) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    paint(label, qcolor(bg), qcolor(fg));
    return label;
}

}  // namespace

void add_top(QWidget* parent, QWidget* widget) { add_to_box(parent, widget, QBoxLayout::TopToBottom); }
void add_left(QWidget* parent, QWidget* widget) { add_to_box(parent, widget, QBoxLayout::LeftToRight); }

void add_right(QWidget* row, QWidget* widget) {
    auto* box = qobject_cast<QBoxLayout*>(row->layout());
    if (!box) {
        box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addStretch(1);
    }
    // With the title at 0 and the stretch at 1, the first button goes in at 2 and so does the
    // second, pushing the first to 3. Without a stretch the widget goes at the end.
    int after_stretch = box->count();
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemAt(i)->spacerItem()) {
            after_stretch = i + 1;
            break;
        }
    }
    box->insertWidget(after_stretch, widget);
}

// ---------------------------------------------------------------- card, field table, link

Card make_card(QWidget* parent, const QString& title, const FontSet& fonts, int pad_bottom) {
    // The margins around the border show the page behind, so the holder paints nothing itself.
    auto* holder = new QWidget(parent);
    auto* holder_box = new QVBoxLayout(holder);
    holder_box->setContentsMargins(20, 0, 20, 10);
    holder_box->setSpacing(0);

    auto* outer = new QFrame(holder);
    paint(outer, qcolor(BORDER));
    auto* outer_box = new QVBoxLayout(outer);
    // This 1-pixel margin is the border: the outer frame is painted in the border colour and the
    // inner one covers the rest.
    outer_box->setContentsMargins(1, 1, 1, 1);
    holder_box->addWidget(outer);

    auto* inner = new QFrame(outer);
    paint(inner, qcolor(CARD));
    auto* inner_box = new QVBoxLayout(inner);
    inner_box->setContentsMargins(0, 0, 0, 0);
    inner_box->setSpacing(0);
    outer_box->addWidget(inner);

    auto* head = new QWidget(inner);
    paint(head, qcolor(CARD));
    auto* head_box = new QHBoxLayout(head);
    head_box->setContentsMargins(20, 12, 20, 0);
    head_box->setSpacing(0);
    head_box->addWidget(plain_label(head, title, fonts.f_h2, CARD, TXT));
    head_box->addStretch(1);
    inner_box->addWidget(head);

    auto* body = new QWidget(inner);
    paint(body, qcolor(CARD));
    // Set on the widget rather than on a layout, so the inset holds for the layout a caller
    // installs, even one with zero margins.
    body->setContentsMargins(20, 10, 20, pad_bottom);
    inner_box->addWidget(body);

    add_top(parent, holder);
    return {holder, head, body};
}

void set_kv_rows(QWidget* parent, const std::vector<std::pair<QString, QString>>& rows, const FontSet& fonts,
                 const QFont* value_font) {
    // The old contents may include the widget whose handler runs right now: detach, delete later.
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    delete parent->layout();
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, 118);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto& [name, value] : rows) {
        QLabel* key = plain_label(parent, name, fonts.f_label, CARD, SUB);
        key->setContentsMargins(0, 2, 18, 2);
        key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(key, row, 0, Qt::AlignLeft | Qt::AlignTop);

        auto* val = new WrapLabel(value, 540, parent);
        val->setFont(value_font ? *value_font : fonts.f_body);
        paint(val, qcolor(CARD), qcolor(TXT));
        val->setContentsMargins(0, 2, 0, 2);
        val->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(val, row, 1, Qt::AlignLeft | Qt::AlignTop);
        ++row;
    }
}

QLabel* make_link(QWidget* parent, const QString& text, const QString& url, const FontSet& fonts,
                  std::function<void(const QString&)> open_url) {
    // The url is fixed at creation. `open_url` has to hold a function, because the label's test
    // for an empty handler sees this lambda, not what it wraps.
    auto* label = new LinkLabel(
        text, [open_url = std::move(open_url), url] { open_url(url); }, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = fonts.f_small;
    font.setUnderline(true);
    label->setFont(font);
    paint(label, qcolor(CARD), qcolor(ACCENT));
    label->setCursor(Qt::PointingHandCursor);
    label->setContentsMargins(0, 0, 18, 0);
    add_left(parent, label);
    return label;
}

// The holder is created beside `inner`, under the same parent, and its layout then makes `inner` a
// child of the holder. Callers have to lay out the returned holder, and can reach it later through
// inner->parentWidget().
QWidget* pad(QWidget* inner, int left, int top, int right, int bottom) {
    auto* holder = new QWidget(inner->parentWidget());
    column(holder, left, top, right, bottom)->addWidget(inner);
    return holder;
}

QLabel* wrap_label(QWidget* parent, const QString& text, int wrap, const QFont& font, const QColor& bg,
                   const QColor& fg) {
    auto* label = new WrapLabel(text, wrap, parent);
    label->setFont(font);
    paint(label, bg, fg);
    return label;
}

QLabel* plain_label(QWidget* parent, const QString& text, const QFont& font, const QColor& bg, const QColor& fg) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    paint(label, bg, fg);
    return label;
}

QVBoxLayout* column(QWidget* w, int left, int top, int right, int bottom, int spacing) {
    auto* box = new QVBoxLayout(w);
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(spacing);
    return box;
}

QHBoxLayout* row(QWidget* w, int left, int top, int right, int bottom, int spacing) {
    auto* box = new QHBoxLayout(w);
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(spacing);
    return box;
}

// ---------------------------------------------------------------- wheel

int wheel_steps(int& accumulator, int delta) {
    accumulator += delta;
    // Three deltas of 50 add up to 150: one step, 30 kept. At -150 the result is -1 with -30 kept,
    // so both directions behave alike.
    const int steps = accumulator / 120;  // C++ division truncates toward zero
    accumulator -= steps * 120;
    return steps;
}

}  // namespace tollvane
