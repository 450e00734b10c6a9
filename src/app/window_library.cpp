// The one function the window library exports.

#include "app/window_library.h"

#include <QCoreApplication>
#include <iostream>

#include "app/qt_window.h"
#include "environment/constants.h"
#include "net_qt/http.h"
#include "platform/platform.h"
#include "router/qt_relay.h"
#include "util/errors.h"

namespace tollvane {
namespace {

std::unique_ptr<QCoreApplication> core_app;

void need_qt(int& argc, char** argv) {
    if (!QCoreApplication::instance()) core_app = std::make_unique<QCoreApplication>(argc, argv);
}

JsonFetch fetch_json(int& argc, char** argv, const std::string& url, const std::string& key, double timeout) {
    try {
        need_qt(argc, argv);
        return http_get_json(url, key, timeout);
    } catch (const std::exception& e) {
        JsonFetch failed;
        failed.error = error_text(e);
        return failed;
    }
}

std::unique_ptr<router::Relay> make_relay(int& argc, char** argv, std::string& error) {
    try {
        need_qt(argc, argv);
        return std::make_unique<router::QtRelay>();
    } catch (const std::exception& e) {
        error = error_text(e);
        return nullptr;
    }
}

int run_window(int& argc, char** argv) {
    try {
        return run_window_program(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << error_text(e) << std::endl;
        return 1;
    } catch (...) {
        return 1;
    }
}

std::string toolkit() {
    try {
        return toolkit_description();
    } catch (...) {
        return "Qt";
    }
}

void end_qt() { core_app.reset(); }

void use_language(Language language) { set_language(language); }

}  // namespace
}  // namespace tollvane

TOLLVANE_LIBRARY_ENTRY const tollvane::WindowLibrary* tollvane_window_library() {
    static const tollvane::WindowLibrary table = [] {
        tollvane::WindowLibrary t;
        t.abi = tollvane::WINDOW_LIBRARY_ABI;
        t.version = tollvane::APP_VERSION;
        t.size = sizeof(tollvane::WindowLibrary);
        t.run_window = &tollvane::run_window;
        t.toolkit = &tollvane::toolkit;
        t.fetch_json = &tollvane::fetch_json;
        t.make_relay = &tollvane::make_relay;
        t.end_qt = &tollvane::end_qt;
        t.set_language = &tollvane::use_language;
        return t;
    }();
    return &table;
}
