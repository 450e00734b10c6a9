#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codex/mode.h"
#include "ui/theme.h"

class QLabel;

namespace tollvane {

class Bar;
class CodexState;
class FlatButton;
class PageContext;

// One clickable mode card of the Switch page: a frame with the title and subtitle and, under them, a
// 5-pixel holder for the quota bar, so that every card has the same height. All its parts react alike:
// a left click runs the command unless the card's "card_disabled" property is set (the window's busy
// state), and the pointer over any part paints them all in the hover colour.
class ModeCard : public QFrame {
    Q_OBJECT
public:
    ModeCard(QWidget* parent, const QString& title, const QString& subtitle, std::function<void()> command, bool active,
             Mode mode, std::optional<double> percent, const FontSet& fonts);

    Mode mode() const { return mode_; }
    bool active() const { return active_; }
    QColor background() const { return bg_; }
    QColor hover_background() const { return hover_; }
    // The colour every part shows now.
    QColor shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_color(const QColor& bg);

    std::function<void()> command_;
    Mode mode_;
    bool active_;
    QColor bg_, hover_, fg_, shown_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* holder_ = nullptr;
    Bar* bar_ = nullptr;
    std::vector<QWidget*> parts_;
};

// The "切換" tab: the status card (the mode's pill, the state's detail table, the Codex home with its two
// buttons) and the "切換到" card with one mode card per target and the notice under them. It shows what
// the session hands the window; its buttons and cards run the session's workflows.
class SwitchPage : public QWidget {
    Q_OBJECT
public:
    SwitchPage(PageContext& context, QWidget* parent);

    // The Codex home's path in the status card's foot row.
    void show_home(const std::filesystem::path& home);
    // The pill in the mode's colours, the detail table, and "加入節點清單" in mode other_api only.
    void show_state(const CodexState& state);
    // Destroys the mode cards and builds them again from the store and the current state.
    void rebuild_mode_buttons();
    // While busy the cards ignore clicks and show the busy cursor; cards built meanwhile start so.
    void set_busy(bool busy);
    // "更換模型…": the model chooser of the current mode.
    void change_model();

private:
    PageContext& context_;
    // The mode cards, in grid order. A card reads its dynamic property "card_disabled" before acting on
    // a click; set_busy sets it. A card deleted meanwhile reads as null.
    std::vector<QPointer<QWidget>> mode_buttons_;
    QLabel* pill_ = nullptr;
    QLabel* notice_text_ = nullptr;  // what a switch asks of a running Codex, under the cards
    QWidget* detail_ = nullptr;
    FlatButton* adopt_btn_ = nullptr;
    QLabel* lbl_home_ = nullptr;
    QWidget* btn_grid_ = nullptr;
    bool busy_ = false;
};

}  // namespace tollvane
