#pragma once

// What the router has seen of each endpoint, and the breaker that keeps a failing one out for a while.
// The clock is a parameter of every call, so a test can move time as it likes. Only fingerprints of
// keys are kept, never a key. Used on the listener's thread only.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "router/route_rules.h"
#include "util/json_util.h"
#include "util/tone.h"

namespace tollvane::router {

using HealthClock = std::chrono::steady_clock;

struct EndpointHealth {
    std::string name;
    std::uint64_t requests = 0;
    std::uint64_t successes = 0;
    std::map<std::string, std::uint64_t> failures;  // by failure_name
    std::string last_error;                         // scrubbed
    std::time_t last_failure_at = 0;                // wall time, for the window; 0: none
    std::optional<std::int64_t> first_byte_ms;      // of the last try that got an answer
    std::optional<bool> completed;                  // whether the last stream ended with response.completed
    int consecutive = 0;                            // failures in a row
    std::optional<HealthClock::time_point> last_failure;
    std::optional<HealthClock::time_point> open_until;  // set while the breaker is open or half-open
    bool probing = false;                               // the one probe of a half-open breaker is out
    std::string bad_key;                                // fingerprint of the key that was refused
};

class Health {
public:
    explicit Health(RouteTiming timing = {}) : timing_(timing) {}
    void set_timing(const RouteTiming& timing) { timing_ = timing; }

    // The places in `queue` in the order a request tries them at `now`: endpoints that are well first,
    // then those that failed within the breaker's time (so a retry after a failure goes elsewhere), a
    // half-open one at its place for its single probe; open ones and bad keys are left out. When that
    // leaves nothing, the one that failed least recently, so that something is always tried.
    std::vector<std::size_t> order(const std::vector<RouteEndpoint>& queue, HealthClock::time_point now);
    // A key that differs from the one refused lets its endpoint back in (the store was re-read).
    void keys_seen(const std::vector<RouteEndpoint>& queue);

    // A try on `endpoint` begins; a half-open breaker's probe is then out.
    void begin(const RouteEndpoint& endpoint, HealthClock::time_point now);
    void succeeded(const RouteEndpoint& endpoint, std::optional<std::int64_t> first_byte_ms,
                   std::optional<bool> completed);
    void failed(const RouteEndpoint& endpoint, Failure failure, const std::string& text,
                std::optional<std::int64_t> first_byte_ms, HealthClock::time_point now, std::time_t wall_now);
    // The try ended without telling anything (the client left): its probe, if it was one, is given back.
    void abandoned(const RouteEndpoint& endpoint);

    // "ok", "failing", "open", "probe" (half-open) or "bad_key".
    std::string state(const std::string& id, HealthClock::time_point now) const;
    const EndpointHealth* find(const std::string& id) const;

    // The health file's document: the endpoints of `queue` in its order, then any others seen. Never a
    // key or a fingerprint.
    ordered_json to_json(const std::vector<RouteEndpoint>& queue, HealthClock::time_point now,
                         std::time_t wall_now) const;
    // Goes up with every change, so that a writer knows when there is something new.
    std::uint64_t version() const { return version_; }

private:
    bool is_open(const EndpointHealth& health, HealthClock::time_point now) const;
    EndpointHealth& entry(const RouteEndpoint& endpoint);

    RouteTiming timing_;
    std::map<std::string, EndpointHealth> endpoints_;
    std::uint64_t version_ = 0;
};

// The health file's state of one endpoint, as the window reads it.
struct HealthRow {
    std::string id;
    std::string name;
    std::string state;
    std::uint64_t requests = 0;
    std::uint64_t successes = 0;
    std::map<std::string, std::uint64_t> failures;
    std::string last_error;
    std::optional<std::int64_t> first_byte_ms;
    std::optional<bool> completed;
    std::time_t open_until = 0;  // wall time; 0: not open
};

// The rows of a health file's text; none when it cannot be read. A row written as "open" whose time
// has passed by `wall_now` reads as "probe".
std::vector<HealthRow> parse_health(const std::string& text, std::time_t wall_now);

// One row of the 本機路由 card's health table, in words.
struct HealthLine {
    std::string name;
    std::string state;  // 正常, 最近失敗, 暫停中（還有 N 秒）, 等候試探, Key 已失效, 尚未使用
    Tone tone = Tone::muted;
    std::string counts;      // 要求 12・成功 10・失敗 2（逾時 1、HTTP 錯誤 1）
    std::string timing;      // 首位元組 340 ms・上次完整結束
    std::string last_error;  // 最後錯誤：…; empty without one
};
HealthLine health_line(const HealthRow& row, std::time_t wall_now);

// The endpoints whose key the running router of this store found refused; none when no router runs
// (its last file may be older than a key changed since).
std::set<std::string> refused_key_ids(const std::filesystem::path& store_file);

}  // namespace tollvane::router
