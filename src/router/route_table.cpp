/*
 * Turns the profile store into an immutable snapshot the router can forward by, and swaps in a new
 * one when the file changes. A request asks the source for the current view, which compares the
 * file's stamp with the one last read, opens the store read-only when they differ and builds a
 * fresh table from it. One mutex guards the table, the stamp and the last problem. Callers hold a
 * shared pointer, so a swap leaves requests under way on their old view.
 */
#include "router/route_table.h"

#include <utility>

#include "store/store.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane::router {
namespace fs = std::filesystem;

namespace {

// What a note says about the endpoint in use, so that a change shows in the log once.
std::string route_summary(const RouteTable& table) {
    // With queue A, B, C the line names A with its URL, then B and C by name only. A new key,
    // model or timing therefore leaves the text unchanged.
    if (table.queue.empty()) return table.endpoint_problem;
    const std::string first =
        arg(tv_tr("router", "轉送到節點「%1」（%2）"), {table.queue.front().name, table.queue.front().base_url});
    if (table.queue.size() == 1) return first;
    std::string rest;
    for (std::size_t i = 1; i < table.queue.size(); ++i)
        rest += (i == 1 ? "" : tv_tr("router", "、")) + arg(tv_tr("router", "「%1」"), {table.queue[i].name});
    return arg(tv_tr("router", "%1，接著依序改走%2"), {first, rest});
}

std::optional<RouteEndpoint> route_endpoint(const Store& store, const std::string& id) {
    const std::optional<Endpoint> record = store.endpoint(id);
    if (!record) return std::nullopt;
    RouteEndpoint endpoint;
    endpoint.id = record->id;
    endpoint.name = record->title();
    endpoint.base_url = record->base_url;
    endpoint.model = text_or(record->model, NODE_DEFAULT_MODEL);
    endpoint.effort = record->effort;
    endpoint.key = store.endpoint_key(record->id);
    endpoint.key_fingerprint = Store::key_fingerprint(endpoint.key);
    return endpoint;
}

}  // namespace

RouteTable route_table(const Store& store) {
    RouteTable table;
    table.token = store.router_token();
    table.timing.first_byte_seconds = store.router_first_byte_seconds();
    table.timing.breaker_failures = store.router_breaker_failures();
    table.timing.breaker_seconds = store.router_breaker_seconds();
    const std::vector<std::string> order = store.router_queue();
    // Ids without a record are skipped and the order is kept: a, b, c with b deleted gives a, c,
    // and c becomes the next try.
    for (const std::string& id : order)
        if (std::optional<RouteEndpoint> endpoint = route_endpoint(store, id))
            table.queue.push_back(std::move(*endpoint));
    if (table.queue.empty()) {
        table.endpoint_problem =
            order.empty() ? tv_tr("router", "還沒有選定要轉送的節點。")
                          : arg(tv_tr("router", "要轉送的節點（ID %1）已經不在設定檔裡。"), {order.front()});
        return table;
    }
    table.endpoint = table.queue.front();
    return table;
}

RouteSource::RouteSource(fs::path store_file, std::string machine, std::function<void(const std::string&)> note)
    : file_(std::move(store_file)), machine_(std::move(machine)), note_(std::move(note)) {
    // A placeholder goes in first, so table_ is never null even when the first reading fails.
    auto empty = std::make_shared<RouteTable>();
    empty->endpoint_problem = tv_tr("router", "設定檔還沒讀到。");
    table_ = std::move(empty);
    std::lock_guard lock(mutex_);
    read(platform::file_stamp(file_));
}

std::shared_ptr<const RouteTable> RouteSource::current() {
    // The stamp is taken before the file is opened: a write during the reading leaves an older
    // stamp behind, so the next request reads again.
    const Stamp now = platform::file_stamp(file_);
    std::lock_guard lock(mutex_);
    if (!read_at_ || *read_at_ != now) read(now);
    return table_;
}

void RouteSource::reload() {
    const Stamp now = platform::file_stamp(file_);
    std::lock_guard lock(mutex_);
    read(now);
}

void RouteSource::read(const Stamp& seen) {
    // Recorded before the outcome is known, so a failed reading is not repeated until the stamp
    // changes or reload() is called.
    read_at_ = seen;
    std::string problem;
    std::optional<RouteTable> fresh;
    if (!seen) {
        problem = arg(tv_tr("router", "設定檔 %1 不見了"), {native_path_text(file_)});
    } else {
        try {
            const Store store(file_, machine_, Store::Access::read_only);
            if (!store.load_error.empty())
                problem = arg(tv_tr("router", "設定檔 %1 讀不到：%2"), {native_path_text(file_), store.load_error});
            else
                fresh = route_table(store);
        } catch (const std::exception& e) {
            problem = arg(tv_tr("router", "設定檔 %1 讀不到：%2"), {native_path_text(file_), e.what()});
        }
    }
    if (!fresh) {
        // A reading that fails is said once per state of the file, not once per request.
        if (problem != last_problem_ && note_) {
            std::string_view why = problem;  // the sentence brings its own full stop
            for (std::string_view stop : {"。", "."})
                if (why.ends_with(stop)) why.remove_suffix(stop.size());
            // note_ runs with mutex_ held, so it must not call current() or reload() on this
            // object.
            note_(arg(tv_tr("router", "繼續用上次讀到的設定，因為%1。"), {why}));
        }
        last_problem_ = problem;
        return;
    }
    // Cleared on success, so the same failure is reported again if it returns later.
    last_problem_.clear();
    const bool changed = route_summary(*fresh) != route_summary(*table_);
    table_ = std::make_shared<const RouteTable>(std::move(*fresh));
    if (changed && note_) note_(route_summary(*table_));
}

}  // namespace tollvane::router
