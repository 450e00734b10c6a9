#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QComboBox;
class QStyle;
class QWidget;

namespace tollvane {

// The palette. Every page and dialog colours its plain widgets by hand from these.
inline constexpr const char* BG = "#eaedf2";         // window and page background, tab strip, header
inline constexpr const char* CARD = "#ffffff";       // cards, dialogs, field tables, links
inline constexpr const char* BORDER = "#dbe0e8";     // card frame, separator lines, inactive tab underline
inline constexpr const char* TXT = "#14171c";        // main text, ordinary buttons
inline constexpr const char* SUB = "#69707d";        // field names, captions, inactive tabs
inline constexpr const char* MUTED = "#98a0ad";      // hints, notes, disabled button text
inline constexpr const char* ACCENT = "#2563eb";     // primary buttons, active tab, links, bars
inline constexpr const char* BTN = "#eff1f5";        // ordinary button
inline constexpr const char* BTN_HOVER = "#e0e4ec";  // ordinary button under the pointer
inline constexpr const char* LOG_BG = "#1a1d23";     // operation log and raw-text windows
inline constexpr const char* LOG_FG = "#c6cedb";

inline constexpr const char* PRIMARY_FG = "#ffffff";     // text of a primary button
inline constexpr const char* PRIMARY_HOVER = "#1d4ed8";  // primary button and link under the pointer
inline constexpr const char* BAR_TRACK = "#e6e9ef";      // the empty part of a bar

QColor qcolor(const char* hex);

// The colours of what the layers below name without choosing a colour.
enum class Mode;
enum class QuotaLevel;
enum class Tone;
// A mode's text and background: the status pill, the active mode card, the " 使用中 " badges.
struct ModeColor {
    const char* text;
    const char* tint;
};
ModeColor mode_color(Mode mode);
// A status text on a card (the Skill and Settings pages).
const char* tone_color(Tone tone);
// A remaining-quota bar (mode cards, usage page) and the note under the usage page's bar.
const char* quota_color(QuotaLevel level);

// The nine fonts, created once by the main window and handed to every page and dialog.
struct FontSet {
    QFont f_body;
    QFont f_bold;
    QFont f_h1;
    QFont f_h2;
    QFont f_pill;
    QFont f_label;
    QFont f_small;
    QFont f_mono;
    QFont f_mono_s;
};

// The family of the interface fonts among the installed `families`: the UI cut of Microsoft
// JhengHei when present under exactly that name, else the plain cut, else Segoe UI unchecked (the
// system's substitution takes over where it is missing).
QString ui_family(const QStringList& families);

// Builds the font set from the fonts installed on this system.
FontSet make_fonts();

// The toolkit's flat light theme (Fusion) for the few themed widgets: the page area's scroll bar and
// the dialogs' drop-down boxes. Null when the toolkit has no such theme; the default style stays then.
QStyle* themed_style();

// Gives a drop-down box the themed look: white field, button-grey arrow area, hairline border.
void style_combo(QComboBox* combo);

// Colours a plain widget: background `bg` (painted by the widget itself) and text `fg` when valid.
void paint(QWidget* widget, const QColor& bg, const QColor& fg = QColor());

}  // namespace tollvane
