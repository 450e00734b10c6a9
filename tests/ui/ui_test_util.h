#pragma once

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tollvane::test {

// The descendant of `parent` named `name`, the way the tests reach the window's widgets; a test failure
// when there is none.
template <typename T = QWidget>
T* child(QObject& parent, const QString& name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no " << name.toStdString();
    return found;
}

// The operation log's text.
inline QString log_text(QObject& window) { return child<QTextEdit>(window, QStringLiteral("log_box"))->toPlainText(); }

// The colours a widget paints with: its background and its text.
inline QColor back_color(QWidget* w) { return w->palette().color(QPalette::Window); }
inline QColor text_color(QWidget* w) { return w->palette().color(QPalette::WindowText); }

inline void send_enter(QWidget* w) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &event);
}

inline void send_leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

inline void send_click(QWidget* w) {
    const QPointF local(3, 3);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// Runs the event loop until `done` answers true or a second has passed.
inline bool process_until(const std::function<bool()>& done, int ms = 1000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Answers every modal dialog that opens while it lives: each new one is handed to `answer` once.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QDialog*)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == last_) return;
            last_ = dialog;
            ++count_;
            answer_(dialog);
        });
        // Not faster: on Windows a timer under 20 ms is a multimedia timer whose messages, when the
        // program is slow (under Wine), keep the queue busy and starve every ordinary timer.
        timer_.start(20);
    }
    int count() const { return count_; }

private:
    std::function<void(QDialog*)> answer_;
    QTimer timer_;
    QPointer<QDialog> last_;  // cleared when that dialog is destroyed
    int count_ = 0;
};

}  // namespace tollvane::test
