/*
 * Tests the session, which ties the store, Codex's files, the host and the view together. A
 * refresh reads the Codex home into `state_obj`, learns accounts, keys and models into the store,
 * then calls the view's hooks in a fixed order. Other tests cover finding the home on first run,
 * noticing writes by other programs, adopting a provider table as an endpoint, and the mode cards
 * made from store and state. Most start from files written into a temporary home and compare the
 * exact host lines, which clear() and new_lines() cut into steps.
 */
#include "switching/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "endpoints/web_addresses.h"
#include "environment/app_paths.h"
#include "secrets/secrets.h"
#include "support/codex_fixtures.h"
#include "support/fake_env.h"
#include "support/scripted_host.h"
#include "support/stored_endpoint.h"
#include "support/temp_dir.h"
#include "util/paths.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string QERVO_URL(QERVO_BASE_URL);

// Records what a refresh repainted and which hooks it called, in order.
class RecordingView : public SessionView {
public:
    std::vector<std::string> calls;
    std::map<std::string, QuotaBadge> quotas;  // endpoint id -> badge

    // The argument goes into the recorded text, so a test can check which folder was shown;
    // show_state does the same with the mode.
    void show_home(const fs::path& home) override { calls.push_back("show_home " + path_to_utf8(home)); }
    void show_state(const CodexState& state) override {
        calls.push_back("show_state " + std::string(mode_name(state.mode)));
    }
    void rebuild_mode_buttons() override { calls.push_back("rebuild_mode_buttons"); }
    void refresh_quotas() override { calls.push_back("refresh_quotas"); }
    void rebuild_endpoint_list() override { calls.push_back("rebuild_endpoint_list"); }
    void refresh_skill() override { calls.push_back("refresh_skill"); }
    void refresh_saver() override { calls.push_back("refresh_saver"); }
    void maybe_auto_enable_saver() override { calls.push_back("maybe_auto_enable_saver"); }
    void fetch_usage() override { calls.push_back("fetch_usage"); }
    // An endpoint without an entry gets an empty badge. Reading a badge adds nothing to `calls`,
    // so it cannot disturb the order checks.
    QuotaBadge quota_for(const Endpoint& record) const override {
        const auto it = quotas.find(record.id);
        return it == quotas.end() ? QuotaBadge{} : it->second;
    }
};

// Each test gets a temporary folder, a fake environment, a scripted host and a recording view;
// start() then builds the store and session on top of them.
class SessionTest : public TempDirTest {
protected:
    void SetUp() override {
        // Both are process-wide globals. They are saved, reset here and put back in TearDown, so
        // one test's values cannot leak into the next.
        saved_from_temp_ = STORE_FROM_TEMP;
        saved_reason_ = STORE_FALLBACK_REASON;
        STORE_FROM_TEMP = false;
        STORE_FALLBACK_REASON.clear();
        // Detection looks for .codex under this folder, so the fake home keeps the developer's
        // real one out of the tests.
        env.home_path = dir / "user";
        fs::create_directories(env.home_path);
    }
    void TearDown() override {
        STORE_FROM_TEMP = saved_from_temp_;
        STORE_FALLBACK_REASON = saved_reason_;
    }

    // Creates the store over `store_file` (prepared or not) and the session.
    Session& start(const fs::path& store_file = {}) {
        // An empty argument means the default path. Starting again replaces store and session but
        // keeps host and view, so earlier lines and calls remain. The second argument identifies
        // the machine and user; a store file naming another one is reported as foreign.
        store = std::make_unique<Store>(store_file.empty() ? dir / "store/profiles.json" : store_file, "pc1|me");
        session = std::make_unique<Session>(*store, host, view, env);
        return *session;
    }
    // A started session on the Codex home `codex`, its first refresh done and forgotten.
    Session& started_on_home() {
        start();
        // Set directly instead of through set_home or first_run, so no folder search and no line
        // about the folder comes in.
        session->home = codex;
        session->refresh();
        clear();
        return *session;
    }
    void clear() {
        // The host's transcript cannot be emptied without losing its checks on answers, so its
        // length is remembered and new_lines() skips that many.
        host_lines_seen_ = host.transcript().size();
        view.calls.clear();
    }
    // Host lines since the last clear().
    std::vector<std::string> new_lines() const {
        const std::vector<std::string> all = host.lines();
        return {all.begin() + static_cast<std::ptrdiff_t>(host_lines_seen_), all.end()};
    }
    // Writes a config that uses the built-in endpoint's address, which is how the session
    // recognizes it as "qervo" although the provider is called "custom". An empty model or effort
    // stands for a setting that is not there.
    void endpoint_mode(const std::string& key, const std::string& model, const std::string& effort) {
        write_api_key(codex, key);
        write_codex_file(codex, "config.toml", provider_config("custom", QERVO_URL, model, effort));
    }

    FakeEnv env;
    ScriptedHost host;
    RecordingView view;
    // Declared before `session`, which refers to the store: members are destroyed in reverse
    // order, so the session goes first.
    std::unique_ptr<Store> store;
    std::unique_ptr<Session> session;
    // Lies inside env.home_path, so first_run can find it by itself once a test has written a file
    // there.
    fs::path codex = dir / "user/.codex";

private:
    bool saved_from_temp_ = false;
    std::string saved_reason_;
    std::size_t host_lines_seen_ = 0;
};

// ---------------------------------------------------------------- refresh

TEST_F(SessionTest, RefreshWithoutHomeDoesNothing) {
    // No home is an ordinary condition before the first run: the refresh returns with no state, no
    // painting and no message.
    start().refresh();
    EXPECT_FALSE(session->state_obj);
    EXPECT_THAT(view.calls, IsEmpty());
    EXPECT_THAT(host.lines(), IsEmpty());
}

TEST_F(SessionTest, RefreshCallsThePagesInOrderAndFetchesUsageOnlyForAnEndpointWithAUsageAddress) {
    endpoint_mode("sk-relay-1", "m1", "high");
    // The helper has already refreshed once and cleared the calls, so the list below comes from a
    // single refresh.
    started_on_home().refresh();
    EXPECT_THAT(view.calls,
                ElementsAre("show_state endpoint", "rebuild_mode_buttons", "refresh_quotas", "rebuild_endpoint_list",
                            "refresh_skill", "refresh_saver", "maybe_auto_enable_saver", "fetch_usage"));

    EndpointList list = store->endpoint_list();
    // Without a usage address there is nothing to ask, so fetch_usage drops off and the hook
    // before it becomes the last call.
    list[0].usage_path = "";
    store->save_endpoints(list);
    view.calls.clear();
    session->refresh();
    EXPECT_EQ(view.calls.back(), "maybe_auto_enable_saver");

    // The ChatGPT login leads to the same ending for another reason: the mode is no longer an
    // endpoint.
    write_chatgpt_login(codex, "a@example.com", "plus");
    view.calls.clear();
    session->refresh();
    EXPECT_EQ(view.calls.front(), "show_state chatgpt");
    EXPECT_EQ(view.calls.back(), "maybe_auto_enable_saver");
}

// Saving depends on whether the login data changed, not on the account name. The same file read
// twice gives one log line; a new refresh token under the same name is saved and logged again, so
// the stored copy stays usable for switching back.
TEST_F(SessionTest, ChatgptLoginIsSavedOnceAndAgainAfterEveryRenewal) {
    write_chatgpt_login(codex, "a@example.com", "plus", "rt-1");
    start();
    session->home = codex;
    session->refresh();
    EXPECT_THAT(host.log_lines(), ElementsAre("已記住 ChatGPT 帳號 a@example.com（加密保存，之後可一鍵切回）"));
    EXPECT_EQ(store->account_auth("a@example.com"), chatgpt_auth("a@example.com", "plus", "rt-1"));
    EXPECT_EQ(store->accounts()["a@example.com"]["plan"], "plus");

    clear();
    session->refresh();
    EXPECT_THAT(new_lines(), IsEmpty());

    write_chatgpt_login(codex, "a@example.com", "plus", "rt-2");  // Codex renewed its tokens
    session->refresh();
    EXPECT_THAT(new_lines(), ElementsAre("log: 已記住 ChatGPT 帳號 a@example.com（加密保存，之後可一鍵切回）"));
    EXPECT_EQ(store->account_auth("a@example.com"), chatgpt_auth("a@example.com", "plus", "rt-2"));
}

TEST_F(SessionTest, ForgottenAccountIsNotSavedWhileSignedIn) {
    write_chatgpt_login(codex, "gone@example.com", "team");
    start();
    // Forgetting comes before the home is set, so the very first refresh already sees both the
    // login and the user's wish. Otherwise each refresh would bring back an account the user
    // removed while Codex is still signed in to it.
    store->forget_account("gone@example.com");
    session->home = codex;
    session->refresh();
    EXPECT_THAT(host.lines(), IsEmpty());
    EXPECT_TRUE(store->accounts().empty());
}

TEST_F(SessionTest, ChatgptModelIsStoredWithoutALogLine) {
    write_chatgpt_login(codex, "a@example.com", "plus");
    write_codex_file(codex, "config.toml", "model = \"gpt-x\"\n");
    started_on_home();
    EXPECT_EQ(store->get_model(Mode::chatgpt), "gpt-x");
    // The second argument is the fallback for a missing value, so getting "unset" back proves that
    // nothing was stored.
    EXPECT_EQ(store->get_effort(Mode::chatgpt, "unset"), "unset");  // an empty effort is not stored
}

TEST_F(SessionTest, EndpointKeyIsLearnedOnceAndAChangedKeyAgain) {
    // No model or effort, so the key is the one thing to learn and a single log line is expected.
    endpoint_mode("sk-relay-1", "", "");
    start();
    session->home = codex;
    session->refresh();
    EXPECT_THAT(host.log_lines(), ElementsAre("已記住「Qervo API 節點」的 API Key"));
    EXPECT_EQ(store->endpoint_key("qervo"), "sk-relay-1");
    // Learning a key also marks it as seen under the endpoint's slot. That mark is what keeps the
    // next refresh silent.
    EXPECT_FALSE(store->auth_changed(endpoint_slot("qervo"), "sk-relay-1"));

    clear();
    session->refresh();
    EXPECT_THAT(new_lines(), IsEmpty());

    write_api_key(codex, "sk-relay-2");
    session->refresh();
    EXPECT_THAT(new_lines(), ElementsAre("log: 已記住「Qervo API 節點」的 API Key"));
    EXPECT_EQ(store->endpoint_key("qervo"), "sk-relay-2");
}

TEST_F(SessionTest, OpenaiKeyAndModelAreLearned) {
    write_api_key(codex, "sk-proj-abc");
    // With no provider named, the key belongs to OpenAI's own API and is stored under "openai".
    write_codex_file(codex, "config.toml", "model = \"gpt-o\"\nmodel_reasoning_effort = \"low\"\n");
    start();
    session->home = codex;
    session->refresh();
    EXPECT_THAT(host.log_lines(), ElementsAre("已記住目前的 OpenAI API Key"));
    EXPECT_EQ(store->get_key("openai"), "sk-proj-abc");
    EXPECT_EQ(store->get_model(Mode::openai_api), "gpt-o");
    EXPECT_EQ(store->get_effort(Mode::openai_api), "low");
    clear();
    session->refresh();
    EXPECT_THAT(new_lines(), IsEmpty());
}

TEST_F(SessionTest, FirstSightingOfAnEndpointModelIsOnlyRecordedALaterHandChangeUpdatesTheRecord) {
    endpoint_mode("sk-relay-1", "m1", "high");
    started_on_home();
    // The mark joins model and effort with a bar, "m1|high". The first sighting writes just this
    // mark; the record keeps its default model, because the file's values may be older than the
    // record.
    EXPECT_EQ(store->config_seen(endpoint_slot("qervo")), "m1|high");
    EXPECT_EQ((*stored_endpoint(*store, "qervo"))["model"], NODE_DEFAULT_MODEL);

    session->refresh();
    EXPECT_THAT(new_lines(), IsEmpty());

    // Edited by hand: a new model, no effort. The record keeps its effort.
    write_codex_file(codex, "config.toml", provider_config("custom", QERVO_URL, "m2", ""));
    session->refresh();
    EXPECT_THAT(new_lines(), ElementsAre("log: 已記住「Qervo API 節點」目前的模型 m2"));
    EXPECT_EQ((*stored_endpoint(*store, "qervo"))["model"], "m2");
    // A missing effort does not erase the recorded one, yet the mark becomes "m2|", so the same
    // file is not taken for a new change next time.
    EXPECT_EQ((*stored_endpoint(*store, "qervo"))["effort"], NODE_DEFAULT_EFFORT);
    EXPECT_EQ(store->config_seen(endpoint_slot("qervo")), "m2|");

    // Once the file names an effort again, it replaces the one in the record.
    write_codex_file(codex, "config.toml", provider_config("custom", QERVO_URL, "m3", "xhigh"));
    clear();
    session->refresh();
    EXPECT_EQ((*stored_endpoint(*store, "qervo"))["effort"], "xhigh");
}

TEST_F(SessionTest, UpdatingAnEndpointModelKeepsEntriesThatAreNotRecords) {
    endpoint_mode("sk-relay-1", "m1", "high");
    start();
    // Added to the raw JSON, since the typed endpoint list has no place for such an entry.
    store->data["endpoints"].push_back("not a record");
    // An earlier sighting of another model makes "m1" a change by hand. Without this mark the
    // refresh would just record it and leave the record untouched.
    store->mark_config_seen(endpoint_slot("qervo"), "m0|high");
    session->home = codex;
    session->refresh();
    ASSERT_EQ(store->data["endpoints"].size(), 2u);
    // Updating one record must not rewrite the list from the typed records, or the stray entry
    // would be lost.
    EXPECT_EQ(store->data["endpoints"][0]["model"], "m1");
    EXPECT_EQ(store->data["endpoints"][1], "not a record");
}

// A broken config.toml can hide which provider a key belongs to, so nothing is learned from
// auth.json either, even when that file can be read.
TEST_F(SessionTest, AFileWithAnErrorTeachesNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"config.toml parse error with a ChatGPT login",
         [&] {
             write_chatgpt_login(codex, "a@example.com", "plus");
             write_codex_file(codex, "config.toml", "model = \n");
         }},
        {"config.toml in UTF-16 with a relay key",
         [&] {
             write_api_key(codex, "sk-relay-1");
             // The byte 0xFF cannot occur in UTF-8, the encoding TOML requires, so this file fails
             // before its syntax matters.
             write_codex_file(codex, "config.toml", "\xFF\xFEm\0o\0");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty home; the host is shared, so a line logged by the first
        // case would fail the second as well.
        fs::remove_all(codex);
        c.prepare();
        start();
        session->home = codex;
        session->refresh();
        EXPECT_THAT(host.log_lines(), IsEmpty());
        EXPECT_TRUE(store->accounts().empty());
        // No marks are left behind, so the same login or key still counts as new once the file can
        // be read.
        EXPECT_FALSE(store->data.contains("auth_seen"));
        EXPECT_FALSE(store->data.contains("config_seen"));
    }
}

TEST_F(SessionTest, EachDistinctSaveErrorIsLoggedOnce) {
    write_file(dir / "blocker", "a file where the store wants a folder");
    endpoint_mode("sk-relay-1", "m1", "high");
    start();
    // The path runs through an ordinary file, so its folder cannot be created. That makes saving
    // fail on each platform and does not depend on permissions.
    store->path = dir / "blocker/profiles.json";
    session->set_home(codex, "手動選取");
    // Looks at the whole log, not the part since clear(), so the counts below add up over the
    // test.
    const auto warnings = [&] {
        std::vector<std::string> out;
        for (const std::string& line : host.log_lines())
            if (line.starts_with("⚠ 設定存檔失敗：")) out.push_back(line);
        return out;
    };
    ASSERT_FALSE(store->save_error.empty());
    EXPECT_THAT(warnings(), ElementsAre("⚠ 設定存檔失敗：" + store->save_error + "（輸入的 Key 不會被記住）"));

    session->refresh();
    // The refresh meets the same error text again and stays silent.
    EXPECT_EQ(warnings().size(), 1u);

    // Another blocking file changes the path and with it the error text, which therefore counts as
    // a new error.
    write_file(dir / "blocker2", "");
    store->path = dir / "blocker2/profiles.json";
    store->save();
    session->refresh();
    EXPECT_EQ(warnings().size(), 2u);
    EXPECT_NE(warnings()[0], warnings()[1]);
}

// ---------------------------------------------------------------- first run and the Codex home

TEST_F(SessionTest, ChangesByAnotherProgramRefreshOnceAndTheStoreKeepsThem) {
    endpoint_mode("sk-relay-1", "m1", "high");
    started_on_home();
    // The refresh itself wrote to the store. Such writes of the session's own must not be taken
    // for outside changes, or each refresh would cause another.
    EXPECT_FALSE(session->notice_outside_changes());
    EXPECT_THAT(view.calls, IsEmpty());

    // Codex's files: one refresh shows the new mode, a second look finds nothing new.
    write_chatgpt_login(codex, "a@example.com", "plus");
    EXPECT_TRUE(session->notice_outside_changes());
    EXPECT_EQ(view.calls.front(), "show_state chatgpt");
    clear();
    EXPECT_FALSE(session->notice_outside_changes());

    // The store, written by another program (the command line) while this one holds it in memory: the
    // session reads it again, and its own next save keeps the other program's endpoint.
    {
        // A second Store on the same path plays the other program; it shares the file but no
        // memory with the session's store.
        Store other(store->path, "pc1|me");
        EndpointList list = other.endpoint_list();
        list.push_back(Endpoint::from_json({{"id", "cli1"}, {"name", "From the terminal"}, {"base_url", QERVO_URL}}));
        other.save_endpoints(list);
    }
    EXPECT_TRUE(session->notice_outside_changes());
    EXPECT_TRUE(store->endpoint("cli1"));
    // Flipping a setting is simply a way to force a save. If the session still held its old copy,
    // this save would overwrite the file and drop "cli1".
    store->set_saver_enabled(!store->saver_enabled());
    // A fresh Store reads the file, so this checks the disk and not the session's memory.
    EXPECT_TRUE(Store(store->path, "pc1|me").endpoint("cli1"));
    EXPECT_FALSE(session->notice_outside_changes());

    // Two changes of the same size within one second are two changes (a switch while routing writes
    // only the endpoint's id, and a script may switch twice in a row).
    Store other(store->path, "pc1|me");
    other.set_routed_endpoint("aa");
    EXPECT_TRUE(session->notice_outside_changes());
    other.set_routed_endpoint("bb");
    EXPECT_TRUE(session->notice_outside_changes());
    EXPECT_EQ(store->routed_endpoint(), "bb");
}

TEST_F(SessionTest, FirstRunUsesTheRememberedHome) {
    write_chatgpt_login(codex, "a@example.com", "plus");
    start();
    // Placed in the loaded data, where first_run looks before it searches.
    store->data["codex_home"] = path_to_utf8(codex);
    session->first_run();
    EXPECT_EQ(session->home, codex);
    EXPECT_THAT(host.log_lines(), ElementsAre("設定檔：" + native_path_text(store->path),
                                              "Codex 資料夾：" + native_path_text(codex) + "（使用上次記住的路徑）",
                                              "已記住 ChatGPT 帳號 a@example.com（加密保存，之後可一鍵切回）"));
    // The folder is shown before the state that was read from it.
    EXPECT_EQ(view.calls.front(), "show_home " + path_to_utf8(codex));
    EXPECT_EQ(view.calls[1], "show_state chatgpt");
}

TEST_F(SessionTest, FirstRunDetectsWhenTheRememberedHomeIsGoneAndCountsTheOtherCandidates) {
    const fs::path other = dir / "elsewhere/.codex";
    write_codex_file(other, "config.toml", "");
    write_codex_file(codex, "config.toml", "");
    // Two homes now exist: the one named by the variable and the one under the user's folder. The
    // variable wins, and the other is counted as the one further candidate.
    env.vars["CODEX_HOME"] = path_to_utf8(other);
    start();
    // This folder was never created, so the remembered path is passed over and the search runs.
    store->data["codex_home"] = path_to_utf8(dir / "vanished");
    session->first_run();
    EXPECT_EQ(session->home, other);
    EXPECT_EQ(host.log_lines().back(),
              "Codex 資料夾：" + native_path_text(other) + "（自動偵測成功，另外找到 1 個候選）");
    // Remembered for the next start, on disk.
    EXPECT_EQ(Store(store->path, "pc1|me").data["codex_home"], path_to_utf8(other));

    env.vars.erase("CODEX_HOME");
    fs::remove_all(other);
    // The first run remembered the folder just deleted; an empty value means none is remembered.
    // One home is left, so the line has no count of others.
    store->data["codex_home"] = "";
    session->first_run();
    EXPECT_EQ(host.log_lines().back(), "Codex 資料夾：" + native_path_text(codex) + "（自動偵測成功）");
}

TEST_F(SessionTest, FirstRunWithNothingFoundExplainsAndOpensTheChooser) {
    start();
    // A cancelled chooser. The run ends without a home and asks no second time.
    host.answer_folder(std::nullopt);
    session->first_run();
    EXPECT_THAT(host.lines(),
                ElementsAre("log: 設定檔：" + native_path_text(store->path), "log: 找不到 .codex 資料夾。",
                            "info: 找不到 Codex 的設定資料夾 .codex\n\n請在接下來的視窗中手動選取它。常見位置：\n"
                            "    Windows：C:\\Users\\你的帳號\\.codex\n    macOS：/Users/你的帳號/.codex\n\n"
                            "提示：這個資料夾以點開頭，檔案總管可能預設隱藏。\n"
                            "可在檔案總管網址列直接貼上  %USERPROFILE%\\.codex  後按 Enter。",
                            "choose_folder: 請選擇 Codex 的 .codex 設定資料夾", "log: 已取消選取。"));
    // Entry 3 is the chooser, which opens in the user's folder because there is no home to start
    // from.
    EXPECT_EQ(host.transcript()[3].detail, path_to_utf8(env.home_path));
    EXPECT_FALSE(session->home);
}

TEST_F(SessionTest, EndpointEntriesThatAreNotRecordsAreReportedOnceByPlace) {
    // Places count from one over the raw list, bad entries included: "junk" is the 2nd and 5 the
    // 4th.
    write_file(dir / "store/profiles.json",
               R"({"endpoints": [{"id": "a", "name": "A"}, "junk", {"id": "b", "name": "B"}, 5]})");
    write_codex_file(codex, "config.toml", "");  // found at once: no folder question
    start();
    // Filters new_lines(), so after clear() an empty result means the second run repeated no
    // report.
    const auto reports = [&] {
        std::vector<std::string> out;
        for (const std::string& line : new_lines())
            if (line.starts_with("log: ⚠ 設定檔的節點清單")) out.push_back(line);
        return out;
    };
    session->first_run();
    EXPECT_THAT(
        reports(),
        ElementsAre("log: ⚠ 設定檔的節點清單（endpoints）第 2 筆不是節點資料，工具不會使用它，檔案裡的內容保持原樣。",
                    "log: ⚠ 設定檔的節點清單（endpoints）第 4 筆不是節點資料，工具不會使用它，檔案裡的內容保持原樣。"));
    clear();
    session->first_run();  // "重新偵測"
    EXPECT_THAT(reports(), IsEmpty());
}

TEST_F(SessionTest, FirstRunReportsTheStoresFindings) {
    // A damaged store cannot also be a foreign one: two stores, one after the other.
    write_file(dir / "damaged/profiles.json", "{ not json");
    write_codex_file(codex, "config.toml", "");
    start(dir / "damaged/profiles.json");
    session->first_run();
    const std::string damaged = store->load_error;
    // The copy's name ends in a part that varies, so only the beginning is compared.
    ASSERT_THAT(damaged,
                ::testing::StartsWith("設定檔損毀，讀不出來（JSONDecodeError）。原檔已另存為 profiles.json.corrupt-"));
    // The finding goes to the log first and then into a dialog, ahead of the line naming the store
    // file.
    EXPECT_EQ(host.lines()[0], "log: ⚠ " + damaged);
    EXPECT_EQ(host.lines()[1], "warning: " + damaged);

    // The store itself sits in one of the former places: only the other one is reported.
    const fs::path own = dir / "local/Tollvane/profiles.json";
    // The machine name differs from the "pc1|me" given to start(), which makes this a store from
    // another computer or user.
    write_file(own, R"({"machine": "office-pc|anna"})");
    write_file(dir / "roaming/Tollvane/profiles.json", "{}");
    // Both former places are set to folders in the temporary directory. One holds the store in use
    // and must not be reported as a leftover.
    env.vars["LOCALAPPDATA"] = path_to_utf8(dir / "local");
    env.vars["APPDATA"] = path_to_utf8(dir / "roaming");
    STORE_FROM_TEMP = true;
    STORE_FALLBACK_REASON = "/tmp/x（程式在暫存資料夾裡執行，多半是直接從壓縮檔點開的）";
    start(own);
    // The host still holds the lines of the damaged store; from here new_lines() covers the second
    // run alone.
    clear();
    session->first_run();
    // The full list fixes the order: the dialog about the archive, then the foreign store, the
    // store's path and why it is there, the leftover file, and the Codex folder last.
    EXPECT_THAT(
        new_lines(),
        ElementsAre("warning: 看起來你是直接從壓縮檔裡點開這個程式的。\n\n這樣程式其實是在暫存資料夾裡執行，"
                    "設定放在那裡關掉就不見，所以這次先存到系統資料夾。\n\n建議先把壓縮檔「解壓縮」到桌面或文件夾，"
                    "再執行裡面的 exe。",
                    "log: 偵測到設定來自另一台電腦或另一個 Windows 使用者（office-pc|anna）：解不開的 Key 不會使用，"
                    "請重新輸入。",
                    "log: 設定檔：" + native_path_text(own),
                    "log: 程式旁邊不能寫入（/tmp/x（程式在暫存資料夾裡執行，多半是直接從壓縮檔點開的）），"
                    "已改存到系統資料夾。",
                    "log: 發現舊版留下的設定檔：" + native_path_text(dir / "roaming/Tollvane/profiles.json") +
                        "（新版不會讀它，確認沒問題後可自行刪除）",
                    "log: Codex 資料夾：" + native_path_text(codex) + "（自動偵測成功）"));
}

TEST_F(SessionTest, PickHomeTakesACodexSubfolderSilentlyAndAsksAboutAnythingElse) {
    write_codex_file(codex, "config.toml", "");
    start();
    // The chosen folder is the parent of .codex. The subfolder is taken without a question, and
    // none is scripted, so asking would fail the test.
    host.answer_folder(dir / "user");
    session->pick_home();
    EXPECT_EQ(session->home, codex);
    EXPECT_EQ(host.log_lines()[0], "Codex 資料夾：" + native_path_text(codex) + "（手動選取）");

    const fs::path plain = dir / "plain";
    fs::create_directories(plain);
    const std::string question = "這個資料夾看起來不像 .codex：\n" + native_path_text(plain) +
                                 "\n\n裡面沒有 config.toml 或 auth.json。\n仍要使用嗎？";
    clear();
    // Answering no keeps the earlier home and changes nothing in the store.
    host.answer_folder(plain).answer_yes_no(false);
    session->pick_home();
    EXPECT_THAT(new_lines(),
                ElementsAre("choose_folder: 請選擇 Codex 的 .codex 設定資料夾", "ask_yes_no: " + question));
    // The last entry is the question, so the one before it is the chooser.
    EXPECT_EQ(host.transcript()[host.transcript().size() - 2].detail,
              path_to_utf8(*session->home));  // starts at the home
    EXPECT_EQ(session->home, codex);

    host.answer_folder(plain).answer_yes_no(true);
    session->pick_home();
    EXPECT_EQ(session->home, plain);
    EXPECT_EQ(store->data["codex_home"], path_to_utf8(plain));
    // A folder with neither file reads as logged out, not as an error.
    EXPECT_EQ(session->state_obj->mode, Mode::logged_out);
}

// ---------------------------------------------------------------- adoption

TEST_F(SessionTest, AdoptionTurnsTheProviderTableIntoARecord) {
    write_api_key(codex, "sk-mine-123");
    write_codex_file(codex, "config.toml",
                     provider_config("myrelay", "https://relay.example.net/v1", "gpt-r", "medium",
                                     "name = \"My Relay\"\nenv_key = \"MY_KEY\"\n"));
    started_on_home();
    // The relay's address matches no stored endpoint. That is the state adoption is meant for.
    ASSERT_EQ(session->state_obj->mode, Mode::other_api);
    session->adopt_current_provider();

    const ordered_json* record = stored_endpoint(*store, "node1");
    ASSERT_NE(record, nullptr);
    // Walking the record checks the order of its keys and that no other setting of the table
    // slipped in.
    std::vector<std::string> keys;
    for (auto it = record->begin(); it != record->end(); ++it) keys.push_back(it.key());
    EXPECT_THAT(keys, ElementsAre("id", "name", "provider", "adopted", "base_url", "wire_api", "requires_openai_auth",
                                  "model", "effort", "usage_path"));
    EXPECT_EQ(*record, ordered_json::parse(R"({"id": "node1", "name": "My Relay", "provider": "myrelay",
        "adopted": true, "base_url": "https://relay.example.net/v1", "wire_api": "responses",
        "requires_openai_auth": false, "model": "gpt-r", "effort": "medium", "usage_path": ""})"));
    // The key in auth.json is saved under the new record, so switching away and back needs no new
    // input.
    EXPECT_EQ(store->endpoint_key("node1"), "sk-mine-123");
    EXPECT_TRUE(store->managed_providers() == std::vector<std::string>{"custom"});  // never the user's table
    // The refresh afterwards finds Codex on the new record and has nothing to learn about its key.
    EXPECT_THAT(
        new_lines(),
        ElementsAre(
            "log: 已把 config.toml 裡的「My Relay」收編成節點",
            "info: 已加入節點「My Relay」。\n\n到「帳號與節點」分頁按「編輯」可以改名稱、模型與用量查詢路徑。"));
    // The refresh after adoption matches Codex's unchanged address with the new record, so the
    // mode turns from other_api into endpoint.
    EXPECT_EQ(session->state_obj->mode, Mode::endpoint);
    EXPECT_EQ(pill_text(*session->state_obj), "API Key（My Relay）");
}

TEST_F(SessionTest, AdoptionOfAReservedProviderDerivesAnIdAndFillsDefaults) {
    write_api_key(codex, "sk-x");
    // An address on the operator's host but under another path, so it does not match the built-in
    // endpoint and still counts as unknown.
    const std::string url = "https://" + std::string(OPERATOR_HOST) + "/other/v1";
    write_codex_file(codex, "config.toml", "model_provider = \"OpenAI\"\nopenai_base_url = \"" + url + "\"\n");
    started_on_home();
    ASSERT_EQ(session->state_obj->mode, Mode::other_api);
    session->adopt_current_provider();
    const ordered_json* record = stored_endpoint(*store, "node1");
    ASSERT_NE(record, nullptr);
    // The built-in provider name cannot be used for a table of one's own, so the record's id takes
    // its place; with no display name in the file, the id also serves as the name.
    EXPECT_EQ((*record)["provider"], "node1");
    EXPECT_EQ((*record)["name"], "node1");
    EXPECT_EQ((*record)["requires_openai_auth"], true);
    EXPECT_EQ((*record)["model"], NODE_DEFAULT_MODEL);
    EXPECT_EQ((*record)["effort"], NODE_DEFAULT_EFFORT);
    // The host decides this default: the operator's gets a usage path, while the foreign relay in
    // the test above got an empty one.
    EXPECT_EQ((*record)["usage_path"], "/me/usage");
}

TEST_F(SessionTest, AdoptionThatFailsValidationChangesNothing) {
    write_api_key(codex, "sk-x");
    write_codex_file(codex, "config.toml",
                     provider_config("dup", "https://relay.example.net/v1", "", "", "name = \"Qervo API 節點\"\n"));
    started_on_home();
    // A copy of all the data, so the comparison also catches a key, mark or setting stored before
    // the name clash was found.
    const ordered_json before = store->data;
    session->adopt_current_provider();
    EXPECT_THAT(new_lines(),
                ElementsAre("error: 沒辦法收編這個節點：\n已經有一個節點叫「Qervo API 節點」了，換個名字。"));
    EXPECT_EQ(store->data, before);
}

TEST_F(SessionTest, AdoptionNeedsAStateWithABaseUrl) {
    // No home and no state yet: the call returns without a word.
    start().adopt_current_provider();
    write_api_key(codex, "sk-proj-x");  // OpenAI's own API: no base URL
    started_on_home().adopt_current_provider();
    EXPECT_THAT(host.lines(), ElementsAre("log: 已記住目前的 OpenAI API Key"));
    // The one endpoint is the built-in one, so neither call added a record.
    EXPECT_EQ(store->endpoint_list().size(), 1u);
}

// ---------------------------------------------------------------- mode cards

TEST_F(SessionTest, CardsListChatgptEveryEndpointAndOpenaiWithHintsAndActiveMark) {
    endpoint_mode("sk-relay-1", "m1", "high");
    start();
    EndpointList list = store->endpoint_list();
    for (const char* id : {"node1", "node2", "node3"})
        list.push_back(Endpoint::from_json({{"id", id}, {"name", std::string("N-") + id}}));
    // Index 0 is the built-in endpoint, so 3 is "node3". Its card falls back to the id as title.
    list[3].name = "";
    store->save_endpoints(list);
    store->set_endpoint_key("node1", "sk-n1");
    store->save_account("a@example.com", chatgpt_auth("a@example.com", "plus"), "plus");
    store->save_account("b@example.com", chatgpt_auth("b@example.com", "pro"), "pro");
    session->home = codex;
    session->refresh();

    std::vector<std::string> rows;
    // A null quota lookup is allowed and leaves the percentages out of the subtitles.
    for (const ModeCardData& card : mode_cards(*store, &*session->state_obj, nullptr))
        rows.push_back(std::string(mode_name(card.mode)) + " " + card.endpoint_id + " | " + card.title + " | " +
                       card.subtitle + (card.active ? " | active" : ""));
    EXPECT_THAT(rows, ElementsAre("chatgpt  | ChatGPT 登入帳號 | 已存 2 個帳號",
                                  "endpoint qervo | Qervo API 節點 | ✓ 目前使用中 | active",
                                  "endpoint node1 | N-node1 | 已存 Key", "endpoint node2 | N-node2 | 需輸入 Key",
                                  "endpoint node3 | node3 | 需輸入 Key",
                                  "openai_api  | OpenAI 官方 API | 需 OpenAI 官方的 Key"));

    store->set_key("openai", "sk-proj-1");
    // A null state is allowed too and marks no card as active; the stored key now shows on the
    // OpenAI card.
    const std::vector<ModeCardData> none_active = mode_cards(*store, nullptr, nullptr);
    EXPECT_EQ(none_active.back().subtitle, "已存 Key");
    for (const ModeCardData& card : none_active) EXPECT_FALSE(card.active) << card.title;
}

TEST_F(SessionTest, NoCardIsActiveForAnUnknownRelay) {
    write_api_key(codex, "sk-x");
    write_codex_file(codex, "config.toml", provider_config("x", "https://relay.example.net/v1", "", ""));
    started_on_home();
    ASSERT_EQ(session->state_obj->mode, Mode::other_api);
    // An unknown relay has no card of its own, and its mode must not light up an endpoint or the
    // OpenAI card by mistake.
    for (const ModeCardData& card : mode_cards(*store, &*session->state_obj, nullptr)) EXPECT_FALSE(card.active);
}

TEST_F(SessionTest, CardSubtitlesShowTheQuotaAndAFailedKey) {
    endpoint_mode("sk-relay-1", "m1", "high");
    start();
    EndpointList list = store->endpoint_list();
    list.push_back(Endpoint::from_json({{"id", "node1"}, {"name", "Second"}}));
    store->save_endpoints(list);
    store->set_endpoint_key("node1", "sk-n1");
    session->home = codex;
    session->refresh();
    const auto subtitles = [&] {
        std::vector<std::string> out;
        // Endpoint cards alone carry a quota, so the ChatGPT and OpenAI cards are left out: entry
        // 0 is "qervo" and entry 1 is "node1".
        for (const ModeCardData& card :
             mode_cards(*store, &*session->state_obj, [&](const Endpoint& r) { return view.quota_for(r); }))
            if (card.mode == Mode::endpoint) out.push_back(card.subtitle);
        return out;
    };
    view.quotas["qervo"] = {12.4, QuotaStatus::ok};
    view.quotas["node1"] = {87.5, QuotaStatus::ok};
    // The text rounds to whole percents, 12.4 to 12 and 87.5 to 88.
    EXPECT_THAT(subtitles(), ElementsAre("✓ 目前使用中 · 剩餘 12%", "已存 Key · 剩餘 88%"));
    // Card 1 follows the ChatGPT card and is "qervo". Its `percent` keeps the unrounded 12.4.
    EXPECT_EQ(mode_cards(*store, nullptr, [&](const Endpoint& r) { return view.quota_for(r); })[1].percent, 12.4);

    view.quotas["qervo"] = {std::nullopt, QuotaStatus::bad_key};
    view.quotas["node1"] = {std::nullopt, QuotaStatus::bad_key};
    // On the active card the failure follows the mark of use; on the other it replaces the note
    // about the stored key, which would otherwise suggest that the key works.
    EXPECT_THAT(subtitles(), ElementsAre("✓ 目前使用中 · Key 已失效", "⚠ Key 已失效"));

    view.quotas["node1"] = {std::nullopt, QuotaStatus::error};  // a failed request shows no badge
    EXPECT_EQ(subtitles()[1], "已存 Key");
}

}  // namespace
}  // namespace tollvane::test
