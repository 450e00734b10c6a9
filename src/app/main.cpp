#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/selftest.h"
#include "app/window_loader.h"
#include "cli/cli_args.h"
#include "cli/commands.h"
#include "environment/app_paths.h"
#include "environment/constants.h"
#include "platform/platform.h"
#include "util/errors.h"

// Nothing of Qt is linked here: the window and the commands' network requests live in the window
// library, loaded only when they are needed, so that a command starts without Qt's libraries.

namespace {

// Ends the process once everything is saved and the application object is gone. Qt's own exit code
// waits for the host-name lookups of its pool, and a lookup stuck on a resolver that never answers
// would keep a closed program (and its single-instance lock) alive indefinitely.
[[noreturn]] void leave(int code) { tollvane::platform::end_process(code); }

// A command runs without a window and without the single-instance rule: it may run beside an open
// window, and the switch lock keeps the two from changing Codex's files at the same time. Only the
// network request of `add` and the router's relay side need Qt, so only they load the window library.
int run_command_line(int& argc, char** argv, const std::vector<std::string>& args) {
    tollvane::platform::attach_parent_console();
    tollvane::cli::SystemTerminal terminal;
    tollvane::cli::Services services{terminal, [&](const std::string& url, const std::string& key, double timeout) {
                                         try {
                                             return tollvane::load_window_library().fetch_json(argc, argv, url, key,
                                                                                               timeout);
                                         } catch (const std::exception& e) {
                                             tollvane::JsonFetch failed;
                                             failed.error = tollvane::error_text(e);
                                             return failed;
                                         }
                                     }};
    services.make_relay = [&](std::string& error) -> std::unique_ptr<tollvane::router::Relay> {
        try {
            return tollvane::load_window_library().make_relay(argc, argv, error);
        } catch (const std::exception& e) {
            error = tollvane::error_text(e);
            return nullptr;
        }
    };
    const int code = tollvane::cli::run({args.begin() + 1, args.end()}, services);
    if (tollvane::window_library_loaded()) tollvane::load_window_library().end_qt();
    return code;
}

// The window library cannot be used: said on standard error and, on Windows, in a box, since a start
// from the desktop has no terminal.
int no_window_library(const std::exception& e) {
    const std::string text = tollvane::window_library_problem(e);
    std::cerr << text << std::endl;
    tollvane::platform::show_error_box(tollvane::APP_NAME, text);
    return tollvane::EXIT_NO_WINDOW_LIBRARY;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = tollvane::platform::command_line_args(argc, argv);
    if (args.size() > 1 && tollvane::cli::is_command_line({args.begin() + 1, args.end()}))
        leave(run_command_line(argc, argv, args));

    // The self-test reports the toolkit, so it also proves that the window library loads.
    if (auto out = tollvane::selftest_path_from_args(args)) {
        const tollvane::WindowLibrary* window = nullptr;
        try {
            window = &tollvane::load_window_library();
        } catch (const std::exception& e) {
            std::cerr << tollvane::window_library_problem(e) << std::endl;
            return tollvane::EXIT_NO_WINDOW_LIBRARY;
        }
        try {
            tollvane::RuntimeInfo info;
            info.packaged = tollvane::is_packaged();
            info.runtime = window->toolkit() + ", " + tollvane::build_description();
            tollvane::selftest(*out, info);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << tollvane::error_text(e) << std::endl;
            return 1;
        }
    }

    const tollvane::WindowLibrary* window = nullptr;
    try {
        window = &tollvane::load_window_library();
    } catch (const std::exception& e) {
        leave(no_window_library(e));
    }
    leave(window->run_window(argc, argv));
}
