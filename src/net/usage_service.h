#pragma once

// The window's side of a relay's usage report: the usage page's request (numbered, so that only the
// newest reply is used) and the quota badges (one request per endpoint at a time, results cached for
// QUOTA_TTL seconds and tied to the key they were fetched with). Everything here runs on the
// user-interface thread; the requests themselves are started through the starters, which run them
// elsewhere and call back with the result.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/json_reply.h"
#include "net/usage.h"
#include "store/store.h"
#include "switching/host.h"
#include "switching/session.h"
#include "util/json_util.h"

namespace tollvane {

// Age in seconds up to which a cached badge result counts as fresh.
inline constexpr double QUOTA_TTL = 120;

struct QuotaEntry {
    std::optional<double> percent;
    double time = 0;  // when the result arrived, Unix seconds
    QuotaStatus status = QuotaStatus::ok;
    std::string key_fp;  // fingerprint of the key the request was sent with
};

// Handed to the usage page's request and back.
struct UsageRequest {
    int seq = 0;
    std::string ep_id;
    std::string name;
    std::string key_fp;
};

// What a badge request found, worked out where the request ran.
struct QuotaReply {
    std::optional<double> percent;
    QuotaStatus status = QuotaStatus::ok;
};

// bad_key when the first line of the error names 401, error for any other error, ok without one.
QuotaStatus quota_status(const std::string& error);
// The percentage and status of a badge request's outcome.
QuotaReply quota_reply(const JsonFetch& fetched);

// The bar under the usage table: remaining quota in percent and its level.
struct UsageBarValue {
    double percent = 0;
    QuotaLevel level = QuotaLevel::ample;
};

// The usage card's contents.
class UsageView {
public:
    virtual ~UsageView() = default;
    // Replaces the card's contents with one message; the bar and the note are hidden.
    virtual void show_usage_message(const std::string& text) = 0;
    // The field table with its "原始 JSON…" button; with `bar`, the bar and the note below it.
    virtual void show_usage_report(const std::vector<UsageRow>& rows, const std::optional<UsageBarValue>& bar) = 0;
    // Repaints everything that shows badges: the mode cards and the endpoint list.
    virtual void redraw_badges() = 0;

protected:
    UsageView() = default;
    UsageView(const UsageView&) = default;
    UsageView& operator=(const UsageView&) = default;
};

class UsageService {
public:
    // Runs http_get_json(url, key) elsewhere, then fetch_usage_done with the outcome and `request`.
    using UsageStarter =
        std::function<void(const std::string& url, const std::string& key, const UsageRequest& request)>;
    // Runs the badge request of a copy of `record` with `key` elsewhere, then quota_done.
    using QuotaStarter = std::function<void(const Endpoint& record, const std::string& key)>;
    using Clock = std::function<double()>;

    UsageService(Session& session, UsageView& view, UsageStarter start_usage, QuotaStarter start_quota,
                 Clock now = nullptr);

    std::map<std::string, QuotaEntry> quota_cache;
    std::set<std::string> quota_inflight;  // endpoints whose badge request is running
    int usage_seq = 0;                     // number of the newest usage-page request
    std::string usage_name;                // the endpoint the page's messages refer to
    std::string usage_raw;                 // the last reply read, scrubbed (scrub_report), as indented JSON

    // The current endpoint when it has a usage address, else the first stored one that has one.
    std::optional<Endpoint> usage_endpoint() const;
    // The card's "查詢" button and the end of a refresh in endpoint mode.
    void fetch_usage();
    void fetch_usage_done(const std::optional<ordered_json>& reply, const std::string& error,
                          const UsageRequest& request);

    // The badge of an endpoint record (null for none): nothing unless a result exists for its stored key.
    QuotaBadge quota_for(const Endpoint* record) const;
    // Starts the badge requests that are due: not running already, a key stored, and no fresh result
    // (or `force`). `skip` names an endpoint left out.
    void refresh_quotas(bool force = false, const std::string& skip = {});
    // A badge request ended.
    void quota_done(const std::string& ep_id, std::optional<double> percent, QuotaStatus status = QuotaStatus::ok,
                    const std::string& key_fp = {});
    // The endpoint was deleted or edited: its result no longer applies.
    void forget_quota(const std::string& ep_id);

private:
    void store_quota(const std::string& ep_id, std::optional<double> percent, QuotaStatus status,
                     const std::string& key_fp);

    Session& session_;
    UsageView& view_;
    UsageStarter start_usage_;
    QuotaStarter start_quota_;
    Clock now_;
};

}  // namespace tollvane
