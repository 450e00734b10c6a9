/*
 * Maps modes, tones and quota levels to fixed colours, chooses the fonts and applies both look and
 * colour to widgets. The colour functions return pointers to string literals, which nobody has to
 * free and which qcolor turns into a QColor. make_fonts asks the font database, so it needs a
 * running application object. style_combo builds on the single shared style from themed_style,
 * while paint works through the palette alone.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "codex/mode.h"
#include "net/usage.h"
#include "util/tone.h"

namespace tollvane {

namespace {

// Text colours that modes and status tones share.
constexpr const char* GREEN_TEXT = "#046c4e";
constexpr const char* AMBER_TEXT = "#9a5b06";
constexpr const char* BLUE_TEXT = "#1b4fd8";

}  // namespace

// Text that is not a colour gives an invalid QColor, and paint takes an invalid foreground to mean
// that the text colours stay as they are.
QColor qcolor(const char* hex) { return QColor::fromString(QLatin1String(hex)); }

// There is no default case, so a compiler that checks switches can point out a mode added later.
// Until it has a case, such a mode gets the neutral grey at the end, like unknown.
ModeColor mode_color(Mode mode) {
    switch (mode) {
        case Mode::unknown:
            break;
        case Mode::logged_out:
        case Mode::other_api:
            return {AMBER_TEXT, "#fdf0dc"};
        case Mode::chatgpt:
            return {GREEN_TEXT, "#e2f5ee"};
        case Mode::openai_api:
            return {BLUE_TEXT, "#e7edfd"};
        case Mode::endpoint:
            return {"#6521cc", "#f0e7fe"};
    }
    return {"#4b5563", "#e9ecf1"};
}

const char* tone_color(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return GREEN_TEXT;
        case Tone::warn:
            return AMBER_TEXT;
        case Tone::notice:
            return BLUE_TEXT;
        case Tone::muted:
            break;
    }
    return MUTED;
}

// Critical shares the final return with unlisted values, so a level without a case shows red
// rather than a reassuring colour.
const char* quota_color(QuotaLevel level) {
    switch (level) {
        case QuotaLevel::ample:
            return "#059669";
        case QuotaLevel::low:
            return "#d97706";
        case QuotaLevel::critical:
            break;
    }
    return "#dc2626";
}

QString ui_family(const QStringList& families) {
    // The order is the priority: with both families installed, the first wins. The whole name must
    // match including case, so a list holding only "microsoft jhenghei ui" leads to Segoe UI.
    for (const char* name : {"Microsoft JhengHei UI", "Microsoft JhengHei"}) {
        const QString family = QString::fromUtf8(name);
        if (families.contains(family, Qt::CaseSensitive)) return family;
    }
    return QStringLiteral("Segoe UI");
}

namespace {

// Sizes are in points, so they follow the screen's resolution setting. The family list set below
// replaces the single family given to the constructor.
QFont make_font(const QString& family, const char* fallback, int points, bool bold, QFont::StyleHint hint) {
    QFont font(family, points, bold ? QFont::Bold : QFont::Normal);
    // Where the family is missing (any system but Windows), a Traditional Chinese family that covers
    // Latin too keeps one set of metrics for mixed text and the Taiwanese glyph forms; the hint steers
    // the toolkit's own substitution when that one is missing as well.
    font.setFamilies({family, QString::fromUtf8(fallback)});
    font.setStyleHint(hint);
    return font;
}

}  // namespace

FontSet make_fonts() {
    // One lookup serves the seven interface fonts; the two monospaced ones use a fixed name that
    // is not checked against the installed families.
    const QString ui = ui_family(QFontDatabase::families());
    const QString mono = QStringLiteral("Consolas");
    const char* const cjk = "Noto Sans CJK TC";
    const char* const cjk_mono = "Noto Sans Mono CJK TC";
    constexpr auto sans = QFont::SansSerif;
    constexpr auto fixed = QFont::Monospace;
    // Designated initialisers have to follow the order in which FontSet declares its members, so
    // reorder both together.
    return FontSet{
        .f_body = make_font(ui, cjk, 11, false, sans),
        .f_bold = make_font(ui, cjk, 11, true, sans),
        .f_h1 = make_font(ui, cjk, 18, true, sans),
        .f_h2 = make_font(ui, cjk, 12, true, sans),
        .f_pill = make_font(ui, cjk, 13, true, sans),
        .f_label = make_font(ui, cjk, 10, false, sans),
        .f_small = make_font(ui, cjk, 10, false, sans),
        .f_mono = make_font(mono, cjk_mono, 10, false, fixed),
        .f_mono_s = make_font(mono, cjk_mono, 9, false, fixed),
    };
}

QStyle* themed_style() {
    // One instance for the whole program, owned by the application object.
    static QPointer<QStyle> style;
    // The pointer turns null by itself when the application object deletes the style, so a
    // dangling style is never returned. Without an application object nothing is created and the
    // result is null.
    if (!style && qApp) {
        style = QStyleFactory::create(QStringLiteral("Fusion"));
        if (style) style->setParent(qApp);
    }
    return style;
}

void style_combo(QComboBox* combo) {
    // setStyle does not take ownership, so many boxes can share the one instance. In the sheet
    // below, %1 to %4 stand for CARD, TXT, BORDER and BTN. The arrow's side borders use %4, the
    // colour of the area behind them, so only the top border is seen: a triangle 8 pixels wide and
    // 5 high.
    if (QStyle* style = themed_style()) combo->setStyle(style);
    QPalette pal = combo->palette();
    pal.setColor(QPalette::Base, qcolor(CARD));
    pal.setColor(QPalette::Button, qcolor(BTN));
    pal.setColor(QPalette::ButtonText, qcolor(TXT));
    pal.setColor(QPalette::Text, qcolor(TXT));
    combo->setPalette(pal);
    // A styled drop-down area loses the theme's arrow; a small triangle drawn from borders replaces it.
    combo->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; padding: 6px; }"
                       "QComboBox::drop-down { background: %4; border-left: 1px solid %3; width: 22px; }"
                       "QComboBox::down-arrow { width: 0; height: 0; border-left: 4px solid %4;"
                       " border-right: 4px solid %4; border-top: 5px solid %2; }")
            .arg(QLatin1String(CARD), QLatin1String(TXT), QLatin1String(BORDER), QLatin1String(BTN)));
}

void paint(QWidget* widget, const QColor& bg, const QColor& fg) {
    // Starts from the widget's present palette, so roles not named here keep their colours.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, bg);
    // Three roles are set because different kinds of widget take their text colour from different
    // ones.
    if (fg.isValid()) {
        pal.setColor(QPalette::WindowText, fg);
        pal.setColor(QPalette::Text, fg);
        pal.setColor(QPalette::ButtonText, fg);
    }
    widget->setPalette(pal);
    // Without this a plain child widget does not fill itself, and its parent's background would
    // show instead of `bg`.
    widget->setAutoFillBackground(true);
}

}  // namespace tollvane
