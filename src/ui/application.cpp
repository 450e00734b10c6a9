/*
 * Keeps the program running when an exception escapes an event handler or a wrapped callback, and
 * turns the exception into readable text. notify() and the closures made by guarded() catch it and
 * pass it, with a description of the place, to report(), which calls the installed handler or
 * writes to standard error. describe_event() and trace_lines() do the formatting and need no
 * application object. The handler is stored without a lock, so install it before other threads
 * deliver events.
 */
#include "ui/application.h"

#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <QWidget>

#include <iostream>

#include "util/errors.h"

namespace tollvane {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

// Also null while no application object exists, since dynamic_cast passes a null pointer through.
Application* Application::instance() { return dynamic_cast<Application*>(QCoreApplication::instance()); }

void Application::set_error_handler(ErrorHandler handler) { handler_ = std::move(handler); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Describing the receiver may throw too. `where` then stays empty and the first error is
        // still reported.
        std::string where;
        try {
            where = describe_event(receiver, event);
        } catch (...) {
        }
        // The inner handler has ended by now, so current_exception() is again the error that
        // escaped the event.
        report(std::current_exception(), where);
        return false;
    }
}

void Application::report(std::exception_ptr error, const std::string& where) noexcept {
    try {
        if (handler_) {
            handler_(error, where);
            return;
        }
        std::cerr << error_text(error) << " (" << where << ")" << std::endl;
    } catch (...) {
        // The report itself failed; nothing is left that could show it.
    }
}

std::function<void()> guarded(std::string where, std::function<void()> fn) {
    return [where = std::move(where), fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
            if (Application* app = Application::instance()) {
                app->report(std::current_exception(), where);
            } else {
                // With no Application to report to, the same exception goes on to the caller.
                throw;
            }
        }
    };
}

namespace {

std::string object_name(const QObject* object) {
    // A class without Q_OBJECT shows up under its nearest base that has it. The account chooser
    // gives "tollvane::Dialog#choose_account".
    std::string name = object->metaObject()->className();
    if (!object->objectName().isEmpty()) {
        // Appended in two steps: GCC 12 warns falsely (-Wrestrict) on `"#" + std::string` here.
        name += '#';
        name += object->objectName().toStdString();
    }
    return name;
}

void collect_chain(std::exception_ptr error, std::vector<std::exception_ptr>& chain) {
    chain.push_back(error);
    try {
        std::rethrow_exception(error);
    } catch (const std::nested_exception& nested) {
        // nested_ptr() is null when the wrapper was made with no exception in flight; rethrowing a
        // null pointer is not allowed, so the chain ends there.
        if (nested.nested_ptr()) collect_chain(nested.nested_ptr(), chain);
    } catch (...) {
    }
}

std::string message_of(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return error_message(e);
    } catch (...) {
        return "(no message)";
    }
}

// Empty text still gives one empty line, and "a\r\nb" gives "a" and "b".
void add_lines(std::vector<std::string>& out, const std::string& text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        out.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

std::string describe_event(const QObject* receiver, const QEvent* event) {
    std::string type;
    if (event) {
        // valueToKey() returns null for a number without an enum name, such as a custom event
        // type; the number is shown instead.
        const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        type = key ? key : std::to_string(static_cast<int>(event->type()));
    }
    std::string path;
    for (const QObject* o = receiver; o; o = o->parent()) {
        path = path.empty() ? object_name(o) : object_name(o) + " > " + path;
        if (auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow()) break;
    }
    return "event " + type + " for " + (path.empty() ? "(no receiver)" : path);
}

std::vector<std::string> trace_lines(std::exception_ptr error, const std::string& where) {
    std::vector<std::string> out;
    if (!where.empty()) add_lines(out, "in " + where);
    std::vector<std::exception_ptr> chain;
    if (error) collect_chain(error, chain);
    // collect_chain() stores the outermost error first, so walking backwards starts at the cause.
    // If B wraps A, the lines are A's text, then "which caused" and B's.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string text = error_kind(*it) + ": " + message_of(*it);
        add_lines(out, it == chain.rbegin() ? text : "which caused " + text);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace tollvane
