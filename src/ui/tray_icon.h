#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tollvane {

class PageContext;
struct TrayItem;

// The icon in the system tray while the window runs, with its menu: the router's state, the endpoints,
// the saved ChatGPT accounts and the OpenAI key, "開啟視窗" and "結束". The menu's lines come from
// tray_menu (switching/tray_menu.h); a picked target runs the mode card's workflow with the window
// shown first, so that its questions appear over it. The menu exists also where the desktop has no tray
// (the offscreen platform, a bare X server); the icon then does not.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct Commands {
        std::function<void()> show_window;  // brings the window up, also from the tray
        std::function<void()> quit;         // ends the program
        std::function<bool()> busy;         // a switch runs or a dialog is open
    };
    TrayIcon(PageContext& context, Commands commands, QWidget* window);

    // Whether the icon is in the tray; the window is hidden to it only then.
    bool available() const { return icon_ != nullptr; }
    QMenu* menu() const { return menu_; }
    // The menu's lines and the icon's hover text again, from the session's current state.
    void rebuild();
    // The first time in this run the window goes to the tray, the icon says where it went.
    void tell_hidden();

private:
    void pick(const TrayItem& item);

    PageContext& context_;
    Commands commands_;
    QMenu* menu_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    bool told_hidden_ = false;
};

}  // namespace tollvane
