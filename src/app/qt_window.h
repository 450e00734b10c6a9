#pragma once

// The window's start: the single-instance rule, the DPI policy, the window and its event loop.

#include <string>

namespace tollvane {

// Opens the window, or raises the one already open, and returns the exit code once it closes.
int run_window_program(int& argc, char** argv);

// The toolkit the window runs on, for the self-test report.
std::string toolkit_description();

}  // namespace tollvane
