// A refresh with 20 endpoints whose usage server answers after 2 seconds: the longest time the
// user-interface thread goes without an event-loop turn, and how many requests each endpoint got.
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "store/store.h"
#include "support/loopback_server.h"
#include "ui/app.h"

namespace {

namespace fs = std::filesystem;
using namespace tollvane;

constexpr int ENDPOINTS = 20;

void BM_RefreshWithSlowUsageServers(benchmark::State& state) {
    test::LoopbackServer server([](const test::HttpRequest&) {
        test::HttpReply reply = test::HttpReply::json(R"({"openai":{"quota_usd":10,"remaining_usd":4}})");
        reply.delay_ms = 2000;
        return reply;
    });
    const fs::path dir = fs::temp_directory_path() / ("tollvane_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "codex");

    double worst_gap_ms = 0;
    double refresh_call_ms = 0;
    double loop_gap_ms = 0;
    double first_refresh_ms = 0;
    double badge_start_ms = 0;  // the badge step alone: 20 requests started
    std::size_t fewest = SIZE_MAX, most = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        auto store = std::make_unique<Store>(dir / ("profiles" + std::to_string(round) + ".json"), "pc|me");
        EndpointList list;
        for (int i = 0; i < ENDPOINTS; ++i) {
            const std::string id = "ep" + std::to_string(round) + "_" + std::to_string(i);
            list.push_back(Endpoint::from_json(
                {{"id", id}, {"name", id}, {"base_url", server.url("/" + id + "/v1")}, {"usage_path", "/me/usage"}}));
        }
        store->save_endpoints(list);
        for (const auto& record : list) store->set_endpoint_key(record.id, "sk-bench-0123456789");
        App app(std::move(store), AppOptions{.first_run = false, .check_update = false});
        {
            // Its own run first, on a copy of the window's endpoints, so that the refresh below still
            // starts every request itself.
            QElapsedTimer start;
            start.start();
            app.refresh_quotas();
            badge_start_ms = std::max(badge_start_ms, static_cast<double>(start.nsecsElapsed()) / 1e6);
            while (!app.usage().quota_inflight.empty()) QApplication::processEvents(QEventLoop::AllEvents, 5);
            app.usage().quota_cache.clear();
        }
        app.session().home = dir / "codex";
        std::vector<std::size_t> before;
        for (const auto& record : list) before.push_back(server.count_for("/" + record.id + "/"));

        // A zero-interval timer fires once per event-loop turn: the gaps between its shots are the
        // times the thread was held.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 gap = 0;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gap = std::max(gap, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        QElapsedTimer call;
        call.start();
        app.refresh();
        const double first_ms = static_cast<double>(call.nsecsElapsed()) / 1e6;
        app.refresh();  // a second refresh while every request still runs
        const double call_ms = static_cast<double>(call.nsecsElapsed()) / 1e6;
        last = clock.nsecsElapsed();
        while (!app.usage().quota_inflight.empty() || app.usage().quota_cache.size() < ENDPOINTS) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        tick.stop();
        refresh_call_ms = std::max(refresh_call_ms, call_ms);
        first_refresh_ms = std::max(first_refresh_ms, first_ms);
        loop_gap_ms = std::max(loop_gap_ms, static_cast<double>(gap) / 1e6);
        worst_gap_ms = std::max(worst_gap_ms, std::max(call_ms, static_cast<double>(gap) / 1e6));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::size_t n = server.count_for("/" + list[i].id + "/") - before[i];
            fewest = std::min(fewest, n);
            most = std::max(most, n);
        }
    }
    state.counters["longest_gap_ms"] = worst_gap_ms;
    // The two refresh calls themselves (files read, cards rebuilt, 20 requests started) and, apart,
    // the longest gap while the replies come in and every badge is drawn.
    state.counters["two_refresh_calls_ms"] = refresh_call_ms;
    state.counters["gap_while_waiting_ms"] = loop_gap_ms;
    state.counters["first_refresh_call_ms"] = first_refresh_ms;
    state.counters["badge_start_ms"] = badge_start_ms;
    state.counters["requests_per_endpoint_min"] = static_cast<double>(fewest);
    state.counters["requests_per_endpoint_max"] = static_cast<double>(most);
    fs::remove_all(dir);
}
BENCHMARK(BM_RefreshWithSlowUsageServers)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    test::bypass_proxy_for_loopback();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
