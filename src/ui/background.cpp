#include "ui/background.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>

#include "net_qt/http.h"

namespace tollvane::detail {

namespace {

class Courier : public QObject {
public:
    Courier(QObject* parent, std::shared_ptr<Mailbox> mailbox) : QObject(parent), mailbox_(std::move(mailbox)) {}
    ~Courier() override { mailbox_->close(); }

private:
    std::shared_ptr<Mailbox> mailbox_;
};

// Touched on the user-interface thread only.
QList<QPointer<QThread>>& workers() {
    static QList<QPointer<QThread>> list;
    return list;
}

// Runs while the application object is destroyed: requests in flight end within about 50 ms, and a
// worker still busy after that is left behind rather than holding up the exit.
void end_workers() {
    http_shutdown();
    for (const QPointer<QThread>& thread : workers()) {
        if (thread && !thread->isFinished()) thread->wait(2000);
    }
    workers().clear();
}

}  // namespace

std::shared_ptr<Mailbox> Mailbox::create(QObject* receiver) {
    auto mailbox = std::make_shared<Mailbox>();
    // Owned by the receiver. The worker's result is not guarded by the receiver's pointer, which a
    // worker thread must never read, but by this courier's presence under the mailbox's lock.
    mailbox->courier_ = new Courier(receiver, mailbox);
    return mailbox;
}

void Mailbox::deliver(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (courier_ == nullptr) return;
    QObject* courier = courier_;
    // Posting under the lock: the courier cannot be destroyed between the check and the post, and
    // Qt discards events still queued for an object when it is destroyed.
    QMetaObject::invokeMethod(
        courier,
        [courier, fn = std::move(fn)] {
            QPointer<QObject> self(courier);
            fn();
            if (self) self->deleteLater();
        },
        Qt::QueuedConnection);
}

void Mailbox::close() {
    std::lock_guard lock(mutex_);
    courier_ = nullptr;
}

void start_worker(std::function<void()> job) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine(end_workers);
    }
    QList<QPointer<QThread>>& list = workers();
    list.removeIf([](const QPointer<QThread>& thread) { return thread.isNull(); });
    QThread* thread = QThread::create(std::move(job));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    list.append(thread);
    thread->start();
}

}  // namespace tollvane::detail
