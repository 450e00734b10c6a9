#pragma once

// What the tray icon's menu offers, and what the window's close button does once a tray icon exists.
// The menu is built again from the session's state whenever it opens or that state changes; these
// functions decide its lines, their checks and which can be picked, so the Qt side only draws them.

#include <string>
#include <vector>

#include "codex/codex_state.h"
#include "store/store.h"

namespace tollvane {

// What picking a line does. `none` is a line that only informs (the router's state).
enum class TrayAction { none, endpoint, chatgpt, openai, open_window, quit };

struct TrayItem {
    TrayAction action = TrayAction::none;
    std::string target;  // the endpoint's id or the account's e-mail
    std::string text;
    bool checkable = false;  // one of the switch targets: checked when Codex uses it now
    bool checked = false;
    bool enabled = true;
    bool separator_before = false;
};

struct TrayMenu {
    std::vector<TrayItem> items;
    std::string tooltip;  // the icon's hover text: the program and where Codex is now
};

// `state` is the current state or null (no Codex home yet: nothing to switch); `router_running`
// whether a router holds the store's lock; `busy` while a switch runs or a dialog of the window is
// open, when no second operation may start. Opening the window stays possible always.
TrayMenu tray_menu(const Store& store, const CodexState* state, bool router_running, bool busy);

// The router's line of the menu.
std::string tray_router_line(const CodexState* state, bool router_running);

class Session;

// Runs what picking a switch target does: the mode card's workflow for it, so that a routed Codex only
// changes the routed endpoint and any other switch asks its questions as the card would. A picked
// account is signed in without the chooser. Lines that are no target (the router's line, the window,
// quitting) are the caller's and do nothing here. True when a switch finished.
bool run_tray_pick(Session& session, const TrayItem& item);

// The Settings page's box for the close button: whether it can be used and what it shows.
struct TrayCloseOption {
    bool enabled = false;
    bool checked = false;
    std::string note;  // why it is off, or what it does
};

// `tray_available` whether the desktop shows tray icons; `setting` the store's flag.
TrayCloseOption tray_close_option(bool tray_available, bool setting);

// Whether the close button hides the window to the tray instead of ending the program: only when the
// user chose it and a tray icon is there to bring the window back, and never when the tray's "結束"
// is what closes it.
bool close_hides_to_tray(bool setting, bool tray_available, bool quitting);

}  // namespace tollvane
