#include "net/usage_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "codex/codex_state.h"
#include "endpoints/endpoints.h"
#include "util/i18n.h"

namespace tollvane {
namespace {

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

double system_now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

QuotaStatus quota_status(const std::string& error) {
    if (error.empty()) return QuotaStatus::ok;
    // Looks at the first line only, so "HTTP 500\nid 401" gives error, while "HTTP 401\ndenied"
    // gives bad_key.
    if (first_line(error).find("401") != std::string::npos) return QuotaStatus::bad_key;
    return QuotaStatus::error;
}

QuotaReply quota_reply(const JsonFetch& fetched) {
    QuotaReply reply;
    reply.status = quota_status(fetched.error);
    // The percentage can stay empty while the status is ok: the report arrived but does not tell
    // the quota.
    if (fetched.error.empty() && fetched.value) reply.percent = quota_percent(*fetched.value);
    return reply;
}

// An empty `now` selects the system clock. A supplied clock must count in seconds too, because
// differences of its values are compared with QUOTA_TTL.
UsageService::UsageService(Session& session, UsageView& view, UsageStarter start_usage, QuotaStarter start_quota,
                           Clock now)
    : session_(session),
      view_(view),
      start_usage_(std::move(start_usage)),
      start_quota_(std::move(start_quota)),
      now_(now ? std::move(now) : Clock(system_now)) {}

std::optional<Endpoint> UsageService::usage_endpoint() const {
    const std::optional<CodexState>& state = session_.state_obj;
    if (state && state->mode == Mode::endpoint && state->endpoint && !state->endpoint->usage_path.empty()) {
        return *state->endpoint;
    }
    for (const Endpoint& record : session_.store.endpoint_list()) {
        if (!record.usage_path.empty()) return record;
    }
    return std::nullopt;
}

void UsageService::fetch_usage() {
    const std::optional<Endpoint> endpoint = usage_endpoint();
    // Every other badge follows the page; this endpoint's badge comes from the page's own reply.
    refresh_quotas(true, endpoint ? endpoint->id : std::string());
    if (!endpoint) {
        view_.show_usage_message(tv_tr(
            "net", "目前沒有支援用量查詢的節點。\n到「帳號與節點」分頁編輯節點，把「用量查詢」填成例如 /me/usage。"));
        return;
    }
    const std::string id = endpoint->id;
    // What Codex actually sends wins over what the store remembers.
    std::string key;
    const std::optional<CodexState>& state = session_.state_obj;
    if (state && state->mode == Mode::endpoint && state->endpoint && state->endpoint->id == id &&
        !state->api_key.empty()) {
        key = state->api_key;
    } else {
        key = session_.store.endpoint_key(id);
    }
    if (key.empty()) {
        view_.show_usage_message(arg(tv_tr("net",
                                           "「%1」還沒有 API Key，無法查詢用量。\n"
                                           "到「帳號與節點」分頁按「編輯」輸入，或直接按「切換」分頁的節點按鈕。"),
                                     {endpoint->name}));
        return;
    }
    usage_name = endpoint->title();
    view_.show_usage_message(arg(tv_tr("net", "查詢「%1」的用量中…"), {usage_name}));
    ++usage_seq;
    const UsageRequest request{usage_seq, id, usage_name, Store::key_fingerprint(key)};
    start_usage_(endpoint_url(*endpoint, endpoint->usage_path), key, request);
}

void UsageService::fetch_usage_done(const std::optional<ordered_json>& reply, const std::string& error,
                                    const UsageRequest& request) {
    // A newer request was started meanwhile: this reply is stale in every respect.
    if (request.seq != usage_seq) return;
    usage_name = request.name;
    const QuotaStatus status = quota_status(error);
    std::optional<double> percent;
    if (error.empty() && reply) percent = quota_percent(*reply);
    store_quota(request.ep_id, percent, status, request.key_fp);

    if (!error.empty() || !reply) {
        std::string hint;
        if (status == QuotaStatus::bad_key) {
            const std::string who = usage_name.empty() ? tv_tr("net", "這個節點") : usage_name;
            hint = arg(tv_tr("net",
                             "\n\n「%1」目前記住的 Key 被伺服器拒絕了。\n"
                             "到「帳號與節點」分頁按「編輯」→ API Key 的「設定…」換一把，\n或按「刪除」再重新新增。"),
                       {who});
        }
        view_.show_usage_message(arg(tv_tr("net", "查詢失敗：\n%1"), {error}) + hint);
        session_.host.log(arg(tv_tr("net", "用量查詢失敗：%1"), {first_line(error)}));
        return;
    }
    const ordered_json report = reply->is_object() ? *reply : ordered_json{{"result", *reply}};
    const UsageRendering rendering = render_usage(report);
    usage_raw = scrub_report(*reply).dump(2, ' ', false, ordered_json::error_handler_t::replace);
    if (rendering.rows.empty()) {
        view_.show_usage_message(tv_tr("net", "伺服器沒有回傳可辨識的欄位。"));
        return;
    }
    std::optional<UsageBarValue> bar;
    if (rendering.quota && *rendering.quota > 0 && rendering.remaining) {
        const double p = std::clamp(*rendering.remaining / *rendering.quota * 100.0, 0.0, 100.0);
        bar = UsageBarValue{p, quota_level(p)};
    }
    view_.show_usage_report(rendering.rows, bar);
    session_.host.log(tv_tr("net", "用量查詢完成。"));
}

QuotaBadge UsageService::quota_for(const Endpoint* record) const {
    if (record == nullptr || record->usage_path.empty()) return {};
    const std::string& id = record->id;
    const std::string key = session_.store.endpoint_key(id);
    const auto entry = quota_cache.find(id);
    // A result fetched with another key says nothing about the key stored now.
    if (key.empty() || entry == quota_cache.end() || entry->second.key_fp != Store::key_fingerprint(key)) return {};
    return {entry->second.percent, entry->second.status};
}

void UsageService::refresh_quotas(bool force, const std::string& skip) {
    for (const Endpoint& record : session_.store.endpoint_list()) {
        const std::string& id = record.id;
        // A running request is not doubled even with `force`, which overrides freshness only.
        if (record.usage_path.empty() || id == skip || quota_inflight.count(id) > 0) continue;
        const std::string key = session_.store.endpoint_key(id);
        if (key.empty()) continue;
        const auto entry = quota_cache.find(id);
        // With the same key, a result 119 seconds old is fresh and one of 120 is due. A changed
        // key makes it due at once.
        const bool fresh = entry != quota_cache.end() && entry->second.key_fp == Store::key_fingerprint(key) &&
                           now_() - entry->second.time < QUOTA_TTL;
        if (fresh && !force) continue;
        // Marked before the start: if the starter called back immediately, marking afterwards
        // would leave the id in the set and block later requests.
        quota_inflight.insert(id);
        start_quota_(record, key);
    }
}

void UsageService::quota_done(const std::string& ep_id, std::optional<double> percent, QuotaStatus status,
                              const std::string& key_fp) {
    // Needed after failures too, or refresh_quotas would skip this endpoint from then on.
    quota_inflight.erase(ep_id);
    store_quota(ep_id, percent, status, key_fp);
}

void UsageService::store_quota(const std::string& ep_id, std::optional<double> percent, QuotaStatus status,
                               const std::string& key_fp) {
    // Overwrites the whole entry. Failures are cached like successes, so an unforced refresh waits
    // QUOTA_TTL before retrying them.
    quota_cache[ep_id] = QuotaEntry{percent, now_(), status, key_fp};
    view_.redraw_badges();
}

// Drops the cached result only; the id of a running request stays in quota_inflight until
// quota_done.
void UsageService::forget_quota(const std::string& ep_id) { quota_cache.erase(ep_id); }

}  // namespace tollvane
