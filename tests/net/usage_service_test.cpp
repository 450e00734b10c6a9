/*
 * Drives UsageService through its two kinds of request, those of the usage page and those for the
 * quota badge of each endpoint, without a network. The two starter callbacks only record what
 * would be sent; the test then hands in replies through fetch_usage_done and quota_done in the
 * order it wants to try. Store and Session supply endpoints and keys, a settable clock ages the
 * cached results, and the recording view and the host's log show what came out. Cached results are
 * tied to the fingerprint of the key they were fetched with, and many of the checks turn on that.
 */
#include "net/usage_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "support/codex_fixtures.h"
#include "support/fake_env.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace tollvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Session cannot be built without a view, but nothing it would draw is looked at here.
class NoView : public SessionView {
public:
    void show_home(const std::filesystem::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
};

const char* level_word(QuotaLevel level) {
    switch (level) {
        case QuotaLevel::ample:
            return "ample";
        case QuotaLevel::low:
            return "low";
        case QuotaLevel::critical:
            return "critical";
    }
    // Reached only for a value outside the three enumerators. Without a default label, compilers
    // can warn when a new enumerator is not handled above.
    return "?";
}

class RecordingUsageView : public UsageView {
public:
    std::vector<std::string> shown;  // messages, or "report:" and the rows, then "bar:" with percent and level
    int redraws = 0;
    void show_usage_message(const std::string& text) override { shown.push_back(text); }
    // Flattens a report into one line, so that a test can match just its start or its end. A
    // report without a bar gets no "bar:" part, which makes a missing bar visible too.
    void show_usage_report(const std::vector<UsageRow>& rows, const std::optional<UsageBarValue>& bar) override {
        std::string line = "report:";
        for (const auto& [label, value] : rows) line += " " + label + "=" + value;
        if (bar) {
            char percent[32];
            // One decimal keeps floating-point noise out of the comparison: 0.04 of 1 prints as
            // 4.0.
            std::snprintf(percent, sizeof percent, "%.1f", bar->percent);
            line += " bar:" + std::string(percent) + " " + level_word(bar->level);
        }
        shown.push_back(line);
    }
    void redraw_badges() override { ++redraws; }
};

// Keeps the whole UsageRequest, because fetch_usage_done must be given the request that its reply
// belongs to.
struct StartedUsage {
    std::string url, key;
    UsageRequest request;
};
struct StartedQuota {
    std::string id, key;
};

const std::string KEY_A = "sk-alpha-0123456789abcdef";
const std::string KEY_B = "sk-beta-0123456789abcdef";
// Remaining 0.04 of quota 1 is 4 percent, which lies in the critical band.
const std::string QERVO_REPORT = R"({"success":true,"data":{"quota":1,"remaining":0.04,"used":0.96,"name":"lab"}})";

class UsageServiceTest : public TempDirTest {
protected:
    UsageServiceTest()
        : store(dir / "profiles.json", "pc|me"),
          session(store, host, view, env),
          usage(
              session, usage_view,
              [this](const std::string& url, const std::string& key, const UsageRequest& r) {
                  usage_started.push_back({url, key, r});
              },
              [this](const Endpoint& record, const std::string& key) {
                  quota_started.push_back({record.id, key});
              },
              [this] { return clock; }) {
        EndpointList list;
        // This endpoint stands first but has no usage_path. It shows that such endpoints are
        // passed over, both for badges and when the page has to choose an endpoint by itself.
        list.push_back(
            Endpoint::from_json({{"id", "plain"}, {"name", "No usage"}, {"base_url", "https://a.example/v1"}}));
        list.push_back(Endpoint::from_json({{"id", "alpha"},
                                            {"name", "Alpha"},
                                            {"base_url", "https://alpha.example/v1"},
                                            {"usage_path", "/me/usage"}}));
        list.push_back(Endpoint::from_json(
            {{"id", "beta"}, {"name", ""}, {"base_url", "https://beta.example/api/"}, {"usage_path", "quota"}}));
        store.save_endpoints(list);
        store.set_endpoint_key("alpha", KEY_A);
        store.set_endpoint_key("beta", KEY_B);
    }

    // Codex in endpoint mode on alpha with `key`.
    void codex_on_alpha(const std::string& key) {
        // Writes Codex's own files and then loads the state from them, so the key Codex uses can
        // differ from the one stored for alpha. The callers depend on endpoint mode: in it the
        // page asks with Codex's key, otherwise with the stored one.
        const auto home = dir / "codex";
        write_api_key(home, key);
        write_codex_file(home, "config.toml", provider_config("alpha", "https://alpha.example/v1", "m", "high"));
        session.state_obj.emplace(home, store.endpoint_list());
        ASSERT_EQ(session.state_obj->mode, Mode::endpoint);
    }
    QuotaBadge quota_of(std::string_view id) const {
        // An id the store does not know becomes a null pointer, for which quota_for gives an empty
        // badge. The pointer refers to this local copy and is good for the one call only.
        const std::optional<Endpoint> record = store.endpoint(id);
        return usage.quota_for(record ? &*record : nullptr);
    }

    // Members are built in this order: env, store, host and view must exist before session, and
    // session and usage_view before usage.
    FakeEnv env;
    Store store;
    ScriptedHost host;
    NoView view;
    Session session;
    RecordingUsageView usage_view;
    std::vector<StartedUsage> usage_started;
    std::vector<StartedQuota> quota_started;
    // The service reads this through its callback, so a test ages cached results by raising the
    // number instead of waiting.
    double clock = 1000;
    UsageService usage;
};

TEST_F(UsageServiceTest, BadgesAreFetchedOncePerEndpointAndCachedForTheirKey) {
    usage.refresh_quotas();
    // Two of the three endpoints have a usage address, and they are asked in list order.
    ASSERT_EQ(quota_started.size(), 2u);
    EXPECT_EQ(quota_started[0].id, "alpha");
    EXPECT_EQ(quota_started[0].key, KEY_A);
    EXPECT_EQ(quota_started[1].id, "beta");
    // Running: a second refresh, even a forced one, starts nothing for them.
    usage.refresh_quotas(true);
    EXPECT_EQ(quota_started.size(), 2u);

    usage.quota_done("alpha", 62.5, QuotaStatus::ok, Store::key_fingerprint(KEY_A));
    // A failure is cached like a success, only without a percentage. It also redraws the badges
    // and ends the running request.
    usage.quota_done("beta", std::nullopt, QuotaStatus::bad_key, Store::key_fingerprint(KEY_B));
    EXPECT_EQ(usage_view.redraws, 2);
    const Endpoint alpha = *store.endpoint("alpha");
    EXPECT_EQ(usage.quota_for(&alpha).percent, 62.5);
    EXPECT_EQ(usage.quota_for(&alpha).status, QuotaStatus::ok);
    EXPECT_EQ(quota_of("beta").status, QuotaStatus::bad_key);
    EXPECT_EQ(quota_of("plain").status, std::nullopt);
    EXPECT_EQ(usage.quota_for(nullptr).status, std::nullopt);

    // Fresh results are not fetched again until they age or the refresh is forced.
    clock += QUOTA_TTL - 1;
    usage.refresh_quotas();
    // One unit short of QUOTA_TTL both results still count as fresh, beta's bad_key just as much
    // as alpha's 62.5.
    EXPECT_EQ(quota_started.size(), 2u);
    clock += 1;
    // The age is now exactly QUOTA_TTL, which already counts as old. beta is just as old, but it
    // is named here as the endpoint to skip, so only alpha is asked.
    usage.refresh_quotas(false, "beta");
    ASSERT_EQ(quota_started.size(), 3u);
    EXPECT_EQ(quota_started[2].id, "alpha");

    // A changed key hides the old result and fetches again whatever its age.
    store.set_endpoint_key("beta", "sk-beta-new-0123456789");
    EXPECT_EQ(quota_of("beta").status, std::nullopt);
    usage.refresh_quotas();
    // alpha's last request has not been answered yet, so the one new request is beta's.
    ASSERT_EQ(quota_started.size(), 4u);
    EXPECT_EQ(quota_started[3].key, "sk-beta-new-0123456789");

    // No key stored: no request.
    store.set_endpoint_key("alpha", "");
    // Ends alpha's running request first. Otherwise the forced refresh would pass alpha over for
    // being in flight, and the check would say nothing about the missing key. beta is still
    // running and adds no request either.
    usage.quota_done("alpha", 1.0, QuotaStatus::ok, Store::key_fingerprint(KEY_A));
    usage.refresh_quotas(true);
    EXPECT_EQ(quota_started.size(), 4u);
}

TEST_F(UsageServiceTest, QuotaStatusComesFromTheFirstLineOfTheError) {
    // An empty error means the request succeeded.
    EXPECT_EQ(quota_status(""), QuotaStatus::ok);
    EXPECT_EQ(quota_status("HTTP 401 Unauthorized。API Key 遺失"), QuotaStatus::bad_key);
    // The 401 stands on the second line and is not looked at, so this is an ordinary error and not
    // a rejected key.
    EXPECT_EQ(quota_status("HTTP 500 Internal Server Error。\ncode 401"), QuotaStatus::error);
    EXPECT_EQ(quota_reply({ordered_json::parse(QERVO_REPORT), ""}).percent, 4.0);
    EXPECT_EQ(quota_reply({std::nullopt, "連線失敗：x"}).status, QuotaStatus::error);
}

TEST_F(UsageServiceTest, UsagePageUsesCodexsKeyAndOnlyTheNewestReply) {
    codex_on_alpha("sk-codex-0123456789abcdef");
    usage.fetch_usage();
    usage.fetch_usage();
    // Unlike badge requests, page requests do not hold each other back: both are started, and the
    // higher seq decides whose reply counts.
    ASSERT_EQ(usage_started.size(), 2u);
    EXPECT_EQ(usage_started[0].url, "https://alpha.example/v1/me/usage");
    EXPECT_EQ(usage_started[1].key, "sk-codex-0123456789abcdef");
    EXPECT_EQ(usage_started[1].request.seq, 2);
    EXPECT_EQ(usage_started[1].request.name, "Alpha");
    EXPECT_EQ(usage_started[1].request.key_fp, Store::key_fingerprint("sk-codex-0123456789abcdef"));
    // The page's endpoint is skipped by the forced badge refresh; the other one is fetched.
    ASSERT_EQ(quota_started.size(), 1u);
    EXPECT_EQ(quota_started[0].id, "beta");

    // The second reply arrives first; the first one, late, is dropped entirely.
    usage.fetch_usage_done(ordered_json::parse(QERVO_REPORT), "", usage_started[1].request);
    const auto shown = usage_view.shown.size();
    const std::string raw = usage.usage_raw;
    usage.fetch_usage_done(ordered_json::parse(R"({"remaining":1,"quota":2})"), "", usage_started[0].request);
    // The late reply is valid and would render differently, so an unchanged page, raw text and log
    // show that its seq alone ruled it out.
    EXPECT_EQ(usage_view.shown.size(), shown);
    EXPECT_EQ(usage.usage_raw, raw);
    EXPECT_THAT(host.log_lines(), ElementsAre("用量查詢完成。"));

    EXPECT_THAT(usage_view.shown,
                ElementsAre("查詢「Alpha」的用量中…", "查詢「Alpha」的用量中…", ::testing::StartsWith("report:")));
    EXPECT_THAT(usage_view.shown.back(), ::testing::EndsWith(" bar:4.0 critical"));
    EXPECT_EQ(usage.usage_raw, ordered_json::parse(QERVO_REPORT).dump(2));
    // Cached with Codex's key, which is not the stored one: no badge until a badge request replaces it.
    EXPECT_EQ(usage.quota_cache.at("alpha").percent, 4.0);
    EXPECT_EQ(quota_of("alpha").status, std::nullopt);
    // alpha was asked only by the page here, and a page request leaves no mark among the running
    // badge requests.
    EXPECT_EQ(usage.quota_inflight.count("alpha"), 0u);
}

TEST_F(UsageServiceTest, UsagePageMessages) {
    // Not in endpoint mode: the first stored endpoint with a usage address.
    usage.fetch_usage();
    // Codex's state is not loaded in this test. plain stands ahead of alpha in the list but has no
    // usage address.
    ASSERT_EQ(usage_started.size(), 1u);
    EXPECT_EQ(usage_started[0].key, KEY_A);
    EXPECT_EQ(usage_started[0].url, "https://alpha.example/v1/me/usage");

    usage.fetch_usage_done(std::nullopt, "HTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。",
                           usage_started[0].request);
    EXPECT_EQ(usage_view.shown.back(),
              "查詢失敗：\nHTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。\n\n"
              "「Alpha」目前記住的 Key 被伺服器拒絕了。\n到「帳號與節點」分頁按「編輯」→ API Key 的「設定…」換一把，\n"
              "或按「刪除」再重新新增。");
    // The page asked with the stored key this time, so the fingerprints match and its 401 shows on
    // the badge as well.
    EXPECT_EQ(quota_of("alpha").status, QuotaStatus::bad_key);

    usage.fetch_usage();
    usage.fetch_usage_done(std::nullopt, "連線失敗：Connection refused\n（請確認網路，校外可能需要連 VPN）",
                           usage_started[1].request);
    // Only the rejected key adds advice below the error. The second line of this one reaches the
    // page but not the log, as the lines compared further down show.
    EXPECT_EQ(usage_view.shown.back(), "查詢失敗：\n連線失敗：Connection refused\n（請確認網路，校外可能需要連 VPN）");

    // An array goes through the generic reading under "result"; nothing recognisable gives the message.
    usage.fetch_usage();
    usage.fetch_usage_done(ordered_json::parse(R"([{"balance":5}])"), "", usage_started[2].request);
    EXPECT_THAT(usage_view.shown.back(), ::testing::StartsWith("report: "));
    usage.fetch_usage();
    usage.fetch_usage_done(ordered_json::object(), "", usage_started[3].request);
    // An empty object gives no rows, so the page shows a message instead of an empty report. The
    // raw text is kept all the same.
    EXPECT_EQ(usage_view.shown.back(), "伺服器沒有回傳可辨識的欄位。");
    EXPECT_EQ(usage.usage_raw, "{}");
    // Four replies leave three lines: of the last two, only one is logged as completed.
    EXPECT_THAT(host.log_lines(),
                ElementsAre("用量查詢失敗：HTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。",
                            "用量查詢失敗：連線失敗：Connection refused", "用量查詢完成。"));

    // No key, then no endpoint at all.
    store.set_endpoint_key("alpha", "");
    usage.fetch_usage();
    EXPECT_EQ(usage_view.shown.back(),
              "「Alpha」還沒有 API "
              "Key，無法查詢用量。\n到「帳號與節點」分頁按「編輯」輸入，或直接按「切換」分頁的節點按鈕。");
    store.save_endpoints({});
    usage.fetch_usage();
    EXPECT_EQ(usage_view.shown.back(),
              "目前沒有支援用量查詢的節點。\n到「帳號與節點」分頁編輯節點，把「用量查詢」填成例如 /me/usage。");
    // Still the four requests from above: neither the missing key nor the empty list got as far as
    // the starter.
    EXPECT_EQ(usage_started.size(), 4u);
}

TEST_F(UsageServiceTest, ThePagesReplyDoesNotEndARunningBadgeRequest) {
    codex_on_alpha(KEY_A);
    usage.refresh_quotas();  // what a refresh does first: alpha's badge request runs
    usage.fetch_usage();     // and at its end the page asks alpha too
    usage.fetch_usage_done(ordered_json::parse(QERVO_REPORT), "", usage_started[0].request);
    // The page's reply carries the same endpoint and key as the running badge request but must not
    // clear its mark. If it did, the forced refresh below would ask alpha a second time.
    EXPECT_EQ(usage.quota_inflight.count("alpha"), 1u);
    usage.refresh_quotas(true);
    EXPECT_EQ(std::count_if(quota_started.begin(), quota_started.end(), [](auto& q) { return q.id == "alpha"; }), 1);
    // KEY_A is both Codex's key and the stored one, so the page's 4 percent shows on the badge
    // before the badge's own reply arrives.
    EXPECT_EQ(quota_of("alpha").percent, 4.0);
}

}  // namespace
}  // namespace tollvane::test
