/*
 * Runs run_in_background with a QObject receiver and checks which threads it uses and what happens
 * when the receiver dies first. Work lambdas run off the application's thread, and what they
 * return reaches the second lambda through the event loop, so the tests pump events with
 * process_until. Flags written by the work are atomic because another thread touches them, while
 * flags set by the result lambda are plain.
 */
#include "ui/background.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "net_qt/http.h"
#include "support/loopback_server.h"
#include "ui_test_util.h"

namespace tollvane {
namespace {

using test::process_until;

TEST(RunInBackground, WorkRunsOffTheUiThreadAndTheResultArrivesOnIt) {
    QObject receiver;
    std::atomic<QThread*> work_thread{nullptr};
    QThread* done_thread = nullptr;
    int result = 0;
    run_in_background<int>(
        &receiver,
        [&work_thread] {
            work_thread = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            result = value;
            done_thread = QThread::currentThread();
        });
    // Zero marks "no result yet", so the work has to return something else for this wait to end.
    ASSERT_TRUE(process_until([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(done_thread, qApp->thread());
    EXPECT_NE(work_thread.load(), qApp->thread());
}

TEST(RunInBackground, AResultForADestroyedReceiverIsDropped) {
    // Destroyed while the work runs.
    auto* early = new QObject;
    // Holds the first work back until its receiver is deleted, so its result cannot be ready
    // before the deletion.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    bool early_done = false;
    run_in_background<int>(
        early,
        [&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            finished = true;
            return 1;
        },
        [&](int) { early_done = true; });
    delete early;
    release = true;

    // Destroyed after the result was posted but before the event loop ran it.
    auto* late = new QObject;
    std::atomic<bool> late_finished{false};
    bool late_done = false;
    run_in_background<int>(
        late,
        [&] {
            late_finished = true;
            return 2;
        },
        [&](int) { late_done = true; });
    while (!late_finished || !finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // late_finished is set before the lambda returns, so the result may not be posted yet.
    // Sleeping instead of pumping events gives it time to be posted while keeping it undelivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    delete late;

    process_until([] { return false; }, 300);
    EXPECT_FALSE(early_done);
    EXPECT_FALSE(late_done);
}

TEST(RunInBackground, ClosingAWindowWithARequestInFlightNeitherWaitsNorRunsTheResult) {
    test::LoopbackServer server([](const test::HttpRequest&) {
        test::HttpReply reply = test::HttpReply::json("{}");
        // Keeps the reply pending after request_count reaches 1, so the window is deleted
        // mid-request.
        reply.delay_ms = 300;
        return reply;
    });
    auto* window = new QWidget;
    bool done = false;
    const std::string url = server.url("/me/usage");
    run_in_background<JsonFetch>(
        window, [url] { return http_get_json(url, "sk-test-key", 5); }, [&](JsonFetch) { done = true; });
    ASSERT_TRUE(process_until([&] { return server.request_count() == 1; }));
    delete window;
    // Long enough for the reply to arrive and be handed over, if it were.
    process_until([] { return false; }, 800);
    EXPECT_FALSE(done);
}

}  // namespace
}  // namespace tollvane
