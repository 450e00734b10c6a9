#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "util/json_util.h"

namespace tollvane {

// How a yes/no question looks. The default is the plain question with "Yes" preselected.
struct YesNoStyle {
    bool warning_icon = false;  // the warning sign instead of the question mark
    bool default_no = false;    // "No" is the default button (Enter answers no)
};

// Everything a workflow shows to the user or asks of them goes through a Host, so that every
// workflow, every message text and every answer can be run headless. The main window implements it
// with real dialogs; tests implement it with a script of answers and a transcript of what was shown.
//
// All calls happen on the user-interface thread. Every box carries the program's display name as its
// title and sits over the main window, or over the dialog that is open at that moment; callers pass
// only the text. Texts are UTF-8 and are shown exactly as given (line breaks included).
class Host {
public:
    virtual ~Host() = default;

    // Appends one line to the operation log (the implementation adds the time stamp). A message with
    // line breaks continues on the following lines. One call per message.
    virtual void log(const std::string& message) = 0;

    // Modal message boxes with an OK button: information, warning and error.
    virtual void info(const std::string& text) = 0;
    virtual void warning(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;

    // Modal yes/no question; true for "Yes". Closing the box answers no.
    virtual bool ask_yes_no(const std::string& text, YesNoStyle style) = 0;
    bool ask_yes_no(const std::string& text) { return ask_yes_no(text, YesNoStyle{}); }

    // Modal OK/Cancel question; true for "OK". Closing the box answers cancel.
    virtual bool ask_ok_cancel(const std::string& text) = 0;

    // Modal single-line input whose characters are masked, pre-filled with `initial`. The answer as
    // typed (no trimming), or nullopt on cancel.
    virtual std::optional<std::string> ask_secret(const std::string& prompt, const std::string& initial) = 0;

    // Folder chooser titled `title`, opened in `start`; only existing folders can be chosen.
    // nullopt on cancel.
    virtual std::optional<std::filesystem::path> choose_folder(const std::string& title,
                                                               const std::filesystem::path& start) = 0;

    // Lets the user pick one saved ChatGPT account. `accounts` maps e-mail address to the stored
    // account entry (an object, in stored order). The chosen address, or nullopt on cancel.
    virtual std::optional<std::string> choose_account(const ordered_json& accounts) = 0;

    // Enters or leaves the busy state (mode cards ignore clicks, busy cursor).
    virtual void set_busy(bool busy) = 0;

    // Re-reads Codex's state and rebuilds everything that shows it.
    virtual void refresh() = 0;

    // Opens a web address in the default browser; the outcome is not reported.
    virtual void open_url(const std::string& url) = 0;

protected:
    Host() = default;
    Host(const Host&) = default;
    Host& operator=(const Host&) = default;
};

}  // namespace tollvane
