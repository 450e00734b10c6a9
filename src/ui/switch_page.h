#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/theme.h"

class QLabel;

namespace tollvane {

class Bar;

// One clickable mode card of the Switch page: a frame with the title and subtitle and, under them, a
// 5-pixel holder for the quota bar, so that every card has the same height. All its parts react alike:
// a left click runs the command unless the card's "card_disabled" property is set (the window's busy
// state), and the pointer over any part paints them all in the hover colour.
class ModeCard : public QFrame {
    Q_OBJECT
public:
    ModeCard(QWidget* parent, const QString& title, const QString& subtitle, std::function<void()> command, bool active,
             const std::string& mode, std::optional<double> percent, const FontSet& fonts);

    const std::string& mode() const { return mode_; }
    bool active() const { return active_; }
    QColor background() const { return bg_; }
    QColor hover_background() const { return hover_; }
    // The colour every part shows now.
    QColor shown() const { return shown_; }
    QLabel* title_label() const { return title_; }
    QLabel* subtitle_label() const { return subtitle_; }
    QWidget* holder() const { return holder_; }
    Bar* bar() const { return bar_; }  // null without a percentage
    // The frame and everything in it that reacts to the pointer.
    const std::vector<QWidget*>& parts() const { return parts_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_color(const QColor& bg);

    std::function<void()> command_;
    std::string mode_;
    bool active_;
    QColor bg_, hover_, fg_, shown_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* holder_ = nullptr;
    Bar* bar_ = nullptr;
    std::vector<QWidget*> parts_;
};

// Builds one card (it is not placed; the caller puts it into the grid).
ModeCard* _mode_card(QWidget* parent, const QString& title, const QString& subtitle, std::function<void()> command,
                     bool active, const std::string& mode, std::optional<double> percent, const FontSet& fonts);

}  // namespace tollvane
