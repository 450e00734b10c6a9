// The accounts-and-nodes page's list and operations, the endpoint editor's decisions and the model
// chooser's, run headless over a session with a scripted host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "endpoints/web_addresses.h"
#include "platform/platform.h"
#include "secrets/secrets.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "support/scripted_host.h"
#include "support/session_fixture.h"
#include "support/stored_endpoint.h"
#include "switching/endpoint_edit.h"
#include "switching/model_change.h"
#include "switching/nodes.h"
#include "switching/session.h"
#include "switching/workflows.h"
#include "util/json_text.h"
#include "util/json_util.h"
#include "util/strings.h"
#include "util/toml_read.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

// A std::string, so that expected messages can be built with +.
const std::string QERVO_URL(QERVO_BASE_URL);
// Carries neither the sk-proj- prefix nor the T3BlbkFJ marker, so it does not pass for an OpenAI
// key.
const std::string RELAY_KEY = "sk-relay-0123456789abcdefABCDEF";
const std::string NEW_RELAY_KEY = "sk-relay-NEWNEWNEW0123456789xyz";
// Has both the prefix and the marker of an OpenAI key, so the endpoint key check asks about it and
// the OpenAI row shows no warning.
const std::string OPENAI_KEY = "sk-proj-T3BlbkFJ0123456789abcdefghij";
// The common tail of the info boxes shown after a change has been written to Codex's files.
const std::string RESTART = "\n\n請重新啟動 Codex App 讓設定生效。";

// A view that records which quota entries were dropped and answers quota lookups from a table.
class RecordingView : public SessionView {
public:
    // There is no window to update. The tests read results from the store, Codex's files and the
    // host's recorded lines instead.
    void show_home(const fs::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
    // Keeps order and repeats, so a test that compares the whole vector also catches a drop too
    // many.
    void drop_quota(const std::string& id) override { dropped.push_back(id); }
    // An id missing from the table gets a default badge, so a test enters just the endpoints whose
    // badge matters to it.
    QuotaBadge quota_for(const Endpoint& record) const override {
        const auto it = quotas.find(record.id);
        return it == quotas.end() ? QuotaBadge{} : it->second;
    }
    std::vector<std::string> dropped;
    std::map<std::string, QuotaBadge> quotas;
};

// Tests that need a login or a config write Codex's files before start(), whose refresh then picks
// up accounts and keys from them. new_lines() gives the host's lines since the last mark(), or
// since start() when there was none, and reading them does not use them up. Answers to questions
// are queued on the host before the call that asks.
class NodesTest : public SessionFixture<RecordingView> {
protected:
    // Keeps the store's order, which the tests compare because saving an edited endpoint moves it
    // to the end.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const Endpoint& r : store->endpoint_list()) out.push_back(r.id);
        return out;
    }
    // Builds the list afresh from the store and the last detected state. A vector kept from an
    // earlier call does not follow later changes, so tests call this again after an operation.
    std::vector<EntityRow> rows() const {
        return entity_rows(*store, session->state_obj ? &*session->state_obj : nullptr,
                           [this](const Endpoint& r) { return view.quota_for(r); });
    }
    // auth.json must exist, since the optional is dereferenced unchecked. A file without the
    // member gives an empty string.
    std::string auth_key() const { return parse_json(*bytes_of(auth_path())).value("OPENAI_API_KEY", ""); }
    ordered_json config() const { return parse_toml(*bytes_of(config_path())); }
};

// Its empty usage_path is what puts "無用量查詢" on the row. The id node1 also takes the first number a
// new endpoint would get, so adding this record makes the next one node2.
const ordered_json LAB = {
    {"id", "node1"},           {"name", "Lab"},      {"provider", "node1"}, {"base_url", "https://lab.example.org/v1"},
    {"wire_api", "responses"}, {"model", "gpt-lab"}, {"effort", "medium"},  {"usage_path", ""}};

// ---------------------------------------------------------------- the list

TEST_F(NodesTest, EmptyStoreListsNothing) {
    start();
    // A new store already holds the default endpoint, so the list has to be emptied explicitly.
    store->save_endpoints({});
    EXPECT_THAT(rows(), IsEmpty());
}

// The Codex files put the default endpoint in use and the store is then filled with the other
// kinds, so one list shows them side by side and a single row carries a mode badge.
TEST_F(NodesTest, ListShowsEveryRowKindWithItsBadgeLinesAndButtons) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("custom", QERVO_URL, "gpt-5.6-luna", "high"));
    start();
    store->save_account("amy@example.com", chatgpt_auth("amy@example.com", "plus"), "plus");
    // This key is stored but not in use: auth.json holds the relay key, so the OpenAI row appears
    // without being the current mode.
    store->set_key("openai", OPENAI_KEY);
    add_endpoint(LAB);
    store->set_endpoint_key("node1", "sk-lab-0123456789");
    // The key stays stored, but a quota lookup that found it rejected replaces "已存 Key" on the row
    // with the expired-key notice.
    view.quotas["node1"] = {std::nullopt, QuotaStatus::bad_key};
    session->refresh();

    const std::vector<EntityRow> all = rows();
    // An ASSERT, because the checks below index the vector. The order is accounts, then the OpenAI
    // key, then endpoints as stored.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].title, "amy@example.com");
    EXPECT_EQ(all[0].badge_mode, std::nullopt);
    // The end of the line says where the account is saved, so just its beginning is compared.
    EXPECT_TRUE(all[0].lines[0].text.starts_with("ChatGPT 登入帳號 · plus · 存於 ")) << all[0].lines[0].text;
    EXPECT_EQ(all[0].buttons[0].caption, "刪除");
    EXPECT_EQ(all[1].title, "OpenAI 官方 API");
    EXPECT_EQ(all[1].lines[0].text, "已存 Key " + mask_key(OPENAI_KEY));
    EXPECT_EQ(all[1].buttons[0].caption, "清除 Key");
    EXPECT_EQ(all[2].title, "Qervo API 節點");
    EXPECT_EQ(all[2].badge_mode, Mode::endpoint);
    EXPECT_EQ(all[2].lines[0].text, QERVO_URL);
    EXPECT_TRUE(all[2].lines[0].mono);
    EXPECT_EQ(all[2].lines[1].text, "gpt-5.6-luna · responses · 已存 Key");  // learned from auth.json
    EXPECT_EQ(all[3].badge_mode, std::nullopt);
    EXPECT_EQ(all[3].lines[1].text, "gpt-lab · responses · ⚠ Key 已失效（按編輯換一把） · 無用量查詢");
    // A record without model and API format shows what a switch writes.
    add_endpoint({{"id", "node2"}, {"name", "Bare"}, {"base_url", "https://bare.example/v1"}});
    // Read through a new rows() call, since the snapshot in all was taken before node2 was added.
    EXPECT_EQ(rows().back().lines[1].text, "gpt-5.6-luna · responses · 無用量查詢");
    ASSERT_EQ(all[3].buttons.size(), 2u);
    EXPECT_EQ(all[3].buttons[0].caption, "編輯");
    EXPECT_EQ(all[3].buttons[1].action, EntityAction::delete_endpoint);
    EXPECT_EQ(all[3].buttons[1].arg, "node1");
}

// A record edited by hand in profiles.json, with a number for the id, true for the name and null for
// the model, is the same node "7" to the list, the switch page, the switch, the editor and delete.
TEST_F(NodesTest, HandEditedRecordIsOneNodeToEveryOperation) {
    const ordered_json hand = {{"id", 7},
                               {"name", true},
                               {"provider", "hand"},
                               {"base_url", "https://hand.example/v1"},
                               {"wire_api", "responses"},
                               {"model", nullptr}};
    const fs::path store_file = dir / "store/profiles.json";
    // Written before start(), so that the store loads this record and the default endpoint is not
    // there: the list below has one row.
    write_file(store_file, ordered_json{{"endpoints", {hand}}}.dump());
    // This test writes no Codex file of its own before the switch, so it makes the folder itself.
    fs::create_directories(home());
    start();
    // The number 7 in the file is addressed as the text "7" from here on.
    store->set_endpoint_key("7", RELAY_KEY);
    // Reads the file again at each call, so the comparisons see what was saved and not what the
    // store holds in memory.
    const auto stored_record = [&] { return parse_json(read_file(store_file))["endpoints"][0]; };

    ASSERT_EQ(rows().size(), 1u);
    // A name that is not text counts as missing, and the id takes its place as the title.
    EXPECT_EQ(rows()[0].title, "7");
    EXPECT_EQ(rows()[0].lines[1].text, "gpt-5.6-luna · responses · 已存 Key · 無用量查詢");
    EXPECT_EQ(rows()[0].buttons[0].arg, "7");
    const std::vector<ModeCardData> cards = mode_cards(*store, nullptr, {});
    ASSERT_EQ(cards[1].mode, Mode::endpoint);
    EXPECT_EQ(cards[1].title, "7");

    // Uses the id from the card, as a click would. The config table is named after the record's
    // provider, "hand", while its name member shows the id.
    session->to_endpoint(cards[1].endpoint_id);
    EXPECT_EQ(config()["model_providers"]["hand"]["name"], "7");
    EXPECT_EQ(config()["model"], "gpt-5.6-luna");
    EXPECT_EQ(auth_key(), RELAY_KEY);
    EXPECT_EQ(rows()[0].badge_mode, Mode::endpoint);
    EXPECT_TRUE(mode_cards(*store, &*session->state_obj, {})[1].active);
    EXPECT_EQ(stored_record(), hand);  // reading and switching leave the record as written

    // The edit button's argument must find the record although the file holds a number there.
    const std::optional<Endpoint> opened = store->endpoint(rows()[0].buttons[0].arg);
    ASSERT_TRUE(opened);
    EndpointForm form = form_of(*opened, FALLBACK_MODEL_CATALOG());
    // The form does not take over the id as a name. It stays empty, and an empty name is refused
    // on saving, so the user has to type one.
    EXPECT_EQ(form.name, "");
    EXPECT_EQ(form.model, "gpt-5.6-luna");
    form.name = "Hand";
    mark();
    // The stored key is handed back as the pending key, because an empty string here would remove
    // it.
    ASSERT_TRUE(save_endpoint(*session, *opened, form, store->endpoint_key("7"), nullptr));
    // The endpoint is in use, so saving also writes the new settings to Codex. The record has no
    // effort, hence the default "high" in the message.
    EXPECT_THAT(new_lines(),
                ::testing::Contains("info: 已把「Hand」的新設定套用到 Codex，模型 gpt-5.6-luna / high。" + RESTART));
    ASSERT_EQ(store->endpoint_list().size(), 1u);
    // Saving replaces the name but leaves the id a number, as it was written by hand.
    EXPECT_EQ(stored_record()["id"], 7);
    EXPECT_EQ(stored_record()["name"], "Hand");
    EXPECT_EQ(config()["model_providers"]["hand"]["name"], "Hand");

    host.answer_yes_no(true);
    // Button 1 is delete. Its argument must lead to the record and to the key stored under "7", as
    // both are expected to go.
    delete_endpoint(*session, rows()[0].buttons[1].arg);
    EXPECT_THAT(store->endpoint_list(), IsEmpty());
    EXPECT_EQ(store->endpoint_key("7"), "");
}

// The doubt is shown on the list only; the key stays stored. The warning follows the masked key on
// the same line, set off by a full-width space.
TEST_F(NodesTest, OpenAiKeyThatLooksMisplacedCarriesTheWarning) {
    start();
    // Makes the second case a key that an endpoint also holds. The third and fourth are stored
    // nowhere else and are doubted for their form alone.
    store->set_endpoint_key("qervo", RELAY_KEY);
    const std::string warning = "\u3000⚠ 不像 OpenAI 官方的 Key，可能是節點的 Key 貼錯地方";
    const struct {
        std::string key;
        bool warned;
    } cases[] = {{OPENAI_KEY, false}, {RELAY_KEY, true}, {"sk-brisolt-0123456789abcdef", true}, {"abc123456789", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        store->set_key("openai", c.key);
        const std::vector<EntityRow> all = rows();
        // The OpenAI row and the default endpoint. The key under test is in the first.
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].lines[0].text, "已存 Key " + mask_key(c.key) + (c.warned ? warning : ""));
    }
}

// Codex stays logged in throughout, so the account keeps a row even when it is no longer saved.
// What changes is the offer on that row: delete while it is remembered, remember while it is
// forgotten.
TEST_F(NodesTest, ForgottenAccountIsListedOnceAsRememberRowUntilRememberedAgain) {
    write_chatgpt_login(home(), "amy@example.com", "plus");
    start();                       // the refresh saved the login
    ASSERT_EQ(rows().size(), 2u);  // the account and the default endpoint
    EXPECT_EQ(rows()[0].badge_mode, Mode::chatgpt);

    // The answer has to be queued before the call, which asks at once.
    host.answer_yes_no(true);
    forget_account(*session, "amy@example.com");
    EXPECT_THAT(new_lines(),
                ElementsAre("ask_yes_no: 要刪除記住的 ChatGPT 帳號「amy@example.com」嗎？\n\n只是讓工具忘記，不會影響 "
                            "Codex 目前的登入狀態。\n它正在登入中的話，工具也不會再自動記回來；之後想記住，到這個分頁按"
                            "它旁邊的「記住」。",
                            "log: 已忘記 ChatGPT 帳號 amy@example.com", "refresh"));
    session->refresh();  // a refresh does not save it again
    EXPECT_TRUE(store->accounts().empty());
    // Still two rows: the account now comes from Codex's current login instead of the saved
    // accounts, and it must not appear from both.
    std::vector<EntityRow> all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].title, "amy@example.com");
    EXPECT_EQ(all[0].lines[0].text, "目前登入中 · 工具沒有記住，之後就沒辦法一鍵切回");
    EXPECT_EQ(all[0].buttons[0].action, EntityAction::remember_current_account);
    EXPECT_TRUE(all[0].buttons[0].primary);

    mark();
    remember_current_account(*session);
    EXPECT_THAT(new_lines(),
                ElementsAre("log: 已記住 ChatGPT 帳號 amy@example.com（加密保存，之後可一鍵切回）", "refresh"));
    // Remembering also lifts the forgotten mark that kept the refresh from saving the login.
    EXPECT_FALSE(store->is_forgotten("amy@example.com"));
    // The earlier snapshot still holds the remember row, so the list is read again.
    all = rows();
    EXPECT_TRUE(all[0].lines[0].text.starts_with("ChatGPT 登入帳號 · plus · 存於 ")) << all[0].lines[0].text;

    // "No" keeps the account.
    mark();
    host.answer_yes_no(false);
    forget_account(*session, "amy@example.com");
    EXPECT_EQ(store->accounts().size(), 1u);
}

// The key was learned from auth.json at start, and that file still holds it after clearing. The
// refresh must therefore know that the user cleared it, or it would simply learn it again.
TEST_F(NodesTest, ClearedOpenAiKeyStaysClearedWhileCodexStillUsesIt) {
    write_api_key(home(), OPENAI_KEY);
    start();  // learned from auth.json
    ASSERT_EQ(store->get_key("openai"), OPENAI_KEY);

    // With "No" the key must survive, which also leaves it in place for the second attempt below.
    host.answer_yes_no(false);
    forget_openai_key(*session);
    EXPECT_EQ(store->get_key("openai"), OPENAI_KEY);

    mark();
    host.answer_yes_no(true);
    forget_openai_key(*session);
    EXPECT_THAT(new_lines(), ElementsAre("ask_yes_no: 要清除記住的原生 OpenAI API Key 嗎？\n\n下次切換到原生 OpenAI "
                                         "時要重新輸入。",
                                         "log: 已清除記住的 OpenAI API Key", "refresh"));
    // The same step that learned the key at the start now has to leave it out.
    session->refresh();
    EXPECT_EQ(store->get_key("openai"), "");
    EXPECT_EQ(rows().size(), 1u);                                                  // only the default endpoint
    EXPECT_NE(bytes_of(auth_path()).value().find(OPENAI_KEY), std::string::npos);  // auth.json untouched
}

// ---------------------------------------------------------------- endpoint editor

TEST_F(NodesTest, NewEndpointStartsFromQervoUntilItsAddressIsTaken) {
    start();
    EditorStart taken = new_endpoint_start(*store);  // the default endpoint uses the Qervo address
    EXPECT_EQ(taken.template_key, "blank");
    // The first free number: with node1 already stored, a new record gets node2, as the test of
    // saving a new endpoint shows.
    EXPECT_EQ(taken.record.id, "node1");
    // Just the scheme for the user to complete. Saving it unchanged is refused.
    EXPECT_EQ(taken.record.base_url, "https://");

    // With the default endpoint gone its address is free again, and the filled-in template is
    // offered.
    store->save_endpoints({});
    const EditorStart fresh = new_endpoint_start(*store);
    EXPECT_EQ(fresh.template_key, "qervo");
    EXPECT_EQ(fresh.record.base_url, QERVO_URL);
    EXPECT_EQ(fresh.record.usage_path, "/me/usage");
    const EndpointForm form = form_of(fresh.record, FALLBACK_MODEL_CATALOG());
    EXPECT_EQ(form.name, "Qervo API 節點");
    EXPECT_EQ(form.effort, "high");
    EXPECT_TRUE(form.requires_openai_auth);
    // A new record's config table is named after its id, unlike the default endpoint's, which is
    // "custom".
    EXPECT_EQ(provider_line(*store, fresh.record), "會寫入 config.toml 的 [model_providers.node1]");
    EXPECT_EQ(template_form(node_template("blank")).base_url, "https://");
}

// The function stores nothing itself. It returns the key for the editor to hold until the user
// saves, or no value when the entry was cancelled or refused.
TEST_F(NodesTest, KeyEntryCleansChecksAndKeepsThePendingKeyOnEveryRefusal) {
    start();
    // This record is not in the store, so neither the prompt nor the warning can rely on finding
    // it there.
    const Endpoint record = Endpoint::from_json({{"id", "node1"}, {"name", "Lab"}});
    // The name typed is " Typed " with spaces, and the texts must show it trimmed.
    const std::string openai_warning =
        "ask_yes_no warning default_no: 這看起來是 OpenAI 官方的 Key，不是「Typed」的 Key。\n\n填在這裡的話，你的 "
        "OpenAI Key 會被送去這個節點的網址。\n\n仍要用這把 Key 嗎？";
    struct Case {
        const char* label;
        std::optional<std::string> typed;
        std::optional<bool> keep_anyway;  // the answer to the OpenAI-key question, when it comes
        // No value means that the pending key stays as it was, an empty string that the key is to
        // be cleared, and other text is the new key.
        std::optional<std::string> pending;
        Lines after_prompt;
    };
    // The control-character literal is split because d, e and f are hex digits and would otherwise
    // become part of the \x01 escape. In the case after it, the line break inside the key and the
    // blanks around it are removed, which gives RELAY_KEY again.
    const Case cases[] = {
        {"cancel", std::nullopt, {}, std::nullopt, {}},
        {"control character",
         "sk-abc\x01"
         "def",
         {},
         std::nullopt,
         {"error: "}},
        {"line breaks are cleaned", " sk-relay-0123456789\nabcdefABCDEF \r\n", {}, RELAY_KEY, {}},
        {"empty entry clears", "", {}, std::string(), {}},
        {"OpenAI key declined", OPENAI_KEY, false, std::nullopt, {openai_warning}},
        {"OpenAI key kept", OPENAI_KEY, true, OPENAI_KEY, {openai_warning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mark();
        host.answer_secret(c.typed);
        // Queued just where the question is expected, so that no unused answer is left over for a
        // later case.
        if (c.keep_anyway) host.answer_yes_no(*c.keep_anyway);
        EXPECT_EQ(enter_endpoint_key(*session, record, " Typed "), c.pending);
        const Lines shown = new_lines();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], "ask_secret: 請貼上「Typed」的 API Key：");
        // Comparing the count first catches extra boxes and keeps the loop below within bounds.
        ASSERT_EQ(shown.size(), 1 + c.after_prompt.size());
        // Compares beginnings, so the "error: " entry checks the kind of box and leaves its
        // wording open.
        for (std::size_t i = 0; i < c.after_prompt.size(); ++i)
            EXPECT_EQ(shown[i + 1].substr(0, c.after_prompt[i].size()), c.after_prompt[i]);
    }
    // Without a name typed, the prompt names the record's id and the check its name.
    host.answer_secret(std::string(OPENAI_KEY)).answer_yes_no(false);
    mark();
    enter_endpoint_key(*session, record, "");
    EXPECT_EQ(new_lines()[0], "ask_secret: 請貼上「node1」的 API Key：");
    // Reads the same lines a second time, as no mark() came in between.
    EXPECT_NE(new_lines()[1].find("不是「Lab」的 Key"), std::string::npos);
    EXPECT_EQ(store->endpoint_key("node1"), "");  // nothing stored before "儲存"
}

// Covers both ways a record reaches the end of the list: a new one is appended, and an edited one
// is moved there.
TEST_F(NodesTest, SavingANewEndpointStoresItAtTheEndWithItsKey) {
    start();
    // Takes node1, so the new record becomes node2.
    add_endpoint(LAB);
    EditorStart start_new = new_endpoint_start(*store);
    EndpointForm form = template_form(node_template("blank"));
    // Padded on purpose: name and address are saved trimmed, though the address keeps its trailing
    // slash, and a model of blanks becomes the default model.
    form.name = "  Home relay ";
    form.base_url = "https://home.example.net/v1/ ";
    form.model = "  ";
    form.effort = "low";
    int closed = 0;
    mark();

    ASSERT_TRUE(save_endpoint(*session, start_new.record, form, RELAY_KEY, [&] { ++closed; }));

    // Just the log line and a refresh: the endpoint is not in use, so nothing is written to Codex.
    EXPECT_THAT(new_lines(), ElementsAre("log: 已儲存節點「Home relay」（https://home.example.net/v1/）", "refresh"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ids(), (std::vector<std::string>{"qervo", "node1", "node2"}));
    const ordered_json saved = *stored_endpoint(*store, "node2");
    EXPECT_EQ(saved["provider"], "node2");
    EXPECT_EQ(saved["model"], "gpt-5.6-luna");
    EXPECT_EQ(saved["effort"], "low");
    EXPECT_EQ(store->endpoint_key("node2"), RELAY_KEY);
    // The saved endpoint's quota entry is dropped, since its address or key may have changed.
    EXPECT_THAT(view.dropped, ElementsAre("node2"));

    // Editing moves the record to the end; members the editor does not show stay.
    Endpoint opened = *store->endpoint("qervo");
    // Set on the copy in hand and not in the store. It can reach the stored record only if saving
    // starts from the opened record and lays the form over it.
    opened.adopted = true;
    EndpointForm edit = form_of(opened, FALLBACK_MODEL_CATALOG());
    ASSERT_TRUE(save_endpoint(*session, opened, edit, "", nullptr));
    EXPECT_EQ(ids(), (std::vector<std::string>{"node1", "node2", "qervo"}));
    EXPECT_EQ((*stored_endpoint(*store, "qervo"))["adopted"], true);
    // The table name in config.toml stays "custom" and is not replaced by the id.
    EXPECT_EQ((*stored_endpoint(*store, "qervo"))["provider"], "custom");
}

// The default endpoint is in use here and a new key is passed along, so a refusal that came too
// late would show up in the store or in Codex's files.
TEST_F(NodesTest, RefusedSaveShowsTheMessageAndChangesNothing) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("custom", QERVO_URL, "gpt-5.6-luna", "high"));
    start();
    add_endpoint(LAB);
    // Whole files are kept for comparison, so that a partial write would show as well.
    const std::string store_before = *bytes_of(store->path);
    const std::string auth_before = *bytes_of(auth_path());
    const std::string config_before = *bytes_of(config_path());
    const Endpoint opened = new_endpoint_start(*store).record;

    const struct {
        std::string name, url, message;
    } cases[] = {
        {"", "https://x.example/v1", "名稱不能空白。"},
        {"X", "  ", "呼叫網址不能空白。"},
        {"X", "https://", "呼叫網址要以 http:// 或 https:// 開頭。"},
        {" Lab ", "https://x.example/v1", "已經有一個節點叫「Lab」了，換個名字。"},
        {"X", "https://LAB.example.org/v1//", "這個網址已經被節點「Lab」用了。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Built anew for each case, so no field carries over from the one before.
        EndpointForm form = form_of(opened, FALLBACK_MODEL_CATALOG());
        form.name = c.name;
        form.base_url = c.url;
        bool closed = false;
        mark();
        EXPECT_FALSE(save_endpoint(*session, opened, form, NEW_RELAY_KEY, [&] { closed = true; }));
        EXPECT_THAT(new_lines(), ElementsAre("error: " + c.message));
        // The callback closes the dialog, so it must not run on a refusal: the user's entries
        // would be lost.
        EXPECT_FALSE(closed);
    }
    EXPECT_EQ(*bytes_of(store->path), store_before);
    EXPECT_EQ(*bytes_of(auth_path()), auth_before);
    EXPECT_EQ(*bytes_of(config_path()), config_before);
}

// Saving changes the store and auth.json together. If auth.json kept the old key, the next refresh
// could learn it from there and put it back over the new one.
TEST_F(NodesTest, NewKeyForTheEndpointInUseIsAppliedAndNotUndoneByTheRefresh) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("custom", QERVO_URL, "gpt-5.6-luna", "high"));
    start();
    ASSERT_EQ(store->endpoint_key("qervo"), RELAY_KEY);  // learned
    // A copy of the record as the editor opened it, which saving takes together with the edited
    // form.
    const Endpoint opened = *store->endpoint("qervo");
    EndpointForm form = form_of(opened, FALLBACK_MODEL_CATALOG());
    form.model = "gpt-5.6-sol";
    form.effort = "low";
    mark();

    ASSERT_TRUE(save_endpoint(*session, opened, form, NEW_RELAY_KEY, nullptr));

    const Lines shown = new_lines();
    // The steps between the start of the re-apply and its result are not compared, so the info box
    // is found by counting from the end.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "log: 已儲存節點「Qervo API 節點」（" + QERVO_URL + "）");
    EXPECT_EQ(shown[1], "refresh");
    EXPECT_EQ(shown[2], "busy: on");  // the re-apply: no running-Codex question, no key prompt
    EXPECT_EQ(shown[shown.size() - 2],
              "info: 已把「Qervo API 節點」的新設定套用到 Codex，模型 gpt-5.6-sol / low。" + RESTART);
    EXPECT_EQ(auth_key(), NEW_RELAY_KEY);
    EXPECT_EQ(store->endpoint_key("qervo"), NEW_RELAY_KEY);
    EXPECT_EQ(config().value("model", ""), "gpt-5.6-sol");
    session->refresh();
    EXPECT_EQ(store->endpoint_key("qervo"), NEW_RELAY_KEY);
    // No "remembered" line may appear, as it would mean that the refresh took a key from auth.json
    // into the store.
    for (const std::string& line : new_lines()) EXPECT_EQ(line.find("已記住「"), std::string::npos) << line;
}

// An empty pending key is an order to remove, not a sign that nothing changed. A caller that wants
// to keep the key has to pass the stored one.
TEST_F(NodesTest, EmptyPendingKeyRemovesTheStoredKey) {
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    const Endpoint opened = *store->endpoint("qervo");
    ASSERT_TRUE(save_endpoint(*session, opened, form_of(opened, FALLBACK_MODEL_CATALOG()), "", nullptr));
    EXPECT_EQ(store->endpoint_key("qervo"), "");
}

// The record and its key have to live on in memory when the file cannot be written, or the key
// just typed would be lost to the switch.
TEST_F(NodesTest, KeyTypedIntoAStoreThatCannotBeSavedIsStillUsedByTheSwitch) {
    write_codex_file(dir / "blocked", "file", "");  // the store's folder is a file: nothing can be saved there
    write_chatgpt_login(home(), "amy@example.com", "plus");
    start(dir / "blocked" / "file" / "profiles.json");
    const Endpoint opened = *store->endpoint("qervo");
    // Saving still reports success, so the dialog closes. The failure shows in save_error and in
    // the log.
    ASSERT_TRUE(save_endpoint(*session, opened, form_of(opened, FALLBACK_MODEL_CATALOG()), RELAY_KEY, nullptr));
    EXPECT_FALSE(store->save_error.empty());
    const Lines logs = host.log_lines();
    // Searches all lines, since the position of the warning does not matter here.
    EXPECT_TRUE(
        std::any_of(logs.begin(), logs.end(), [](const std::string& l) { return l.starts_with("⚠ 設定存檔失敗："); }));

    // No secret is queued for this switch, so the key has to come from the store's memory.
    session->to_endpoint("qervo");
    EXPECT_EQ(auth_key(), RELAY_KEY);
}

// The question differs with use: an unused endpoint gets the short text, the one in use a warning
// about what Codex will go on doing. As it also matches a template, the text says how to add it
// back.
TEST_F(NodesTest, DeleteWarnsDependingOnUseAndNamesTheTemplateToAddItBack) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("custom", QERVO_URL, "gpt-5.6-luna", "high"));
    start();
    add_endpoint(LAB);
    // Deleting must leave config.toml as it is, even for the endpoint in use.
    const std::string config_before = *bytes_of(config_path());

    host.answer_yes_no(false);
    delete_endpoint(*session, "node1");
    EXPECT_THAT(new_lines(), ElementsAre("ask_yes_no: 要刪除節點「Lab」嗎？\n\n已記住的 API Key 會一併刪除。\n"
                                         "config.toml 裡的設定不會動，下次切換到其他模式時才會清掉。"));
    EXPECT_EQ(ids().size(), 2u);

    mark();
    host.answer_yes_no(true);
    delete_endpoint(*session, "qervo");
    EXPECT_THAT(
        new_lines(),
        ElementsAre("ask_yes_no: 要刪除節點「Qervo API 節點」嗎？\n\n⚠ 這是 Codex 目前正在用的節點。\n\n"
                    "刪掉之後 Codex 還是會繼續打這個網址，但工具就不認得它了，狀態會顯示成「未登記的節點」。\n\n"
                    "建議先切換到別的模式再刪除。\n\n"
                    "之後想加回來：按「新增節點」選「Qervo API」，網址等設定會自動填好，只要再貼一次 Key。",
                    "log: 已刪除節點「Qervo API 節點」", "refresh"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"node1"}));
    EXPECT_EQ(store->endpoint_key("qervo"), "");
    // Codex still points at the same address, but no record matches it any more, so the refresh
    // after deleting reports an unregistered API.
    EXPECT_EQ(session->state_obj->mode, Mode::other_api);
    EXPECT_EQ(*bytes_of(config_path()), config_before);
    // The declined deletion of node1 above dropped nothing.
    EXPECT_THAT(view.dropped, ElementsAre("qervo"));

    mark();
    delete_endpoint(*session, "qervo");  // gone already: nothing
    EXPECT_THAT(new_lines(), IsEmpty());
}

// Address and key are looked for first in what the editor holds, then in the record and the store.
// A request is made only when both are found.
TEST_F(NodesTest, ModelFetchNeedsAnAddressAndAKey) {
    start();
    const Endpoint record = Endpoint::from_json({{"id", "node1"}, {"name", ""}, {"base_url", ""}});
    // The field holds blanks and the record has no address either, so this stops before the key is
    // considered.
    EXPECT_FALSE(model_fetch_request(*session, record, "  ", RELAY_KEY));
    EXPECT_FALSE(model_fetch_request(*session, record, "https://x.example/v1", ""));
    EXPECT_THAT(new_lines(), ElementsAre("error: 請先填呼叫網址。",
                                         "error: 這個節點還沒有 API Key，請先按下面 API Key 旁邊的「設定…」貼上。"));

    mark();
    store->set_endpoint_key("qervo", RELAY_KEY);
    // Both arguments are empty: the address comes from the record and the key from the store.
    const std::optional<ModelFetchRequest> request =
        model_fetch_request(*session, *store->endpoint("qervo"), "", "");  // the record's address, stored key
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, QERVO_URL + "/models");
    EXPECT_EQ(request->key, RELAY_KEY);
    EXPECT_THAT(new_lines(), ElementsAre("log: 查詢「Qervo API 節點」提供的模型清單中…"));
}

// The stored key belongs to the server in the saved address. Scheme, host and port have to match
// for it to be sent without asking; the path may differ.
TEST_F(NodesTest, ModelFetchSendsTheStoredKeyToAnotherServerOnlyWhenTheUserSaysSo) {
    start();
    // The record itself is not added to the store. The calls below pass it in, and its key is
    // found by id.
    store->set_endpoint_key("node1", RELAY_KEY);
    const std::string question_tail =
        " 查詢模型清單嗎？\n\n網址打錯或換成別家服務時，Key 就交給了對方。"
        "別家服務請先按 API Key 旁邊的「設定…」貼上它自己的 Key。";
    const std::string saved = "，這個節點儲存的網址在 https://lab.example.org。\n\n要把這個節點記住的 API Key 送到 ";
    const std::string unreadable =
        "error: 看不出「呼叫網址」要連到哪一台伺服器，已記住的 API Key 不會送出。\n請填 http:// 或 https:// "
        "開頭的網址。";
    const struct {
        const char* field;
        std::string pending;      // the key the editor holds: the stored one unless a new one was entered
        std::optional<bool> yes;  // the answer to the question, none when there must be no question
        std::string shown;        // the box, empty for none
        bool sent;
    } cases[] = {
        {"HTTPS://Lab.Example.org:443/v2/", RELAY_KEY, {}, "", true},
        {"https://lab.example.org/v1/", "", {}, "", true},
        {"https://relay.example.net/v1", RELAY_KEY, false,
         "ask_yes_no warning default_no: 「呼叫網址」欄指向 https://relay.example.net" + saved + "relay.example.net" +
             question_tail,
         false},
        {"https://relay.example.net/v1", "", true,
         "ask_yes_no warning default_no: 「呼叫網址」欄指向 https://relay.example.net" + saved + "relay.example.net" +
             question_tail,
         true},
        {"http://lab.example.org/v1", RELAY_KEY, false,
         "ask_yes_no warning default_no: 「呼叫網址」欄指向 http://lab.example.org" + saved + "lab.example.org" +
             question_tail,
         false},
        {"https://lab.example.org:8443/v1", RELAY_KEY, false,
         "ask_yes_no warning default_no: 「呼叫網址」欄指向 https://lab.example.org:8443" + saved +
             "lab.example.org:8443" + question_tail,
         false},
        {"https://lab.example.org@relay.example.net/v1", RELAY_KEY, {}, unreadable, false},
        {"lab.example.org/v1", RELAY_KEY, {}, unreadable, false},
        // A key entered for this request goes where the user pointed it.
        {"https://relay.example.net/v1", NEW_RELAY_KEY, {}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        mark();
        // Queued only where a question is expected, which keeps answers from slipping into the
        // next case.
        if (c.yes) host.answer_yes_no(*c.yes);
        const std::optional<ModelFetchRequest> request =
            model_fetch_request(*session, Endpoint::from_json(LAB), c.field, c.pending);
        // The question comes before the log line, and a refusal or a "No" leaves that line out.
        Lines expected;
        if (!c.shown.empty()) expected.push_back(c.shown);
        if (c.sent) expected.push_back("log: 查詢「Lab」提供的模型清單中…");
        EXPECT_EQ(new_lines(), expected);
        ASSERT_EQ(request.has_value(), c.sent);
        if (!request) continue;
        EXPECT_EQ(request->url, rstrip_slashes(c.field) + "/models");
        // An empty pending key stands for the stored one, so it falls under the same question
        // about the server.
        EXPECT_EQ(request->key, c.pending.empty() ? RELAY_KEY : c.pending);
    }

    // A record saved without an address has no server its key belongs to.
    mark();
    // The address typed is the usual one for this record, but with nothing saved to compare it
    // with, the user still has to be asked.
    host.answer_yes_no(false);
    Endpoint bare = Endpoint::from_json(LAB);
    bare.base_url = "";
    EXPECT_FALSE(model_fetch_request(*session, bare, "https://lab.example.org/v1", ""));
    EXPECT_THAT(new_lines(),
                ElementsAre("ask_yes_no warning default_no: 「呼叫網址」欄指向 https://lab.example.org，"
                            "這個節點還沒有儲存過網址。\n\n要把這個節點記住的 API Key 送到 lab.example.org" +
                            question_tail));
}

// One reply is used twice, once with a current model that it contains and once with a foreign one.
// Two failures follow, which must leave the stored list as it was.
TEST_F(NodesTest, ModelFetchReplyIsReportedStoredAndKeepsOrReplacesTheCurrentModel) {
    start();
    // The inner double braces make each entry an object; a single pair would be read as an array
    // of two strings. The reply is unsorted and includes a model that is not for Codex, so both
    // sorting and filtering show in the stored list.
    const ordered_json reply = {{"data", {{{"id", "gpt-5-codex"}}, {{"id", "whisper-1"}}, {{"id", "gpt-5.1-codex"}}}}};

    std::optional<ModelFetchUpdate> kept = model_fetch_done(*session, "Lab", reply, "", "gpt-5-codex");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->current, "gpt-5-codex");
    EXPECT_EQ(store->get_model_list(), (std::vector<std::string>{"gpt-5.1-codex", "gpt-5-codex"}));
    EXPECT_EQ(kept->choices.back(), "gpt-5-codex");  // after the catalogue: the fetched models, no repeats
    EXPECT_EQ(kept->choices[kept->choices.size() - 2], "gpt-5.1-codex");

    // my-model is not in the reply, so the first fetched model becomes the current one. The typed
    // id still stays among the choices, at the end.
    std::optional<ModelFetchUpdate> replaced = model_fetch_done(*session, "Lab", reply, "", "my-model");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->current, "gpt-5.1-codex");
    EXPECT_EQ(replaced->choices.back(), "my-model");

    mark();
    // A valid but empty reply is an info box, not an error, and gives no update.
    EXPECT_FALSE(model_fetch_done(*session, "Lab", ordered_json{{"data", ordered_json::array()}}, "", "m"));
    // No reply at all: the log gets just the first line of the error, while the box shows the
    // whole text.
    EXPECT_FALSE(model_fetch_done(*session, "Lab", std::nullopt, "HTTP 401 Unauthorized。hint\nbody", "m"));
    EXPECT_THAT(new_lines(), ElementsAre("info: 伺服器沒有回傳可用於 Codex 的模型。",
                                         "log: 模型清單查詢失敗：HTTP 401 Unauthorized。hint",
                                         "error: 查詢失敗：\nHTTP 401 Unauthorized。hint\nbody"));
    EXPECT_EQ(store->get_model_list().size(), 2u);
}

// ---------------------------------------------------------------- model chooser

TEST_F(NodesTest, ChooserOpensOnlyInAModeWithAModel) {
    start();  // logged out
    EXPECT_FALSE(model_chooser_setup(*session));
    EXPECT_THAT(new_lines(), ElementsAre("info: 目前沒有登入任何模式，先切換到一種模式再換模型。"));

    write_chatgpt_login(home(), "amy@example.com", "plus");
    session->refresh();
    const std::optional<ModelChooserSetup> setup = model_chooser_setup(*session);
    ASSERT_TRUE(setup);
    // In ChatGPT mode a model can only be picked from the list, whereas an endpoint also takes
    // typed ids.
    EXPECT_FALSE(setup->typed_ids);
    EXPECT_EQ(setup->default_model, OPENAI_DEFAULT_MODEL);
    EXPECT_EQ(chooser_note(*setup),
              "目前：gpt-5.6-luna / high（ChatGPT 登入帳號）\n改完要重新啟動 Codex App 才會生效。");
    store->set_model_list({"fetched-only"});
    // The list fetched from an endpoint says nothing about what a ChatGPT login may use, so it
    // must not add to these choices.
    EXPECT_EQ(model_chooser_setup(*session)->choices.size(), 4u);  // the fallback catalogue, no fetched list

    // Codex's own list without the default: the read-only list still offers what "用預設" picks.
    write_codex_file(home(), "models_cache.json", R"({"models": [{"slug": "gpt-5-codex", "visibility": "list"}]})");
    write_codex_file(home(), "config.toml", "model = \"gpt-5-codex\"\n");
    session->refresh();
    EXPECT_THAT(model_chooser_setup(*session)->choices, ElementsAre("gpt-5-codex", "gpt-5.6-luna"));
}

// The choice has to reach both config.toml and the endpoint's record. The record is what a later
// switch back writes from, so a change to the config alone would be lost by then.
TEST_F(NodesTest, ChooserOnAnEndpointWritesConfigAndTheRecordAndTheNextSwitchKeepsIt) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("custom", QERVO_URL, "gpt-5.6-luna", "high"));
    start();
    // On an endpoint the fetched list does count, and its model comes after the catalogue.
    store->set_model_list({"gpt-5-codex"});
    const std::optional<ModelChooserSetup> setup = model_chooser_setup(*session);
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->typed_ids);
    EXPECT_EQ(setup->place, "Qervo API 節點");
    EXPECT_EQ(setup->choices.back(), "gpt-5-codex");
    // An effort that the model supports is kept, and blanks around the id are ignored. For a model
    // the catalogue does not know, "max" falls back to "high".
    EXPECT_EQ(linked_effort(setup->catalog, " gpt-5.6-sol ", "max").second, "max");
    EXPECT_EQ(linked_effort(setup->catalog, "unknown-model", "max").second, "high");
    int closed = 0;
    mark();

    ASSERT_TRUE(apply_model_choice(*session, *setup, "  gpt-5-codex ", "xhigh", [&] { ++closed; }));

    // The backup comes before the write, so the previous config can be restored. {stamp} stands in
    // the recorded line where the time would be.
    EXPECT_THAT(new_lines(),
                ElementsAre("log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak",
                            "log: 已寫入 config.toml", "log: 模型改成 gpt-5-codex / xhigh（Qervo API 節點）", "refresh",
                            "info: 已改成 gpt-5-codex / xhigh。" + RESTART));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(config().value("model", ""), "gpt-5-codex");
    EXPECT_EQ(config().value("model_reasoning_effort", ""), "xhigh");
    EXPECT_EQ((*stored_endpoint(*store, "qervo"))["model"], "gpt-5-codex");
    // Model and effort are noted together under the endpoint's own key, joined by a bar.
    EXPECT_EQ(store->config_seen("ep:qervo"), "gpt-5-codex|xhigh");

    // Replaces the API key in auth.json with a login, and the refresh saves that account so that
    // the switch below has one to use.
    write_chatgpt_login(home(), "amy@example.com", "plus");
    session->refresh();
    session->to_chatgpt();  // the one saved account, chosen without asking
    // Makes sure that the switch back finds a key and does not have to ask for one.
    store->set_endpoint_key("qervo", RELAY_KEY);
    session->to_endpoint("qervo");
    EXPECT_EQ(config().value("model", ""), "gpt-5-codex");
    EXPECT_EQ(config().value("model_reasoning_effort", ""), "xhigh");
}

// The relay has no record to hold the choice, so it is remembered under the mode. The config
// starts without model and effort, and the default offered is the one for endpoints.
TEST_F(NodesTest, ChooserOnAnUnknownRelayRemembersPerModeAndOffersTheNodeDefault) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("myrelay", "https://relay.example.net/v1", "", ""));
    start();
    const std::optional<ModelChooserSetup> setup = model_chooser_setup(*session);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->place, "API Key（未登記的節點）");
    EXPECT_EQ(default_choice(*setup), (std::pair<std::string, std::string>{"gpt-5.6-luna", "high"}));
    ASSERT_TRUE(apply_model_choice(*session, *setup, "gpt-r", "medium", nullptr));
    EXPECT_EQ(store->get_model(Mode::other_api), "gpt-r");
    EXPECT_EQ(store->get_effort(Mode::other_api), "medium");
}

// Three failures in a row: no model, a config that cannot be parsed and one that cannot be
// written. The setup is taken while the config is still good, as when the file changes behind an
// open dialog.
TEST_F(NodesTest, ChooserKeepsTheDialogOpenAndChangesNothingOnBadInput) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("custom", QERVO_URL, "gpt-5.6-luna", "high"));
    start();
    const std::optional<ModelChooserSetup> setup = model_chooser_setup(*session);
    ASSERT_TRUE(setup);
    const std::string store_before = *bytes_of(store->path);
    bool closed = false;

    EXPECT_FALSE(apply_model_choice(*session, *setup, "   ", "high", [&] { closed = true; }));
    EXPECT_THAT(new_lines(), ElementsAre("error: 請選一個模型。"));

    mark();
    // Not valid TOML, since the value is missing. The file must stay as it is, because writing
    // over it would destroy what the user was editing.
    write_codex_file(home(), "config.toml", "model = \n");
    EXPECT_FALSE(apply_model_choice(*session, *setup, "gpt-x", "high", [&] { closed = true; }));
    Lines shown = new_lines();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("error: 寫入 config.toml 失敗：\n")) << shown[0];
    EXPECT_EQ(*bytes_of(config_path()), "model = \n");

    mark();
    write_codex_file(home(), "config.toml", "model = \"a\"\n");
    // The config is valid again, so this time it is the write that fails.
    platform::set_read_only(config_path(), true);
    // EXPECT and not ASSERT, so that the next line still clears the read-only flag when this check
    // fails. Windows will not delete a file that has it, and the temporary folder must be
    // removable.
    EXPECT_FALSE(apply_model_choice(*session, *setup, "gpt-x", "high", [&] { closed = true; }));
    platform::set_read_only(config_path(), false);
    shown = new_lines();
    ASSERT_FALSE(shown.empty());
    // Other lines may come before the failure, so only the last one is compared.
    EXPECT_TRUE(shown.back().starts_with("error: 寫入 config.toml 失敗：\n")) << shown.back();
    EXPECT_EQ(*bytes_of(config_path()), "model = \"a\"\n");

    EXPECT_FALSE(closed);
    // The store must not remember a choice that never reached config.toml.
    EXPECT_EQ(*bytes_of(store->path), store_before);
}

// Codex lets the active profile override the top-level model, so a change at the top alone would
// have no effect while "work" is selected.
TEST_F(NodesTest, ChooserAlsoWritesTheActiveProfileTableAndLeavesNoJournal) {
    write_api_key(home(), RELAY_KEY);
    // The profile line comes first because in TOML a top-level key has to stand before the first
    // table header.
    write_codex_file(home(), "config.toml",
                     "profile = \"work\"\n" + provider_config("custom", QERVO_URL, "gpt-5.6-luna", "high") +
                         "[profiles.work]\nmodel = \"old\"\n[profiles.home]\nmodel = \"keep\"\n");
    start();
    const std::optional<ModelChooserSetup> setup = model_chooser_setup(*session);
    ASSERT_TRUE(setup);
    ASSERT_TRUE(apply_model_choice(*session, *setup, "gpt-x", "low", nullptr));
    const ordered_json cfg = config();
    EXPECT_EQ(cfg["model"], "gpt-x");
    EXPECT_EQ(cfg["profiles"]["work"]["model"], "gpt-x");
    // The profile had no effort of its own, so none is added and the top-level one goes on
    // applying.
    EXPECT_FALSE(cfg["profiles"]["work"].contains("model_reasoning_effort"));
    // A profile that is not selected keeps its model.
    EXPECT_EQ(cfg["profiles"]["home"]["model"], "keep");
    // A journal left behind would mark an unfinished change, so it has to be gone after a
    // successful one.
    EXPECT_FALSE(fs::exists(home() / "_switcher_backups" / "switch-journal.json"));
}

}  // namespace
}  // namespace tollvane::test
