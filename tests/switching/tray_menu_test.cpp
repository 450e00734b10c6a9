/*
 * Checks the tray menu as text: tray_menu turns the store, the last read Codex state and two flags
 * into items, and shown flattens an item to one string so that a whole menu can be compared in
 * order. The fixture fills the store through a real session, so run_tray_pick acts on the same
 * state, Codex files and transcript as the other switches. Setup ends with mark, after which
 * new_lines holds just what the step under test reported. The router's line and the rule for
 * hiding on close are checked as tables of inputs and results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/session_fixture.h"
#include "switching/session.h"
#include "switching/tray_menu.h"
#include "switching/workflows.h"
#include "util/json_util.h"

namespace tollvane::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The three keys differ so that the key found in auth.json after a pick tells which store entry it
// came from.
const std::string RELAY_KEY = "sk-relay-0123456789abcdefABCDEF";
const std::string TWO_KEY = "sk-two-zyxwvutsrqponm987654321";
const std::string OPENAI_KEY = "sk-proj-openai0123456789abcdef";

// These tests read the menu, the state and the transcript, so the window hooks of the session have
// nothing to do.
class QuietView : public SessionView {
public:
    void show_home(const std::filesystem::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
};

// One line of the menu as the user sees it: "---" for a separator above, "[x]"/"[ ]" for a target,
// "(off)" when it cannot be picked, and what a pick does after "⇒".
std::string shown(const TrayItem& item) {
    // A separator is a property of the item below it, so it becomes a prefix and the list keeps
    // one string per item.
    std::string line = item.separator_before ? "--- " : "";
    // An item that cannot be checked gets no brackets at all, which keeps it apart from an
    // unticked target.
    if (item.checkable) line += item.checked ? "[x] " : "[ ] ";
    line += item.text;
    if (!item.enabled) line += " (off)";
    // The target is printed for endpoint and chatgpt picks alone; a target left in another kind of
    // item would not show up in a comparison.
    switch (item.action) {
        case TrayAction::endpoint:
            line += " ⇒ endpoint " + item.target;
            break;
        case TrayAction::chatgpt:
            line += " ⇒ chatgpt " + item.target;
            break;
        case TrayAction::openai:
            line += " ⇒ openai";
            break;
        case TrayAction::open_window:
            line += " ⇒ window";
            break;
        case TrayAction::quit:
            line += " ⇒ quit";
            break;
        case TrayAction::none:
            break;
    }
    return line;
}

// Menu order is kept, so ElementsAre on the result also pins the grouping and the place of the
// separators.
std::vector<std::string> shown(const TrayMenu& menu) {
    std::vector<std::string> out;
    for (const TrayItem& item : menu.items) out.push_back(shown(item));
    return out;
}

class TrayMenuTest : public SessionFixture<QuietView> {
protected:
    // Codex signed in as bob; two accounts saved, two endpoints and the OpenAI key stored.
    void with_everything_stored() {
        // The login has to be on disk before start, whose first refresh reads Codex's files.
        write_chatgpt_login(home(), "bob@example.com", "pro");
        start();
        // The menus below list bob before amy with a state and without one, so the order does not
        // come from who is signed in.
        store->save_account("amy@example.com", chatgpt_auth("amy@example.com", "plus"), "plus");
        store->save_account("bob@example.com", chatgpt_auth("bob@example.com", "pro"), "pro");
        store->set_endpoint_key("qervo", RELAY_KEY);
        add_endpoint(
            {{"id", "two"}, {"name", "Relay Two"}, {"base_url", "https://two.example/v1"}, {"model", "m-two"}});
        store->set_endpoint_key("two", TWO_KEY);
        store->set_key("openai", OPENAI_KEY);
        // Codex's files are read again now that the store is filled; mark then drops the setup's
        // lines from new_lines.
        session->refresh();
        mark();
    }
    // Needs a session that has a state, because state_obj is dereferenced here. tray_menu itself
    // accepts a null state, and the test without a home calls it directly for that reason.
    TrayMenu menu(bool router_running = false, bool busy = false) const {
        return tray_menu(*store, &*session->state_obj, router_running, busy);
    }
    // This refers to the session's current state and is no snapshot; copy it, as the router test
    // does, to keep or alter one.
    const CodexState& state() const { return *session->state_obj; }
};

TEST_F(TrayMenuTest, ListsEveryTargetWithACheckOnTheOneCodexUses) {
    with_everything_stored();
    EXPECT_THAT(shown(menu()), ElementsAre("本機路由：未開啟 (off)",                   //
                                           "--- [ ] Qervo API 節點 ⇒ endpoint qervo",  //
                                           "[ ] Relay Two ⇒ endpoint two",             //
                                           "--- [x] ChatGPT：bob@example.com ⇒ chatgpt bob@example.com",
                                           "[ ] ChatGPT：amy@example.com ⇒ chatgpt amy@example.com",
                                           "[ ] OpenAI 官方 API ⇒ openai",  //
                                           "--- 開啟視窗 ⇒ window",         //
                                           "結束 ⇒ quit"));
    EXPECT_EQ(menu().tooltip, "Tollvane · ChatGPT 登入帳號");

    ASSERT_TRUE(to_endpoint(*session, "two"));
    EXPECT_THAT(shown(menu()), Contains("[x] Relay Two ⇒ endpoint two"));
    EXPECT_THAT(shown(menu()), Contains("--- [ ] ChatGPT：bob@example.com ⇒ chatgpt bob@example.com"));
    EXPECT_EQ(menu().tooltip, "Tollvane · API Key（Relay Two）");

    // Through the router the check follows the routed endpoint, and the first line says where it goes.
    ASSERT_TRUE(route_on(*session, 24810));
    ASSERT_TRUE(to_endpoint(*session, "qervo"));
    // Whether the router runs is an argument and not part of the state. With false, this same
    // routed state would give the line saying that nobody receives Codex's requests.
    const std::vector<std::string> routed = shown(menu(true));
    EXPECT_EQ(routed.front(), "本機路由：轉送到「Qervo API 節點」 (off)");
    EXPECT_THAT(routed, Contains("--- [x] Qervo API 節點 ⇒ endpoint qervo"));
    EXPECT_THAT(routed, Contains("[ ] Relay Two ⇒ endpoint two"));
}

TEST_F(TrayMenuTest, NothingToSwitchWhileBusyOrWithoutAHomeButTheWindowOpensAlways) {
    with_everything_stored();
    // Busy turns off the targets and quit, while the check stays on bob and the window can still
    // be opened.
    EXPECT_THAT(shown(menu(false, true)),
                ElementsAre("本機路由：未開啟 (off)",                         //
                            "--- [ ] Qervo API 節點 (off) ⇒ endpoint qervo",  //
                            "[ ] Relay Two (off) ⇒ endpoint two",             //
                            "--- [x] ChatGPT：bob@example.com (off) ⇒ chatgpt bob@example.com",
                            "[ ] ChatGPT：amy@example.com (off) ⇒ chatgpt amy@example.com",
                            "[ ] OpenAI 官方 API (off) ⇒ openai",  //
                            "--- 開啟視窗 ⇒ window",               //
                            "結束 (off) ⇒ quit"));

    // Without a state nothing is checked and the targets are off, but quit stays on because busy
    // is false. The tooltip shrinks to the bare program name.
    const TrayMenu homeless = tray_menu(*store, nullptr, false, false);
    EXPECT_THAT(shown(homeless), ElementsAre("本機路由：沒有在執行 (off)",                     //
                                             "--- [ ] Qervo API 節點 (off) ⇒ endpoint qervo",  //
                                             "[ ] Relay Two (off) ⇒ endpoint two",             //
                                             "--- [ ] ChatGPT：bob@example.com (off) ⇒ chatgpt bob@example.com",
                                             "[ ] ChatGPT：amy@example.com (off) ⇒ chatgpt amy@example.com",
                                             "[ ] OpenAI 官方 API (off) ⇒ openai",  //
                                             "--- 開啟視窗 ⇒ window",               //
                                             "結束 ⇒ quit"));
    EXPECT_EQ(homeless.tooltip, "Tollvane");
}

TEST_F(TrayMenuTest, WithoutAccountsOrOpenAIKeyOnlyTheEndpointsAreOffered) {
    start();  // Codex signed out: nothing to learn
    // The qervo endpoint is offered although this test neither added it nor stored a key for it.
    // The accounts and OpenAI group is empty and leaves no separator behind.
    EXPECT_THAT(shown(menu()), ElementsAre("本機路由：未開啟 (off)",                   //
                                           "--- [ ] Qervo API 節點 ⇒ endpoint qervo",  //
                                           "--- 開啟視窗 ⇒ window",                    //
                                           "結束 ⇒ quit"));
}

TEST_F(TrayMenuTest, TheRoutersLineSaysWhereRequestsGo) {
    with_everything_stored();
    // Both are copies of the signed-in state; setting routed and endpoint by hand gives
    // combinations that no switch has to produce first.
    CodexState direct = state();
    CodexState routed = state();
    routed.routed = true;
    routed.endpoint = store->endpoint("two");
    CodexState routed_nowhere = routed;
    // Without a running router the missing endpoint makes no difference: both routed states then
    // give the same line.
    routed_nowhere.endpoint.reset();
    const struct {
        // Points at the locals above; null stands for having no state.
        const CodexState* state;
        bool running;
        std::string line;
    } cases[] = {
        {nullptr, false, "本機路由：沒有在執行"},
        {nullptr, true, "本機路由：執行中"},
        {&direct, false, "本機路由：未開啟"},
        {&direct, true, "本機路由：執行中（Codex 沒有經過路由）"},
        {&routed, true, "本機路由：轉送到「Relay Two」"},
        {&routed, false, "本機路由：沒有在執行，Codex 的請求沒人接收"},
        {&routed_nowhere, true, "本機路由：執行中，還沒選定節點"},
        {&routed_nowhere, false, "本機路由：沒有在執行，Codex 的請求沒人接收"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(tray_router_line(c.state, c.running), c.line);
    }
}

TEST_F(TrayMenuTest, APickWhileRoutedChangesOnlyTheRoutedEndpoint) {
    with_everything_stored();
    ASSERT_TRUE(to_endpoint(*session, "qervo"));
    ASSERT_TRUE(route_on(*session, 24811));
    // auth.json may be absent, hence the fallback text, while config.toml must exist here because
    // its bytes are dereferenced. Both are read after route_on, so the comparison covers the pick
    // alone.
    const std::string auth_before = bytes_of(auth_path()).value_or("(none)");
    const std::string config_before = *bytes_of(config_path());
    const std::size_t backups_before = backup_contents().size();
    mark();

    // Action and target are enough for a pick; the text and the flags keep their defaults.
    TrayItem pick;
    pick.action = TrayAction::endpoint;
    pick.target = "two";
    EXPECT_TRUE(run_tray_pick(*session, pick));

    EXPECT_EQ(store->routed_endpoint(), "two");
    EXPECT_EQ(bytes_of(auth_path()).value_or("(none)"), auth_before);
    EXPECT_EQ(*bytes_of(config_path()), config_before);
    EXPECT_EQ(backup_contents().size(), backups_before);
    EXPECT_THAT(new_lines(), Contains(StartsWith("info: 本機路由改為轉送到「Relay Two」")));
    // A guarded switch would report busy, so its absence shows that the pick went around the file
    // writing path.
    EXPECT_THAT(new_lines(), Not(Contains("busy: on")));
}

TEST_F(TrayMenuTest, PicksRunTheCardsSwitchesAndAnAccountNeedsNoChooser) {
    with_everything_stored();
    TrayItem pick;
    pick.action = TrayAction::chatgpt;
    pick.target = "amy@example.com";
    EXPECT_TRUE(run_tray_pick(*session, pick));
    // Two accounts are saved, for which the plain ChatGPT switch would ask; the target already
    // names one.
    EXPECT_THAT(new_lines(), Not(Contains(HasSubstr("choose_account"))));
    EXPECT_THAT(new_lines(), Contains("busy: on"));  // the guarded switch, backups and journal
    EXPECT_EQ(state().mode, Mode::chatgpt);
    EXPECT_EQ(state().email, "amy@example.com");

    pick.action = TrayAction::endpoint;
    pick.target = "two";
    EXPECT_TRUE(run_tray_pick(*session, pick));
    EXPECT_EQ(state().mode, Mode::endpoint);
    // Stops the test before the optional endpoint is dereferenced below.
    ASSERT_TRUE(state().endpoint);
    EXPECT_EQ(state().endpoint->id, "two");
    EXPECT_EQ(parse_json(*bytes_of(auth_path()))["OPENAI_API_KEY"], TWO_KEY);

    pick.action = TrayAction::openai;
    // The OpenAI pick has no target, so the one from the previous pick is cleared.
    pick.target.clear();
    EXPECT_TRUE(run_tray_pick(*session, pick));
    EXPECT_EQ(state().mode, Mode::openai_api);

    // An account forgotten since the menu was built: not the one account left in its place.
    store->forget_account("amy@example.com");
    mark();
    pick.action = TrayAction::chatgpt;
    pick.target = "amy@example.com";
    // A refused pick returns false, shows the error box and refreshes; Codex stays on the OpenAI
    // API.
    EXPECT_FALSE(run_tray_pick(*session, pick));
    EXPECT_THAT(new_lines(), ElementsAre("error: 找不到 amy@example.com 的登入快照，可能已被移除。", "refresh"));
    EXPECT_EQ(state().mode, Mode::openai_api);

    // The window's own lines do nothing here.
    mark();
    // The target still holds amy's address here, so these actions must be told apart by the action
    // and not by an empty target.
    for (const TrayAction action : {TrayAction::none, TrayAction::open_window, TrayAction::quit}) {
        pick.action = action;
        EXPECT_FALSE(run_tray_pick(*session, pick));
    }
    EXPECT_THAT(new_lines(), ElementsAre());
}

TEST(TrayClose, TheCloseButtonHidesOnlyWhenChosenAndATrayIsThere) {
    // Hiding takes all three conditions: setting on, tray available, not quitting. Of the rows
    // just {true, true, false} hides, and changing one of its values gives a row that closes.
    const struct {
        bool setting, available, quitting, hides;
    } cases[] = {
        {false, false, false, false}, {false, true, false, false}, {true, false, false, false},
        {true, true, false, true},    {true, true, true, false},   {false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << c.available << c.quitting);
        EXPECT_EQ(close_hides_to_tray(c.setting, c.available, c.quitting), c.hides);
    }

    // Without a tray the box is off and cannot be ticked, whatever the store says.
    for (const bool setting : {false, true}) {
        const TrayCloseOption none = tray_close_option(false, setting);
        EXPECT_FALSE(none.enabled);
        EXPECT_FALSE(none.checked);
        EXPECT_EQ(none.note, "這個桌面沒有系統匣，關閉視窗就會結束程式。");
        // With a tray the box mirrors the setting, and the note has to mention the menu's quit
        // item, since closing the window no longer ends the program.
        const TrayCloseOption there = tray_close_option(true, setting);
        EXPECT_TRUE(there.enabled);
        EXPECT_EQ(there.checked, setting);
        EXPECT_THAT(there.note, HasSubstr("「結束」"));
    }
}

}  // namespace
}  // namespace tollvane::test
