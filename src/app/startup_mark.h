#pragma once
// For the start-up benchmark: with TOLLVANE_STARTUP_MARK set, the program prints "shown <ns>" on its
// standard output once its window's first paint is done, <ns> being the steady clock in nanoseconds,
// which on Linux is the same clock in every process. The bare-window floor it is compared with
// prints the same line, so both are measured alike.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tollvane {

class StartupMark : public QObject {
public:
    static void watch(QWidget* window) {
        if (std::getenv("TOLLVANE_STARTUP_MARK") == nullptr) return;
        // Watched across the application: a window covered by its children gets no paint of its own.
        QCoreApplication::instance()->installEventFilter(new StartupMark(window));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first paint in the window; the rest of it and the flush to the screen run in the same turn
        // of the event loop, so the mark goes one turn later.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && !seen_ && widget && widget->window() == parent()) {
            seen_ = true;
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("shown %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit StartupMark(QObject* parent) : QObject(parent) {}
    bool seen_ = false;
};

}  // namespace tollvane
