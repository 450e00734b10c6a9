#pragma once

// Network work runs on short-lived worker threads; its result comes back to the user-interface thread
// through the event loop, and only while the object that asked for it still exists. Closing a window
// with requests in flight therefore neither waits for them nor runs their results on a dead window.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tollvane {

namespace detail {

// The hand-over point between one worker and the user-interface thread. Its courier is a child of the
// receiver: when the receiver goes, the courier goes, and a late result finds no one to post to.
class Mailbox {
public:
    // Call on the receiver's thread.
    static std::shared_ptr<Mailbox> create(QObject* receiver);
    // Worker thread: queues `fn` to run on the receiver's thread, or drops it when the receiver is gone.
    void deliver(std::function<void()> fn);
    // The courier's destructor: no more deliveries.
    void close();

private:
    std::mutex mutex_;
    QObject* courier_ = nullptr;
};

// Starts `job` on a new worker thread. The threads are counted so that the application's shutdown can
// end their requests and wait briefly for them, rather than letting Qt's objects vanish under them.
void start_worker(std::function<void()> job);

}  // namespace detail

// Runs `work` on a worker thread, then `done` with its result on the user-interface thread, unless
// `receiver` has been destroyed by then (the result is dropped). Call on the user-interface thread.
// `work` gets nothing but what it captures by value and must not throw (a job that throws
// gives no result).
template <class R>
void run_in_background(QObject* receiver, std::function<R()> work, std::function<void(R)> done) {
    auto mailbox = detail::Mailbox::create(receiver);
    detail::start_worker([mailbox, work = std::move(work), done = std::move(done)] {
        std::shared_ptr<R> result;
        try {
            result = std::make_shared<R>(work());
        } catch (...) {
            mailbox->deliver([] {});
            return;
        }
        mailbox->deliver([done, result] { done(std::move(*result)); });
    });
}

}  // namespace tollvane
