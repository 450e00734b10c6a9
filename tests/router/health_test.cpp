// The breaker and the health counts, with time moved by hand.

#include "router/health.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "router/route_log.h"
#include "support/english.h"
#include "support/temp_dir.h"

namespace tollvane::router {
namespace {

using namespace std::chrono_literals;

// With no key given the fingerprint is "fp-" plus the id, so each id gets its own. The health file
// test searches its output for that prefix, so the two must change together.
RouteEndpoint endpoint(const std::string& id, const std::string& key = "") {
    RouteEndpoint e;
    e.id = id;
    e.name = "Relay " + id;
    e.key_fingerprint = key.empty() ? "fp-" + id : key;
    return e;
}

// The numbers given to fail() and returned by order() are places in queue: 0 is a, 1 is b, 2 is c.
// Reordering the queue would change what the expectations mean.
class HealthTest : public ::testing::Test {
protected:
    // A try on queue[place] that fails (or succeeds) at the current time.
    void fail(std::size_t place, Failure failure = Failure::status) {
        health.begin(queue[place], now);
        // The wall time stays 1000 however far a test has moved now; state() and order() are asked
        // with now alone.
        health.failed(queue[place], failure, "HTTP 503", 12, now, 1000);
    }
    void succeed(std::size_t place) {
        health.begin(queue[place], now);
        health.succeeded(queue[place], 8, true);
    }
    std::vector<std::size_t> order() { return health.order(queue, now); }

    Health health;  // the defaults: 3 failures, 30 s
    std::vector<RouteEndpoint> queue{endpoint("a"), endpoint("b"), endpoint("c")};
    // Starts at the clock's zero point and moves only when a test adds to it, so the 30 s limit
    // can be met exactly, without sleeping.
    HealthClock::time_point now{};
};

TEST_F(HealthTest, ThreeFailuresInARowOpenTheBreakerForThirtySecondsThenOneProbeDecides) {
    EXPECT_EQ(order(), (std::vector<std::size_t>{0, 1, 2}));
    fail(0);
    // One failure: still in the queue, but behind the others for a while, so a retry goes elsewhere.
    EXPECT_EQ(order(), (std::vector<std::size_t>{1, 2, 0}));
    EXPECT_EQ(health.state("a", now), "failing");
    fail(0);
    fail(0);
    EXPECT_EQ(health.state("a", now), "open");
    EXPECT_EQ(order(), (std::vector<std::size_t>{1, 2}));
    // At 29 s the pause still holds; one second later, at exactly 30 s, it is over, so the limit
    // itself already counts as passed.
    now += 29s;
    EXPECT_EQ(order(), (std::vector<std::size_t>{1, 2}));

    now += 1s;
    EXPECT_EQ(health.state("a", now), "probe");
    EXPECT_EQ(order(), (std::vector<std::size_t>{0, 1, 2}));
    health.begin(queue[0], now);  // the probe is out: no second request joins it
    EXPECT_EQ(order(), (std::vector<std::size_t>{1, 2}));
    // One failure is enough here, although three were needed at first. The new 30 s run from this
    // moment, so the test probes next at 60 s. The nullopt says that no first byte came.
    health.failed(queue[0], Failure::timeout, "60 秒內沒有回應", std::nullopt, now, 1030);
    EXPECT_EQ(health.state("a", now), "open");  // a failed probe opens it again at once
    EXPECT_EQ(order(), (std::vector<std::size_t>{1, 2}));

    now += 30s;
    health.begin(queue[0], now);
    health.succeeded(queue[0], 5, true);
    EXPECT_EQ(health.state("a", now), "ok");
    EXPECT_EQ(order(), (std::vector<std::size_t>{0, 1, 2}));

    const EndpointHealth* a = health.find("a");
    ASSERT_NE(a, nullptr);
    // Three calls of fail() and two probes make 5 requests. The success puts the consecutive count
    // back to 0 but leaves the totals by kind as they were.
    EXPECT_EQ(a->requests, 5u);
    EXPECT_EQ(a->successes, 1u);
    EXPECT_EQ(a->failures.at("status"), 3u);
    EXPECT_EQ(a->failures.at("timeout"), 1u);
    EXPECT_EQ(a->consecutive, 0);
}

TEST_F(HealthTest, BlipsBetweenSuccessesNeverOpenTheBreaker) {
    // The run reaches 2 in each round and succeed() ends it before a third failure, while the
    // total grows to 4 x 2 = 8.
    for (int round = 0; round < 4; ++round) {
        fail(0);
        fail(0);
        succeed(0);
        now += 1s;
    }
    EXPECT_EQ(health.state("a", now), "ok");
    EXPECT_EQ(health.find("a")->failures.at("status"), 8u);
}

TEST_F(HealthTest, WhenEveryEndpointIsOpenTheLeastRecentlyFailedIsTried) {
    // b fails at 0 s, a at 1 s and c at 2 s, so at 3 s all three are still paused and b's failure
    // is the oldest. order() then gives that one place instead of an empty list.
    for (const std::size_t place : {1, 0, 2}) {
        for (int i = 0; i < 3; ++i) fail(place);
        now += 1s;
    }
    EXPECT_EQ(order(), (std::vector<std::size_t>{1}));
    fail(1);  // now b failed last
    EXPECT_EQ(order(), (std::vector<std::size_t>{0}));
}

TEST_F(HealthTest, ARefusedKeyStaysOutPastTheBreakerUntilTheKeyChanges) {
    // A single refusal is enough, with no run of three, and the hour that follows is far past the
    // 30 s a breaker stays open.
    fail(1, Failure::bad_key);
    EXPECT_EQ(health.state("b", now), "bad_key");
    now += 1h;
    EXPECT_EQ(order(), (std::vector<std::size_t>{0, 2}));

    health.keys_seen(queue);  // the same key read again
    EXPECT_EQ(order(), (std::vector<std::size_t>{0, 2}));
    queue[1].key_fingerprint = "fp-new";
    health.keys_seen(queue);
    EXPECT_EQ(health.state("b", now), "ok");
    EXPECT_EQ(order(), (std::vector<std::size_t>{0, 1, 2}));

    // Only refused keys left: one of them is still tried rather than refusing everything.
    const std::vector<RouteEndpoint> only_b{queue[1]};
    health.begin(only_b[0], now);
    health.failed(only_b[0], Failure::bad_key, "HTTP 401", 3, now, 5000);
    EXPECT_EQ(health.order(only_b, now), (std::vector<std::size_t>{0}));
}

TEST_F(HealthTest, AProbeWhoseClientLeftIsGivenBack) {
    for (int i = 0; i < 3; ++i) fail(0);
    now += 30s;
    health.begin(queue[0], now);
    EXPECT_EQ(order(), (std::vector<std::size_t>{1, 2}));
    // The client's leaving says nothing about the endpoint, so the probe is free again at once:
    // now has not moved, yet place 0 is back.
    health.abandoned(queue[0]);
    EXPECT_EQ(order(), (std::vector<std::size_t>{0, 1, 2}));
}

TEST_F(HealthTest, TheHealthFileReadsBackAsTheWindowShowsIt) {
    // Two failures now open the breaker, for 10 s: opened at 1000, it gives the open_until of 1010
    // checked below.
    health.set_timing(RouteTiming{60, 2, 10});
    fail(0, Failure::stream_error);
    fail(0, Failure::stream_error);
    succeed(1);
    const std::string text = health.to_json(queue, now, 1000).dump();
    EXPECT_EQ(text.find("fp-"), std::string::npos);  // never a fingerprint

    std::vector<HealthRow> rows = parse_health(text, 1005);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "a");
    EXPECT_EQ(rows[0].state, "open");
    EXPECT_EQ(rows[0].open_until, 1010);
    EXPECT_EQ(rows[0].failures.at("stream_error"), 2u);
    EXPECT_EQ(rows[0].last_error, "HTTP 503");
    EXPECT_EQ(rows[0].completed, false);
    EXPECT_EQ(rows[1].state, "ok");
    EXPECT_EQ(rows[1].successes, 1u);
    EXPECT_EQ(rows[1].first_byte_ms, 8);
    EXPECT_EQ(rows[1].completed, true);
    // c was never tried but still has its row, with no first byte time rather than 0.
    EXPECT_EQ(rows[2].requests, 0u);
    EXPECT_FALSE(rows[2].first_byte_ms);

    // The router writes only on a change: an open breaker whose time has passed reads as waiting for
    // its probe.
    EXPECT_EQ(parse_health(text, 1010)[0].state, "probe");
    EXPECT_TRUE(parse_health("{ not json", 0).empty());
}

TEST(HealthLine, TheCardSaysEachStateInWords) {
    HealthRow row;
    row.id = "a";
    row.name = "Relay A";
    const struct {
        std::string state;
        std::uint64_t requests;
        std::string text;
        Tone tone;
    } cases[] = {
        {"ok", 0, "尚未使用", Tone::muted},       {"ok", 3, "正常", Tone::ok},
        {"failing", 3, "最近失敗", Tone::notice}, {"open", 3, "暫停中（還有 25 秒）", Tone::warn},
        {"probe", 3, "等候試探", Tone::notice},   {"bad_key", 1, "Key 已失效", Tone::warn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        row.state = c.state;
        row.requests = c.requests;
        // 1025 - 1000 gives the 25 seconds in the text. Every case sets it, but only the open one
        // shows it.
        row.open_until = 1025;
        const HealthLine line = health_line(row, 1000);
        EXPECT_EQ(line.state, c.text);
        EXPECT_EQ(line.tone, c.tone);
    }
    // requests is still 1 from the last case, so the counts line shows 1 beside one success and
    // two failures: health_line prints the numbers as given. The failure total is the sum 1 + 1.
    row.successes = 1;
    row.failures = {{"timeout", 1}, {"status", 1}};
    row.first_byte_ms = 340;
    row.completed = false;
    row.last_error = "HTTP 503";
    const HealthLine line = health_line(row, 1000);
    EXPECT_EQ(line.name, "Relay A");
    EXPECT_EQ(line.counts, "要求 1・成功 1・失敗 2（HTTP 錯誤 1、逾時 1）");
    EXPECT_EQ(line.timing, "首位元組 340 ms・上次沒有完整結束");
    EXPECT_EQ(line.last_error, "最後錯誤：HTTP 503");
}

// The English row keeps the pieces in English order and English separators.
TEST(HealthLine, InEnglish) {
    test::EnglishTexts english;
    HealthRow row;
    row.id = "a";
    row.state = "open";
    row.requests = 4;
    row.successes = 2;
    row.failures = {{"bad_key", 1}, {"cut", 1}};
    row.first_byte_ms = 80;
    row.completed = true;
    row.last_error = "HTTP 401";
    row.open_until = 1009;
    const HealthLine line = health_line(row, 1000);
    EXPECT_EQ(line.state, "Paused (9 s left)");
    EXPECT_EQ(line.counts, "4 requests · 2 succeeded · 2 failed (key refused 1, cut off 1)");
    EXPECT_EQ(line.timing, "first byte 80 ms · last reply complete");
    EXPECT_EQ(line.last_error, "Last error: HTTP 401");
    row.state = "bad_key";
    EXPECT_EQ(health_line(row, 1000).state, "Key no longer valid");
}

TEST(HealthFile, ARefusedKeyCountsOnlyWhileTheStoresRouterRuns) {
    test::TempDir dir;
    const std::filesystem::path store = dir / "profiles.json";
    Health health;
    const std::vector<RouteEndpoint> queue{endpoint("a"), endpoint("b")};
    health.begin(queue[0], {});
    health.failed(queue[0], Failure::bad_key, "HTTP 401", 5, {}, 1000);
    // Written before the lock is taken, so both refused_key_ids calls below read the same file and
    // differ only in whether the lock is held.
    test::write_file(health_path_for(store), health.to_json(queue, {}, 1000).dump());

    EXPECT_TRUE(refused_key_ids(store).empty());  // no router: the file may be older than the key
    const std::unique_ptr<platform::FileLock> lock = platform::try_lock_file(router_lock_path(store));
    ASSERT_TRUE(lock);
    EXPECT_EQ(refused_key_ids(store), (std::set<std::string>{"a"}));
}

}  // namespace
}  // namespace tollvane::router
