/*
 * Keeps one record per endpoint id, uses it to decide which endpoints a request should try and in
 * what order, and carries the same data as JSON to a display. order() gives the candidates;
 * begin() marks a request as started, and succeeded(), failed() or abandoned() must follow,
 * because a probe left unfinished keeps its endpoint out of the normal order. Failures in a row
 * lead to a timed pause, while a refused key is remembered by its fingerprint until keys_seen()
 * meets a different one. On the reading side, parse_health() turns the JSON of to_json() into rows
 * for health_line() and refused_key_ids().
 */
#include "router/health.h"

#include <algorithm>

#include "platform/platform.h"
#include "router/route_log.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/strings.h"

namespace tollvane::router {

namespace {

// The refusal belongs to the key, not to the endpoint: another fingerprint no longer matches. The
// test for empty keeps an endpoint whose own fingerprint is empty from matching a record without
// any refusal.
bool refused_key(const EndpointHealth& health, const RouteEndpoint& endpoint) {
    return !health.bad_key.empty() && health.bad_key == endpoint.key_fingerprint;
}

}  // namespace

// Creates the record on first use and refreshes the name, which to_json() still needs for an
// endpoint that has left the queue.
EndpointHealth& Health::entry(const RouteEndpoint& endpoint) {
    EndpointHealth& health = endpoints_[endpoint.id];
    health.name = endpoint.name;
    return health;
}

const EndpointHealth* Health::find(const std::string& id) const {
    const auto it = endpoints_.find(id);
    return it == endpoints_.end() ? nullptr : &it->second;
}

// The pause ends exactly at `open_until`. The value stays set afterwards, and that expired value
// is what marks an endpoint as waiting for a probe.
bool Health::is_open(const EndpointHealth& health, HealthClock::time_point now) const {
    return health.open_until && now < *health.open_until;
}

// Returns indices into `queue`, not ids, and is empty only for an empty queue. Endpoints without a
// recent failure come first in queue order, then the recently failed ones; refused and paused ones
// are left out unless nothing else remains.
std::vector<std::size_t> Health::order(const std::vector<RouteEndpoint>& queue, HealthClock::time_point now) {
    std::vector<std::size_t> well;
    std::vector<std::size_t> shaky;
    const auto recent = std::chrono::seconds(timing_.breaker_seconds);
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const EndpointHealth* health = find(queue[i].id);
        if (!health) {
            well.push_back(i);
            continue;
        }
        if (refused_key(*health, queue[i]) || is_open(*health, now)) continue;
        if (health->open_until) {  // half-open: one probe at a time
            if (!health->probing) well.push_back(i);
            continue;
        }
        // With breaker_seconds at 30, an endpoint that failed 10 seconds ago moves behind the
        // others, and at 30 seconds it has its queue place back. A success restores it at once,
        // since that sets `consecutive` to 0.
        if (health->consecutive > 0 && health->last_failure && now - *health->last_failure < recent)
            shaky.push_back(i);
        else
            well.push_back(i);
    }
    well.insert(well.end(), shaky.begin(), shaky.end());
    if (!well.empty() || queue.empty()) return well;
    // Every one is out: the one that failed least recently, a refused key only when all are refused.
    std::optional<std::size_t> oldest;
    // The first pass skips refused keys and the second admits them. An endpoint without a record
    // would already be in `well`, so here each one has a record and the second pass is sure to
    // find one. The strict comparison lets the earlier queue place win a tie. Pauses and running
    // probes are ignored here, so a request still has somewhere to go.
    for (const bool keys_too : {false, true}) {
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const EndpointHealth* health = find(queue[i].id);
            if (!health || (!keys_too && refused_key(*health, queue[i]))) continue;
            const EndpointHealth* best = oldest ? find(queue[*oldest].id) : nullptr;
            if (!best || health->last_failure < best->last_failure) oldest = i;
        }
        if (oldest) break;
    }
    return {oldest.value_or(0)};
}

// Drops a refusal once the queue carries a different key for that endpoint. The failure count and
// pause go with it, as they were collected under the old key. state() sees only an id and can't
// compare keys, so it reports "bad_key" until this has run.
void Health::keys_seen(const std::vector<RouteEndpoint>& queue) {
    for (const RouteEndpoint& endpoint : queue) {
        const auto it = endpoints_.find(endpoint.id);
        if (it == endpoints_.end() || it->second.bad_key.empty() || refused_key(it->second, endpoint)) continue;
        it->second.bad_key.clear();
        it->second.consecutive = 0;
        it->second.open_until.reset();
        ++version_;
    }
}

void Health::begin(const RouteEndpoint& endpoint, HealthClock::time_point now) {
    EndpointHealth& health = entry(endpoint);
    ++health.requests;
    // Only a request that starts after the pause has run out becomes the probe. One sent as a last
    // resort during the pause does not, and with `probing` set, order() offers the endpoint to no
    // second request while others are available.
    if (health.open_until && !is_open(health, now)) health.probing = true;
    ++version_;
}

void Health::succeeded(const RouteEndpoint& endpoint, std::optional<std::int64_t> first_byte_ms,
                       std::optional<bool> completed) {
    EndpointHealth& health = entry(endpoint);
    ++health.successes;
    health.consecutive = 0;
    health.open_until.reset();
    health.probing = false;
    // A missing time keeps the last measured one, whereas `completed` is overwritten even when
    // empty, so it never describes an earlier request.
    if (first_byte_ms) health.first_byte_ms = first_byte_ms;
    health.completed = completed;
    ++version_;
}

// Takes two clocks: `now` drives the pause and the ordering, while `wall_now` is only stored for
// the report.
void Health::failed(const RouteEndpoint& endpoint, Failure failure, const std::string& text,
                    std::optional<std::int64_t> first_byte_ms, HealthClock::time_point now, std::time_t wall_now) {
    EndpointHealth& health = entry(endpoint);
    ++health.failures[std::string(failure_name(failure))];
    health.last_error = text;
    health.last_failure_at = wall_now;
    health.last_failure = now;
    health.probing = false;
    if (first_byte_ms) health.first_byte_ms = first_byte_ms;
    health.completed = false;
    if (failure == Failure::bad_key) health.bad_key = endpoint.key_fingerprint;
    // The count is not reset when a pause ends, so a single failed probe starts the next pause.
    // With breaker_failures at 3, the third failure opens it, and a failing probe makes 4 and
    // opens it again.
    if (++health.consecutive >= timing_.breaker_failures)
        health.open_until = now + std::chrono::seconds(timing_.breaker_seconds);
    ++version_;
}

// Frees the probe slot for a request that ended without a verdict. It counts as neither success
// nor failure, and the expired pause stays, so the next request becomes the probe.
void Health::abandoned(const RouteEndpoint& endpoint) {
    const auto it = endpoints_.find(endpoint.id);
    if (it == endpoints_.end() || !it->second.probing) return;
    it->second.probing = false;
    ++version_;
}

// The order of the tests matters: a refused key outranks a pause, and "probe" covers both waiting
// for a probe and having one under way. "failing" lasts until a success, even after order() has
// given the endpoint its place back.
std::string Health::state(const std::string& id, HealthClock::time_point now) const {
    const EndpointHealth* health = find(id);
    if (!health) return "ok";
    if (!health->bad_key.empty()) return "bad_key";
    if (is_open(*health, now)) return "open";
    if (health->open_until) return "probe";
    return health->consecutive > 0 ? "failing" : "ok";
}

ordered_json Health::to_json(const std::vector<RouteEndpoint>& queue, HealthClock::time_point now,
                             std::time_t wall_now) const {
    // Queue members come first in queue order, followed by endpoints that have left the queue but
    // still have a record.
    std::vector<std::pair<std::string, std::string>> ids;  // id, name
    for (const RouteEndpoint& endpoint : queue) ids.emplace_back(endpoint.id, endpoint.name);
    for (const auto& entry : endpoints_) {
        const std::string& id = entry.first;
        if (std::none_of(ids.begin(), ids.end(), [&](const auto& seen) { return seen.first == id; }))
            ids.emplace_back(id, entry.second.name);
    }
    ordered_json rows = ordered_json::array();
    for (const auto& id_name : ids) {
        // Named, not bound: a lambda below takes the id, and clang 14 cannot capture a binding.
        const std::string& id = id_name.first;
        const std::string& name = id_name.second;
        ordered_json row = ordered_json::object();
        row["id"] = id;
        row["name"] = name;
        row["in_queue"] = std::any_of(queue.begin(), queue.end(), [&](const auto& e) { return e.id == id; });
        row["state"] = state(id, now);
        const EndpointHealth* health = find(id);
        // An endpoint never used gets the values of a default record, so each row has the same
        // fields.
        const EndpointHealth none;
        const EndpointHealth& h = health ? *health : none;
        row["requests"] = h.requests;
        row["successes"] = h.successes;
        ordered_json failures = ordered_json::object();
        for (const auto& [kind, count] : h.failures) failures[kind] = count;
        row["failures"] = std::move(failures);
        row["consecutive_failures"] = h.consecutive;
        row["last_error"] = h.last_error;
        row["last_failure_at"] = static_cast<std::int64_t>(h.last_failure_at);
        row["first_byte_ms"] = h.first_byte_ms ? ordered_json(*h.first_byte_ms) : ordered_json();
        row["completed"] = h.completed ? ordered_json(*h.completed) : ordered_json();
        std::int64_t open_until = 0;
        if (is_open(h, now)) {
            // Converts the remaining pause into wall time for the reader. Rounding up keeps a
            // pause that is still running from showing an end already reached: 12.3 seconds left
            // at 1000 gives 1013, and 0.2 seconds gives 1001. 0 means no pause.
            const auto left = std::chrono::ceil<std::chrono::seconds>(*h.open_until - now).count();
            open_until = static_cast<std::int64_t>(wall_now) + left;
        }
        row["open_until"] = open_until;
        rows.push_back(std::move(row));
    }
    ordered_json doc = ordered_json::object();
    doc["endpoints"] = std::move(rows);
    return doc;
}

// Tolerates damaged input: text that doesn't parse or has no "endpoints" array gives no rows, and
// a numeric field that is missing or not an integer counts as 0 or as absent.
std::vector<HealthRow> parse_health(const std::string& text, std::time_t wall_now) {
    std::vector<HealthRow> rows;
    ordered_json doc;
    try {
        doc = parse_json(text);
    } catch (const std::exception&) {
        return rows;
    }
    const ordered_json* list = doc.is_object() ? json_member(doc, "endpoints") : nullptr;
    if (!list || !list->is_array()) return rows;
    const auto number = [](const ordered_json& object, std::string_view name) -> std::optional<std::int64_t> {
        const ordered_json* value = json_member(object, name);
        if (!value || !value->is_number_integer()) return std::nullopt;
        return value->get<std::int64_t>();
    };
    for (const ordered_json& entry : *list) {
        if (!entry.is_object()) continue;
        HealthRow row;
        row.id = string_member(entry, "id");
        row.name = string_member(entry, "name");
        row.state = string_member(entry, "state");
        row.requests = static_cast<std::uint64_t>(number(entry, "requests").value_or(0));
        row.successes = static_cast<std::uint64_t>(number(entry, "successes").value_or(0));
        if (const ordered_json* failures = json_member(entry, "failures"); failures && failures->is_object()) {
            for (const auto& [kind, count] : failures->items())
                if (count.is_number_integer()) row.failures[kind] = count.get<std::uint64_t>();
        }
        row.last_error = string_member(entry, "last_error");
        row.first_byte_ms = number(entry, "first_byte_ms");
        if (const ordered_json* completed = json_member(entry, "completed"); completed && completed->is_boolean())
            row.completed = completed->get<bool>();
        row.open_until = static_cast<std::time_t>(number(entry, "open_until").value_or(0));
        // The text is a snapshot, so a pause may have ended since it was written; the row then
        // shows what state() would say by now.
        if (row.state == "open" && row.open_until <= wall_now) row.state = "probe";
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// The table holds untranslated texts and each call translates anew. A kind it doesn't list is
// shown under its raw name.
std::string kind_text(const std::string& kind) {
    static const std::map<std::string, const char*> TEXTS = {
        {"connect", TV_NOOP("router", "連不上")},
        {"tls", TV_NOOP("router", "TLS 錯誤")},
        {"timeout", TV_NOOP("router", "逾時")},
        {"status", TV_NOOP("router", "HTTP 錯誤")},
        {"bad_key", TV_NOOP("router", "Key 被拒")},
        {"stream_error", TV_NOOP("router", "串流錯誤")},
        {"cut", TV_NOOP("router", "中途斷線")},
    };
    const auto it = TEXTS.find(kind);
    return it == TEXTS.end() ? kind : tv_tr("router", it->second);
}

}  // namespace

HealthLine health_line(const HealthRow& row, std::time_t wall_now) {
    HealthLine line;
    line.name = row.name.empty() ? row.id : row.name;
    if (row.state == "bad_key") {
        line.state = tv_tr("router", "Key 已失效");
        line.tone = Tone::warn;
    } else if (row.state == "open") {
        line.state = arg(tv_tr("router", "暫停中（還有 %1 秒）"),
                         {std::to_string(std::max<std::int64_t>(1, row.open_until - wall_now))});
        line.tone = Tone::warn;
    } else if (row.state == "probe") {
        line.state = tv_tr("router", "等候試探");
        line.tone = Tone::notice;
    } else if (row.state == "failing") {
        line.state = tv_tr("router", "最近失敗");
        // Reached for "ok" and for any state not handled above, so a row that has seen no request
        // isn't called normal.
        line.tone = Tone::notice;
    } else if (row.requests == 0) {
        line.state = tv_tr("router", "尚未使用");
    } else {
        line.state = tv_tr("router", "正常");
        line.tone = Tone::ok;
    }
    std::uint64_t failed = 0;
    std::string kinds;
    // The total is the sum over the kinds: 2 "connect" and 1 "timeout" give 3 failures, with both
    // kinds listed in the brackets.
    for (const auto& [kind, count] : row.failures) {
        failed += count;
        kinds += (kinds.empty() ? "" : tv_tr("router", "、")) +
                 arg(tv_tr("router", "%1 %2"), {kind_text(kind), std::to_string(count)});
    }
    const std::string requests = std::to_string(row.requests), successes = std::to_string(row.successes),
                      failures = std::to_string(failed);
    line.counts = kinds.empty() ? arg(tv_tr("router", "要求 %1・成功 %2・失敗 %3"), {requests, successes, failures})
                                : arg(tv_tr("router", "要求 %1・成功 %2・失敗 %3（%4）"),
                                      {requests, successes, failures, kinds});
    if (row.first_byte_ms)
        line.timing = arg(tv_tr("router", "首位元組 %1 ms"), {std::to_string(*row.first_byte_ms)});
    if (row.completed)
        line.timing += (line.timing.empty() ? "" : tv_tr("router", "・")) +
                       (*row.completed ? tv_tr("router", "上次完整結束") : tv_tr("router", "上次沒有完整結束"));
    if (!row.last_error.empty()) line.last_error = arg(tv_tr("router", "最後錯誤：%1"), {row.last_error});
    return line;
}

std::set<std::string> refused_key_ids(const std::filesystem::path& store_file) {
    std::set<std::string> ids;
    // Checked before reading, so that a status file left by a router that has stopped isn't taken
    // as current. An empty result can therefore also mean that nothing is known, not that every
    // key was accepted.
    if (!router_running(store_file)) return ids;
    std::string text;
    try {
        text = platform::read_file(health_path_for(store_file));
    } catch (const std::exception&) {
        return ids;
    }
    for (const HealthRow& row : parse_health(text, std::time(nullptr)))
        if (row.state == "bad_key") ids.insert(row.id);
    return ids;
}

}  // namespace tollvane::router
