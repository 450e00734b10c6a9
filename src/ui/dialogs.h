#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include <optional>
#include <string>

#include "util/json_util.h"

class QKeyEvent;
class QWidget;

namespace tollvane {

class PageContext;

// A small modal dialog of the program. Escape closes it (reject); Enter runs `on_enter` when set.
class Dialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    std::function<void()> on_enter;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The parts of a small modal dialog: the window, the area the caller fills, and the button bar.
struct DialogFrame {
    Dialog* win;
    QWidget* body;
    QWidget* bar;
};

// A modal dialog over the main window: white, not resizable, the heading and an optional note on top,
// Escape closes it. Ten milliseconds after creation it moves to the middle of the main window's width,
// one third down its free height. The caller fills body and bar (both still without a layout), runs
// exec() and deletes the dialog afterwards.
DialogFrame make_dialog(PageContext& context, const QString& title, const QString& heading, const QString& note = {});

// The account chooser: one row per saved account (e-mail address to stored entry, in stored order),
// the first one selected. The chosen address for "切換" (or Enter), nullopt for "取消", Escape or closing.
std::optional<std::string> choose_account(PageContext& context, const ordered_json& accounts);

}  // namespace tollvane
