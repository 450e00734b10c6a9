/*
 * Drives a session over a temporary Codex home through turning the local router on and off,
 * switching endpoints while it is on, and reordering its queue. Results are read back from the
 * bytes of auth.json and config.toml, from the store's routing fields and from the lines the
 * scripted host recorded. The fixture puts Codex on one endpoint with a second in reserve, then
 * marks the transcript, so that new_lines() starts at the step under test. A question without a
 * queued answer fails the test, so a workflow that passes with an empty script has asked nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "endpoints/web_addresses.h"
#include "router/route_rules.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "support/scripted_host.h"
#include "support/session_fixture.h"
#include "switching/router_card.h"
#include "switching/session.h"
#include "switching/workflows.h"
#include "util/json_util.h"
#include "util/strings.h"
#include "util/toml_read.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string QERVO_URL(QERVO_BASE_URL);
// Stored for the "qervo" endpoint. It shares no text with TWO_KEY beyond the "sk-" prefix, so a
// substring search tells which of the two reached a file.
const std::string RELAY_KEY = "sk-relay-0123456789abcdefABCDEF";
const std::string TWO_KEY = "sk-two-zyxwvutsrqponm987654321";
const std::string TWO_URL = "https://two.example/v1";
// Ends the message of a switch that rewrites Codex's files; a switch made while routed ends with a
// different text, saying no restart is needed.
const std::string RESTART = "\n\n請重新啟動 Codex App 讓設定生效。";

// The match is on the exact form, not on where the address leads: localhost, https, another path
// or a missing port all give no port. The port must lie in 1 to 65535 without a leading zero, so
// 65535 passes while 65536, 0 and 024771 do not; one trailing slash after /v1 is accepted.
TEST(RouterAddress, OnlyTheRoutersOwnAddressGivesAPort) {
    const struct {
        std::string url;
        std::optional<int> port;
    } cases[] = {
        {router_base_url(24771), 24771},
        {"http://127.0.0.1:1/v1/", 1},
        {"http://127.0.0.1:65535/v1", 65535},
        {"http://127.0.0.1:65536/v1", std::nullopt},
        {"http://127.0.0.1:0/v1", std::nullopt},
        {"http://127.0.0.1:024771/v1", std::nullopt},
        {"http://127.0.0.1/v1", std::nullopt},
        {"http://localhost:24771/v1", std::nullopt},
        {"https://127.0.0.1:24771/v1", std::nullopt},
        {"http://127.0.0.1:24771/v2", std::nullopt},
        {"http://127.0.0.1:24771/v1/responses", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(router_port_in(c.url), c.port);
    }
    // The header Codex is told to send is the one the router checks.
    EXPECT_EQ(to_lower_ascii(ROUTER_TOKEN_HEADER), router::TOKEN_HEADER);
}

// Has no `session` member, so the fixture's start() skips handing it the session.
class QuietView : public SessionView {
public:
    void show_home(const fs::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
};

class RoutingTest : public SessionFixture<QuietView> {
protected:
    // A missing auth.json reads as "(none)", so before-and-after comparisons also work when
    // routing has removed the file.
    std::string auth_bytes() const { return bytes_of(auth_path()).value_or("(none)"); }
    // Dereferences the result without a check: config.toml must exist when this is called.
    std::string config_text() const { return *bytes_of(config_path()); }
    ordered_json config() const { return parse_toml(config_text()); }
    const CodexState& state() const { return *session->state_obj; }

    // Codex on Qervo through an ordinary switch, its key in auth.json and in the exposure policy, and a
    // second endpoint with a stored key.
    void on_qervo_with_two_endpoints() {
        // Written before start() so that the first refresh already sees it. The setting has
        // nothing to do with endpoints, which lets a later check show that rewriting the file
        // keeps the user's own lines.
        write_codex_file(home(), "config.toml", "approval_policy = \"never\"\n");
        start();
        store->set_endpoint_key("qervo", RELAY_KEY);
        add_endpoint({{"id", "two"}, {"name", "Relay Two"}, {"base_url", TWO_URL}, {"model", "m-two"}});
        store->set_endpoint_key("two", TWO_KEY);
        session->to_endpoint("qervo");
        ASSERT_THAT(config_text(), HasSubstr(RELAY_KEY));  // the exposure policy wrote it
        mark();
    }
};

TEST_F(RoutingTest, RoutingOnPointsCodexAtTheRouterAndLeavesNoKeyInItsFiles) {
    on_qervo_with_two_endpoints();

    ASSERT_TRUE(route_on(*session, 24800));

    const ordered_json cfg = config();
    EXPECT_EQ(cfg["model_provider"], "tollvane");
    const ordered_json& table = cfg["model_providers"]["tollvane"];
    EXPECT_EQ(table["base_url"], "http://127.0.0.1:24800/v1");
    EXPECT_EQ(table["wire_api"], "responses");
    EXPECT_EQ(table["requires_openai_auth"], false);
    // The token in Codex's header must equal the one in the store, so the two are compared with
    // each other rather than with a fixed text.
    const std::string token = store->router_token();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(table["http_headers"]["X-Tollvane-Token"], token);
    EXPECT_FALSE(cfg["model_providers"].contains("custom"));  // the relay's own table went with its switch
    EXPECT_EQ(cfg["approval_policy"], "never");
    EXPECT_THAT(config_text(), Not(HasSubstr(RELAY_KEY)));
    EXPECT_THAT(config_text(), Not(HasSubstr(QERVO_URL)));
    EXPECT_FALSE(fs::exists(auth_path()));
    EXPECT_THAT(backup_contents(), Contains(HasSubstr(RELAY_KEY)));  // the old auth.json, backed up

    // config.toml now names the router, yet the state still reports endpoint mode and "qervo": the
    // endpoint shown is the one forwarded to, not the local address.
    EXPECT_TRUE(state().routed);
    EXPECT_EQ(state().mode, Mode::endpoint);
    ASSERT_TRUE(state().endpoint);
    EXPECT_EQ(state().endpoint->id, "qervo");
    EXPECT_EQ(store->routed_endpoint(), "qervo");
    EXPECT_EQ(store->router_port(), 24800);
    EXPECT_THAT(host.lines(), Contains("log: 呼叫節點 → 本機路由 http://127.0.0.1:24800/v1 → " + QERVO_URL));
    EXPECT_THAT(host.lines().back(), HasSubstr("busy: off"));
    // Once more changes nothing but the backups: the same token and table.
    const std::string first = config_text();
    // Without a port the call has to keep 24800, since base_url is part of the text compared next.
    ASSERT_TRUE(route_on(*session, std::nullopt));
    EXPECT_EQ(config_text(), first);
}

TEST_F(RoutingTest, ASwitchWhileRoutedChangesOnlyTheStoreAndAsksNothingAboutARunningCodex) {
    on_qervo_with_two_endpoints();
    ASSERT_TRUE(route_on(*session, std::nullopt));
    const std::string auth_before = auth_bytes();
    const std::string config_before = config_text();
    const std::size_t backups_before = backup_contents().size();
    // Makes Codex look as if it is running. It is set after route_on, so it affects the switch
    // below and not the setup.
    ProcessProbe running;
    running.image_paths = [] { return std::vector<std::string>{"/usr/bin/codex"}; };
    session->process_probe = running;
    mark();

    session->to_endpoint("two");

    // Compares the whole list, so an extra question, warning or busy line would fail here too.
    EXPECT_EQ(new_lines(), (std::vector<std::string>{
                               "refresh", "log: 呼叫節點 → 本機路由 → " + TWO_URL,
                               "log: 本機路由改為轉送到「Relay Two」，模型 m-two / high。",
                               "info: 本機路由改為轉送到「Relay Two」，模型 m-two / high。\n\nCodex 的設定檔沒有改動，"
                               "下一個請求就會送到這個節點，不必重新啟動 Codex。"}));
    EXPECT_EQ(auth_bytes(), auth_before);
    EXPECT_EQ(config_text(), config_before);
    // An unchanged count shows that the files were not even rewritten with the same bytes, as far
    // as a backup would reveal it.
    EXPECT_EQ(backup_contents().size(), backups_before);
    EXPECT_EQ(store->routed_endpoint(), "two");
    ASSERT_TRUE(state().endpoint);
    EXPECT_EQ(state().endpoint->id, "two");
    // The Switch page's pill and rows say where requests go now.
    EXPECT_EQ(pill_text(state()), "本機路由（Relay Two）");
    EXPECT_THAT(switch_notice(true, false), HasSubstr("本機路由開啟中：切換節點不必關閉 Codex"));
    // Without the router the notice is the usual one, word for word.
    EXPECT_EQ(switch_notice(false, true), "切換前請完全關閉 Codex App（新版改名叫 ChatGPT；右下角工作列圖示按右鍵 → "
                                          "Exit），切換後重開才生效。");
    EXPECT_EQ(switch_notice(false, false),
              "切換前請完全關閉 Codex（終端機裡的 codex 與 Codex App 都要結束），切換後重開才生效。");
    const DetailLines rows = state().detail_lines();
    EXPECT_THAT(rows, Contains(std::pair<std::string, std::string>("轉送到", "Relay Two → " + TWO_URL)));
    EXPECT_THAT(rows, Contains(std::pair<std::string, std::string>("模型", "m-two")));
    // Nothing was learned from the router's files: both keys are as stored.
    EXPECT_EQ(store->endpoint_key("qervo"), RELAY_KEY);
    EXPECT_EQ(store->endpoint_key("two"), TWO_KEY);
}

TEST_F(RoutingTest, TheQueuesHeadIsTheRoutedEndpointAndANewHeadIsASwitchOnlyWhileRouted) {
    on_qervo_with_two_endpoints();
    add_endpoint({{"id", "three"}, {"name", "Relay Three"}, {"base_url", "https://three.example/v1"}});
    const std::string config_before = config_text();

    // Not routed: the queue only waits for the router; Codex's files stay as they are.
    ASSERT_TRUE(queue_add(*session, "two"));
    // Codex is on "qervo" here, but that came from an ordinary switch, so adding "two" does not
    // put "qervo" in front of it.
    EXPECT_EQ(store->router_queue(), (std::vector<std::string>{"two"}));  // nothing was routed before
    ASSERT_TRUE(queue_add(*session, "qervo"));
    EXPECT_EQ(config_text(), config_before);
    EXPECT_EQ(state().endpoint->id, "qervo");
    EXPECT_FALSE(queue_add(*session, "two"));     // already queued
    EXPECT_FALSE(queue_add(*session, "nope"));    // no such record
    EXPECT_FALSE(queue_remove(*session, "two"));  // the head stays
    EXPECT_FALSE(queue_move(*session, "two", -1));

    // Routing on makes Codex's endpoint the head; the rest keep their order.
    ASSERT_TRUE(route_on(*session, std::nullopt));
    // The queue was two, qervo; "qervo" moves to the front because Codex is on it, and "two"
    // follows.
    EXPECT_EQ(store->router_queue(), (std::vector<std::string>{"qervo", "two"}));
    ASSERT_TRUE(queue_add(*session, "three"));
    mark();
    // From qervo, two, three, one step up puts "two" at the head, so this move is also a switch of
    // the routed endpoint.
    ASSERT_TRUE(queue_move(*session, "two", -1));
    EXPECT_EQ(store->router_queue(), (std::vector<std::string>{"two", "qervo", "three"}));
    EXPECT_EQ(state().endpoint->id, "two");
    EXPECT_THAT(new_lines(), Contains("log: 本機路由改為轉送到「Relay Two」，模型 m-two / high。"));
    EXPECT_EQ(new_lines().back(), "log: 本機路由的備援佇列：Relay Two → Qervo API 節點 → Relay Three");

    // Three has no key: moving it to the head asks for one, and a cancelled question changes nothing.
    ASSERT_TRUE(queue_move(*session, "three", -1));
    // Queued only now because the move before it, from third place to second, leaves the head
    // alone and must ask nothing. The empty optional is the cancelled question.
    host.answer_secret(std::nullopt);
    EXPECT_FALSE(queue_move(*session, "three", -1));
    // Still the order left by the earlier successful move; the cancelled one must not leave a
    // half-changed queue or a different routed endpoint.
    EXPECT_EQ(store->router_queue(), (std::vector<std::string>{"two", "three", "qervo"}));
    EXPECT_EQ(store->routed_endpoint(), "two");
    ASSERT_TRUE(queue_remove(*session, "three"));

    const RouterQueueState shown = router_queue_state(*store);
    ASSERT_EQ(shown.entries.size(), 2u);
    EXPECT_EQ(shown.entries[0].title, "Relay Two");
    // The head can be neither moved up nor removed, matching the refusals of queue_move and
    // queue_remove above.
    EXPECT_FALSE(shown.entries[0].can_up);
    EXPECT_FALSE(shown.entries[0].can_remove);
    EXPECT_TRUE(shown.entries[0].can_down);
    EXPECT_TRUE(shown.entries[1].can_up);
    EXPECT_FALSE(shown.entries[1].can_down);
    EXPECT_TRUE(shown.entries[1].can_remove);
    // "three" left the queue but its record stays in the store, so it is offered for adding again.
    EXPECT_EQ(shown.addable, (std::vector<std::pair<std::string, std::string>>{{"three", "Relay Three"}}));
    EXPECT_EQ(shown.hint,
              "第一個是路由轉送的節點。它連不上、60 秒內沒有回應、回 408／429／5xx、Key 被拒，或串流一開始就是錯誤時，"
              "同一個要求改送下一個；連續失敗 3 次的節點暫停 30 秒後再試一次。");
}

TEST_F(RoutingTest, RoutingOffIsAnOrdinarySwitchToTheRoutedEndpoint) {
    on_qervo_with_two_endpoints();
    ASSERT_TRUE(route_on(*session, std::nullopt));
    // Changes the store alone, leaving Codex's files on the router, so route_off has to take its
    // target from the store and not from config.toml.
    session->to_endpoint("two");
    mark();

    ASSERT_TRUE(route_off(*session));

    const ordered_json cfg = config();
    EXPECT_EQ(cfg["model_provider"], "custom");
    EXPECT_EQ(cfg["model_providers"]["custom"]["base_url"], TWO_URL);
    EXPECT_FALSE(cfg["model_providers"].contains("tollvane"));
    EXPECT_EQ(parse_json(auth_bytes())["OPENAI_API_KEY"], TWO_KEY);
    EXPECT_FALSE(state().routed);
    ASSERT_TRUE(state().endpoint);
    EXPECT_EQ(state().endpoint->id, "two");
    // Looks at the line before the last one. The size check keeps the unsigned subtraction from
    // wrapping on a short transcript and makes the comparison fail with an empty text instead.
    EXPECT_EQ(host.lines().size() > 2 ? host.lines()[host.lines().size() - 2] : "",
              "info: 已切換到「Relay Two」，模型 m-two / high。" + RESTART);

    mark();
    EXPECT_FALSE(route_off(*session));  // not routed: said, nothing written
    EXPECT_EQ(new_lines(), (std::vector<std::string>{"info: 本機路由沒有開啟，Codex 的設定沒有改動。"}));
}

TEST_F(RoutingTest, AChatGptLoginTakesCodexOffTheRouter) {
    on_qervo_with_two_endpoints();
    // The login has to be in the store beforehand, as no answer is queued for choosing an account
    // or anything else.
    store->save_account("amy@example.com", chatgpt_auth("amy@example.com", "plus"), "plus");
    ASSERT_TRUE(route_on(*session, std::nullopt));

    session->to_chatgpt();

    const ordered_json cfg = config();
    EXPECT_FALSE(cfg.contains("model_provider"));
    EXPECT_FALSE(cfg.contains("model_providers"));
    EXPECT_EQ(state().mode, Mode::chatgpt);
    EXPECT_FALSE(state().routed);
}

TEST_F(RoutingTest, RoutingNeedsAnEndpointToForwardTo) {
    // Calls start() directly instead of the two-endpoint setup, so Codex is on a ChatGPT login and
    // there is no current endpoint for the router to take over.
    write_chatgpt_login(home(), "amy@example.com", "plus");
    start();
    const std::string auth_before = auth_bytes();

    EXPECT_FALSE(route_on(*session, std::nullopt));

    EXPECT_EQ(new_lines(), (std::vector<std::string>{
                               "error: 本機路由要知道轉送到哪個節點：請先切換到一個節點，再開啟本機路由。"}));
    EXPECT_EQ(auth_bytes(), auth_before);
    // This test never wrote a config.toml, so its absence shows that the refusal came before any
    // write.
    EXPECT_FALSE(fs::exists(config_path()));
}

}  // namespace
}  // namespace tollvane::test
