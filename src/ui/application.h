#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <string>
#include <vector>

class QEvent;
class QObject;

namespace tollvane {

// The program's application object. Every event, slot and timer callback is delivered through
// notify(); an exception escaping one of them is caught there and handed to the error handler (the
// main window's unexpected-error report), so the program keeps running.
class Application : public QApplication {
public:
    // `error` is what escaped; `where` names the event and its receiver.
    using ErrorHandler = std::function<void(std::exception_ptr error, const std::string& where)>;

    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The running Application, or null when the application object is a plain QApplication.
    static Application* instance();

    // Installs the handler (null removes it). Without one, escaped errors go to standard error.
    void set_error_handler(ErrorHandler handler);

    // Hands an error to the handler; never throws.
    void report(std::exception_ptr error, const std::string& where) noexcept;

private:
    ErrorHandler handler_;
};

// Wraps a timer callback so that an exception escaping it goes to the error handler as well, named
// after `where`. Timers reach notify() too; the wrapper keeps the report precise and does not depend on
// unwinding through the toolkit's own frames.
std::function<void()> guarded(std::string where, std::function<void()> fn);

// "event {type} for {receiver path}", the receiver path running from its window down to it.
std::string describe_event(const QObject* receiver, const QEvent* event);

// The trace of an error as lines: where it happened, then the chain of nested errors from the
// innermost cause out to the error itself, each "{kind}: {message}" (a message with line breaks
// continues on the following lines). Trailing blanks are removed from every line.
std::vector<std::string> trace_lines(std::exception_ptr error, const std::string& where);

}  // namespace tollvane
