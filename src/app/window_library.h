#pragma once

// The window library (tollvane_window.so / .dll): everything that needs Qt, loaded at run time by the
// executable from its own folder, so that a command starts without Qt's libraries. It exports one C
// function, `tollvane_window_library`, which hands back the table below; the executable refuses a
// table of another build.

#include <cstddef>
#include <memory>
#include <string>

#include "net/json_reply.h"
#include "router/relay.h"
#include "util/i18n.h"

namespace tollvane {

// Changes with every change of WindowLibrary below.
inline constexpr int WINDOW_LIBRARY_ABI = 2;
inline constexpr const char* WINDOW_LIBRARY_ENTRY = "tollvane_window_library";

struct WindowLibrary {
    int abi = 0;                   // WINDOW_LIBRARY_ABI of the library's build
    const char* version = nullptr;  // APP_VERSION of the library's build
    std::size_t size = 0;          // sizeof(WindowLibrary) there

    // Opens the window, or raises the one already open; the exit code once it closes (1 after a failure
    // it has reported).
    int (*run_window)(int& argc, char** argv) = nullptr;
    // The toolkit, for the self-test report: "Qt 6.4.2 (built with 6.4.2)".
    std::string (*toolkit)() = nullptr;
    // The commands' uses of QtNetwork. Each creates the QCoreApplication they need on first use, which
    // end_qt destroys again. None of them throws: on Windows each side has a runtime of its own, so
    // nothing is thrown across; make_relay gives nullptr and says why in `error`.
    JsonFetch (*fetch_json)(int& argc, char** argv, const std::string& url, const std::string& key,
                            double timeout_seconds) = nullptr;
    std::unique_ptr<router::Relay> (*make_relay)(int& argc, char** argv, std::string& error) = nullptr;
    void (*end_qt)() = nullptr;
    // The library holds its own copy of the texts' language: the loader passes the program's on.
    void (*set_language)(Language language) = nullptr;
};

using WindowLibraryEntry = const WindowLibrary* (*)();

}  // namespace tollvane
