#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/theme.h"

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;

namespace tollvane {

// A flat button: no border, no focus ring, pointing-hand cursor, and a rest/hover colour pair that
// belongs to the button (other code may repaint it later; the hover rule always uses the current pair).
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    FlatButton(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // Replaces the colour pair and the text colour, and shows the rest colour.
    void set_colors(const QColor& rest, const QColor& hover, const QColor& fg);
    void set_padding(int padx, int pady);
    // Width in average characters; 0 keeps the text's natural width.
    void set_width_chars(int chars);

    QColor rest() const { return rest_; }
    QColor hover() const { return hover_; }
    QColor fg() const { return fg_; }
    // The background shown now (the pressed look aside).
    QColor bg() const { return bg_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor rest_, hover_, fg_, bg_;
    int padx_ = 14, pady_ = 8, width_chars_ = 0;
};

struct ButtonOptions {
    bool primary = false;
    int padx = 14;
    int pady = 8;
    int width_chars = 0;  // 0: natural width
};

// A flat button that runs `command` on click. Primary: accent background, white text; ordinary:
// button grey, main text colour.
FlatButton* make_button(QWidget* parent, const QString& text, std::function<void()> command, const QFont& font,
                        ButtonOptions options = {});

// Lightens (amount > 0, toward white) or darkens (amount < 0, toward black) a "#rrggbb" colour.
// Each channel is truncated toward zero and clamped to 0..255; the result is lower-case hex.
// Text that is not "#" and six hexadecimal digits, or an amount that is not a number, throws ValueError.
std::string shade(const std::string& color, double amount);

// A rounded progress bar drawn by hand: a grey track and, from the left, a fill of at least one
// whole round end. Draws nothing until it has been laid out, then redraws on every resize.
class Bar : public QWidget {
    Q_OBJECT
public:
    // One drawn shape, in the order drawn.
    struct Item {
        enum Kind { circle, rect } kind;
        QRectF box;
        QColor color;
    };

    explicit Bar(QWidget* parent = nullptr, int height = 10);

    // Stores the percentage clamped to 0..100 (not a number counts as 0) and the colour; redraws.
    void set(double percent, const QColor& color = qcolor(ACCENT));
    // Redraws at the current size; call it after changing the background.
    void redraw();
    void set_background(const QColor& bg);

    double percent() const { return percent_; }
    QColor color() const { return color_; }
    const std::vector<Item>& items() const { return items_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rounded(double x0, double x1, const QColor& color);

    double percent_ = 0;
    QColor color_;
    QColor bg_;
    std::vector<Item> items_;
};

// A card: hairline border, white inside, a head row with the title (callers put their buttons on its
// right with add_right) and a body.
struct Card {
    QWidget* frame;  // the outermost widget, holding the side and bottom margins
    QWidget* head;
    QWidget* body;
};
Card make_card(QWidget* parent, const QString& title, const FontSet& fonts, int pad_bottom = 14);

// Replaces the contents of `parent` with a two-column field table: names in the secondary colour
// (column at least 118 pixels), values wrapped at 540 pixels. The grid's row `rows.size()` is left
// free for callers.
void set_kv_rows(QWidget* parent, const std::vector<std::pair<QString, QString>>& rows, const FontSet& fonts,
                 const QFont* value_font = nullptr);

// An underlined link label added at the left of `parent`; a click hands `url` to `open_url`.
QLabel* make_link(QWidget* parent, const QString& text, const QString& url, const FontSet& fonts,
                  std::function<void(const QString&)> open_url);

// Adds `widget` to the parent's box layout, the way the pages stack their parts: top to bottom
// (a vertical layout is created when the parent has none), or from the left of a row (a horizontal
// layout with a trailing stretch is created when the parent has none).
void add_top(QWidget* parent, QWidget* widget);
void add_left(QWidget* parent, QWidget* widget);
// Adds `widget` at the right end of a row whose layout has a stretch (a card's head row): the first
// widget added sits at the right edge, each later one to the left of the previous ones.
void add_right(QWidget* row, QWidget* widget);

// A check box of the pages: card background (also while pressed), main text colour, white indicator,
// pointing-hand cursor, no border and no focus ring, anchored left.
QCheckBox* make_check_box(QWidget* parent, const QString& text, const QFont& font);

// Adds a wheel delta to the accumulator and takes whole notches (±120 each) out of it; the rest
// stays for the next event. Returns the signed number of notches, positive for turns away from the
// user.
int wheel_steps(int& accumulator, int delta);

// UTF-8 literals and std::strings as QStrings.
inline QString u8(const char* text) { return QString::fromUtf8(text); }
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A label that shows its text as typed (never as rich text) on the given colours.
QLabel* plain_label(QWidget* parent, const QString& text, const QFont& font, const QColor& bg, const QColor& fg);

// A plain-text label wrapped at `wrap` pixels, as wide as its text needs up to that width.
QLabel* wrap_label(QWidget* parent, const QString& text, int wrap, const QFont& font, const QColor& bg,
                   const QColor& fg);

// Box layouts with the given margins and spacing (none by default).
QVBoxLayout* column(QWidget* w, int left, int top, int right, int bottom, int spacing = 0);
QHBoxLayout* row(QWidget* w, int left, int top, int right, int bottom, int spacing = 0);

// Wraps `inner` in a transparent holder with the given outer padding (the parent's colour shows in it).
QWidget* pad(QWidget* inner, int left, int top, int right, int bottom);

}  // namespace tollvane
