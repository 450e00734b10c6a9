// The "本機路由" card's texts and buttons for each combination of Codex's state, the store and the
// router process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/platform.h"
#include "store/store.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"
#include "switching/session.h"
#include "switching/router_card.h"

namespace tollvane::test {
namespace {

// The card is a function of a CodexState, a store and two flags, so the card tests set the state's
// fields by hand and need neither Codex files nor a running router. Each test gets its own store
// in a temporary folder.
class RouterCardTest : public TempDirTest {
protected:
    RouterCardTest() : store(dir / "profiles.json", "pc|me"), state(dir / ".codex", store.endpoint_list()) {}

    // Codex connected straight to a stored endpoint. `routed` is left as it was, so call this on a
    // state that was not routed before.
    void on_endpoint(const std::string& id) {
        state.mode = Mode::endpoint;
        state.endpoint = store.endpoint(id);
    }
    // Codex pointed at the router. An id of nullopt gives the case where routing is on but no
    // forwarding endpoint is known.
    void routed_to(const std::optional<std::string>& id, int port = 24771) {
        state.mode = Mode::endpoint;
        state.routed = true;
        state.routed_port = port;
        state.endpoint = id ? store.endpoint(*id) : std::nullopt;
    }

    // Must stay declared before `state`, whose initializer calls store.endpoint_list(); members
    // are built in declaration order.
    Store store;
    CodexState state;
};

TEST_F(RouterCardTest, RoutedCardNamesTheAddressAndTheEndpointAndOffersStartOnlyWithoutARouter) {
    routed_to("qervo", 24800);
    // The first two fields are inputs, the rest expected output. `start_enabled` is not a copy of
    // `can_start`: in the first row the router could be started but already runs, so the button is
    // hidden and disabled.
    const struct {
        bool running;
        bool can_start;
        std::string runner;
        Tone runner_tone;
        bool show_start;
        bool start_enabled;
    } cases[] = {
        {true, true, "路由執行中，關掉這個視窗也會繼續執行。", Tone::ok, false, false},
        {true, false, "路由執行中，關掉這個視窗也會繼續執行。", Tone::ok, false, false},
        {false, true, "路由沒有在執行：Codex 的請求現在沒人接收，請按「啟動路由」。", Tone::warn, true, true},
        {false, false,
         "路由沒有在執行：Codex 的請求現在沒人接收。這裡無法啟動路由，請在命令列執行 tollvane route（保持開著）。",
         Tone::warn, true, false},
    };
    for (const auto& c : cases) {
        // The first two rows share their runner text, so the trace adds `can_start` to tell them
        // apart.
        SCOPED_TRACE(c.runner + (c.can_start ? " / can start" : " / cannot start"));
        const RouterCardState card = router_card(&state, store, c.running, c.can_start);
        // Port 24800 differs from the helper's default 24771, which shows that the address is
        // built from the state's `routed_port`.
        EXPECT_EQ(card.status, "已開啟：Codex 連到 http://127.0.0.1:24800/v1，轉送到「Qervo API 節點」。");
        EXPECT_EQ(card.status_tone, Tone::ok);
        EXPECT_EQ(card.runner, c.runner);
        EXPECT_EQ(card.runner_tone, c.runner_tone);
        EXPECT_FALSE(card.can_turn_on);
        EXPECT_TRUE(card.can_turn_off);
        EXPECT_EQ(card.show_start, c.show_start);
        EXPECT_EQ(card.can_start, c.start_enabled);
    }
}

TEST_F(RouterCardTest, RoutedWithoutARecordedEndpointSaysWhatToDo) {
    routed_to(std::nullopt);
    const RouterCardState card = router_card(&state, store, true, true);
    EXPECT_EQ(card.status, "已開啟：Codex 連到 http://127.0.0.1:24771/v1，但設定檔沒有記下要轉送到哪個節點：請在首頁切換到一個節點。");
    EXPECT_EQ(card.status_tone, Tone::warn);
    // Switching routing off stays possible even though nothing is known to forward to.
    EXPECT_TRUE(card.can_turn_off);
}

// Turning routing on needs an endpoint to forward to: the one Codex uses, else the one routed last.
TEST_F(RouterCardTest, NotRoutedCardNamesWhereRoutingWouldForward) {
    const std::string off = "未開啟：Codex 直接連節點或 OpenAI。";
    const std::string later = "，之後切換節點不必重新啟動 Codex。";

    RouterCardState card = router_card(&state, store, false, true);  // no login, nothing routed before
    EXPECT_EQ(card.status, off + "\n要先切換到一個節點，才能開啟本機路由。");
    EXPECT_FALSE(card.can_turn_on);

    store.set_routed_endpoint("qervo");
    card = router_card(&state, store, false, true);
    EXPECT_EQ(card.status, off + "\n開啟後由路由轉送到「Qervo API 節點」" + later);
    EXPECT_TRUE(card.can_turn_on);

    store.set_routed_endpoint("gone");  // a record deleted since
    // A remembered id is not enough: it must still match an endpoint in the store, or the button
    // stays off.
    EXPECT_FALSE(router_card(&state, store, false, true).can_turn_on);

    // The store still remembers "gone" here, so the name in the sentence below can only come from
    // the endpoint Codex uses.
    on_endpoint("qervo");
    card = router_card(&state, store, true, true);
    EXPECT_EQ(card.status, off + "\n開啟後由路由轉送到「Qervo API 節點」" + later);
    EXPECT_EQ(card.status_tone, Tone::muted);
    EXPECT_TRUE(card.can_turn_on);
    EXPECT_FALSE(card.can_turn_off);
    EXPECT_FALSE(card.show_start);  // nothing to start for while Codex goes elsewhere
    EXPECT_EQ(card.runner, "路由執行中，關掉這個視窗也會繼續執行。");
    // The same runner text has tone ok on a routed card; here it is muted because Codex does not
    // depend on the router.
    EXPECT_EQ(card.runner_tone, Tone::muted);
    EXPECT_EQ(router_card(&state, store, false, true).runner, "路由沒有在執行。");
}

TEST_F(RouterCardTest, BeforeCodexIsReadNothingCanBeTurnedOnOrOff) {
    // A null state is allowed input. The router is stopped and could be started, yet the start
    // button stays hidden.
    const RouterCardState card = router_card(nullptr, store, false, true);
    EXPECT_EQ(card.status, "還沒讀到 Codex 的設定。");
    EXPECT_FALSE(card.can_turn_on);
    EXPECT_FALSE(card.can_turn_off);
    EXPECT_FALSE(card.show_start);
}

// A Session needs a view, but the test below looks at the host's lines alone, so the required
// hooks do nothing.
class QuietView : public SessionView {
public:
    void show_home(const std::filesystem::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
};

TEST_F(RouterCardTest, StartingTheRouterLogsItsProcessOrSaysWhyNot) {
    ScriptedHost host;
    QuietView view;
    Session session(store, host, view);

    // An empty path means there is no program to start and gives the command-line advice; a path
    // that cannot be started gives an error naming it.
    EXPECT_FALSE(start_router(session, {}));
    EXPECT_FALSE(start_router(session, dir / "no-such-program"));
    // ASSERT, because the next lines index into the list.
    ASSERT_EQ(host.lines().size(), 2u);
    EXPECT_EQ(host.lines()[0], "error: 這裡無法啟動路由，請在命令列執行 tollvane route（保持開著）。");
    EXPECT_THAT(host.lines()[1], ::testing::StartsWith("error: 無法啟動本機路由："));
    EXPECT_THAT(host.lines()[1], ::testing::HasSubstr("no-such-program"));

    if (!platform::is_windows()) {
        ASSERT_TRUE(start_router(session, "/bin/true"));  // takes any arguments and ends
        // The process number differs from run to run, hence a pattern; MatchesRegex has to match
        // the whole line.
        EXPECT_THAT(host.lines().back(), ::testing::MatchesRegex(
                                             "log: 已在背景啟動本機路由（程序編號 [0-9]+），關掉這個視窗也會繼續執行。"));
    }
}

}  // namespace
}  // namespace tollvane::test
