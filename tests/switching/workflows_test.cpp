/*
 * Runs whole switches of Codex between relay endpoints, ChatGPT logins and the OpenAI API on real
 * files, then compares auth.json, config.toml, the store and the transcript. A test writes Codex's
 * files, calls start, queues answers on the scripted host, calls mark, runs a workflow and reads
 * new_lines, where logs, boxes, refreshes and busy changes stand in order. Failures come from
 * replaced file steps or from a config.toml that cannot be edited, and the old contents are
 * expected back unless restoring fails too. Further groups cover interrupted switches and their
 * journal, profile tables, the keyring setting, the context saver and the English texts.
 */
#include "switching/workflows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>

#include "endpoints/web_addresses.h"
#include "files/atomic_write.h"
#include "platform/platform.h"
#include "policies/saver.h"
#include "secrets/secrets.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "support/scripted_host.h"
#include "support/session_fixture.h"
#include "switching/session.h"
#include "util/i18n.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/toml_read.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

const std::string QERVO_URL(QERVO_BASE_URL);
// The two relay keys must pass the endpoint's key check without a question. They differ so that a
// test can put one in auth.json and the other in the store and see which one a switch wrote.
const std::string RELAY_KEY = "sk-relay-0123456789abcdefABCDEF";
const std::string OTHER_RELAY_KEY = "sk-relay-zyxwvutsrqponm987654";
// Has to be recognised as an official OpenAI key: the endpoint prompt questions it, while the
// OpenAI prompt takes it without asking.
const std::string OPENAI_KEY = "sk-proj-T3BlbkFJ0123456789abcdefghij";
// The closing text of a success box. The log line with the same message goes without it, which is
// why the expected pairs differ in this tail.
const std::string RESTART = "\n\n請重新啟動 Codex App 讓設定生效。";
const std::string NO_KEY = "log: 未提供 API Key，取消切換。";

// The note depends on the system the tests run on, so expected lines are built with it instead of
// naming one form of storage.
std::string stored_note() { return platform::is_windows() ? "（已用 Windows DPAPI 加密）" : "（未加密）"; }

// The view of a window with the Settings page: the saver hooks run the saver's operations, and what
// they show is recorded together with whether the box's handler was muted meanwhile.
class SaverView : public SessionView {
public:
    // Not owned. It must point at the live session before a refresh runs, because the saver hooks
    // dereference it; a test that builds its own session has to set it as well.
    Session* session = nullptr;
    struct Shown {
        bool ticked;
        std::string text;
        Tone tone;
        // The value of saver_box_syncing at the moment the box is set. It must be true then and
        // false again after the refresh.
        bool muted;
    };
    std::vector<Shown> shown;

    void show_home(const fs::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
    // The qualified name is required: inside the class the plain name finds this member, which
    // takes no argument, and hides the free function.
    void refresh_saver() override { tollvane::refresh_saver(*session); }
    void maybe_auto_enable_saver() override { tollvane::maybe_auto_enable_saver(*session); }
    void show_saver(bool ticked, const SaverStatus& status) override {
        // Recorded before the handler is called, so an unmuted call would leave its trace as
        // further entries: the handler would start a write or a warning from inside the refresh
        // and show the box again.
        shown.push_back({ticked, std::string(status.text), status.tone, session->saver_box_syncing()});
        // What the check box does when the refresh sets it: the handler runs and must ignore it.
        saver_toggled(*session, ticked);
    }
};

ProcessProbe codex_running() {
    ProcessProbe probe;
    // Set by hand, so the Windows wording and lookup are tested on other systems too.
    probe.windows = true;
    probe.image_paths = [] {
        // Two of the three paths are Codex, in different letter case. The question must name both
        // as "codex.exe、Codex.exe" and leave out explorer.exe, so the file name is matched without
        // regard to case and printed as found.
        return std::vector<std::string>{"C:\\Windows\\explorer.exe", "C:\\Users\\me\\AppData\\Local\\codex.exe",
                                        "C:\\tools\\Codex.exe"};
    };
    return probe;
}

class WorkflowTest : public SessionFixture<SaverView> {
protected:
    // Reading a missing file would dereference an empty optional. Tests that expect no file ask
    // fs::exists instead.
    std::string auth_text() const { return *bytes_of(auth_path()); }
    std::string config_text() const { return *bytes_of(config_path()); }
    ordered_json auth() const { return parse_json(auth_text()); }
    ordered_json config() const { return parse_toml(config_text()); }
    const CodexState& state() const { return *session->state_obj; }

    // config.toml selects exactly this provider, address, model and effort; auth.json holds the key only.
    void expect_on_endpoint(const std::string& provider, const std::string& base_url, const std::string& model,
                            const std::string& effort, const std::string& key) const {
        // cfg is const, and the const operator[] of the JSON library needs the key to exist, so
        // the provider's table must be there for the lookup of base_url. Top-level values go
        // through value(), which turns a missing key into an empty string and a plain test
        // failure.
        const ordered_json cfg = config();
        EXPECT_EQ(cfg.value("model_provider", ""), provider);
        EXPECT_EQ(cfg["model_providers"][provider].value("base_url", ""), base_url);
        EXPECT_EQ(cfg.value("model", ""), model);
        EXPECT_EQ(cfg.value("model_reasoning_effort", ""), effort);
        EXPECT_FALSE(cfg.contains("openai_base_url"));
        const ordered_json a = auth();
        EXPECT_EQ(a["auth_mode"], "apikey");
        EXPECT_EQ(a["OPENAI_API_KEY"], key);
        EXPECT_TRUE(a["tokens"].is_null());
        // Besides the files, this checks that the session was refreshed after writing and
        // classifies them as an endpoint.
        EXPECT_EQ(state().mode, Mode::endpoint);
    }
    // No relay is left in config.toml: Codex's built-in OpenAI provider with this model and effort.
    void expect_on_openai(const std::string& model, const std::string& effort) const {
        // auth.json and the mode are left out on purpose of this helper's scope: the OpenAI key, a
        // ChatGPT login and a logout all end with this shape of config.toml, and the tests check
        // the login part themselves.
        const ordered_json cfg = config();
        EXPECT_FALSE(cfg.contains("model_provider"));
        EXPECT_FALSE(cfg.contains("openai_base_url"));
        EXPECT_EQ(cfg.value("model", ""), model);
        EXPECT_EQ(cfg.value("model_reasoning_effort", ""), effort);
    }
};

// ---------------------------------------------------------------- endpoint

const std::string USER_CONFIG =
    "# my settings\n"
    "model = \"gpt-5\"\n"
    "approval_policy = \"never\"\n"
    "\n"
    "[projects.\"/home/me/work\"]\n"
    "trust_level = \"trusted\"\n";

// Pins the order of a full switch. The current login is saved before busy begins, a file is backed
// up before it is written, auth.json comes before config.toml, and the refresh runs before the
// success lines, so the state is already the new one when the box opens. Other tests rely on this
// order, for example when config.toml fails after auth.json was written.
TEST_F(WorkflowTest, EndpointWithStoredKeySwitchesWithoutAPromptAndSavesTheRenewedLogin) {
    write_chatgpt_login(home(), "amy@example.com", "plus", "rt-old");
    write_codex_file(home(), "config.toml", USER_CONFIG);
    start();
    // With a key in the store no ask_secret line may appear in the transcript.
    store->set_endpoint_key("qervo", RELAY_KEY);
    // Codex renewed its tokens after the last refresh; the switch must keep the newest ones.
    write_chatgpt_login(home(), "amy@example.com", "plus", "rt-new");
    mark();

    session->to_endpoint("qervo");

    // Backup names carry a time, which the transcript shows as {stamp}. The backslash in these
    // paths belongs to the message and is the same on other systems.
    EXPECT_THAT(
        new_lines(),
        ElementsAre("log: 已記住 ChatGPT 帳號 amy@example.com 最新的登入資料", "busy: on",
                    "log: 已備份 auth.json → _switcher_backups\\auth.json.{stamp}.bak", "log: 已寫入 auth.json",
                    "log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak", "log: 已寫入 config.toml",
                    "log: 已寫入環境變數 QERVO_API_KEY、OPENAI_API_KEY、OPENAI_BASE_URL",
                    "log: 呼叫節點 → " + QERVO_URL, "refresh",
                    "log: 已切換到「Qervo API 節點」，模型 gpt-5.6-luna / high。",
                    "info: 已切換到「Qervo API 節點」，模型 gpt-5.6-luna / high。" + RESTART, "busy: off"));
    // Compared byte by byte: the key is the sole credential left, and tokens and last_refresh
    // become null, so nothing of the ChatGPT login stays in the file.
    EXPECT_EQ(auth_text(), "{\n  \"auth_mode\": \"apikey\",\n  \"OPENAI_API_KEY\": \"" + RELAY_KEY +
                               "\",\n  \"tokens\": null,\n  \"last_refresh\": null\n}\n");
    // Shows how the text is edited in place. The existing model line changes where it stands, the
    // comment and approval_policy stay, new top-level keys follow the last top-level one, and the
    // new tables go in before [projects]. A top-level key placed after a table header would belong
    // to that table.
    EXPECT_EQ(config_text(),
              "# my settings\n"
              "model = \"gpt-5.6-luna\"\n"
              "approval_policy = \"never\"\n"
              "model_provider = \"custom\"\n"
              "model_reasoning_effort = \"high\"\n"
              "model_context_window = 272000\n"
              "model_auto_compact_token_limit = 240000\n"
              "\n"
              "[shell_environment_policy.set]\n"
              "QERVO_API_KEY = \"" +
                  RELAY_KEY + "\"\nOPENAI_API_KEY = \"" + RELAY_KEY + "\"\nOPENAI_BASE_URL = \"" + QERVO_URL +
                  "\"\n"
                  "\n"
                  "[model_providers.custom]\n"
                  "name = \"Qervo API 節點\"\n"
                  "base_url = \"" +
                  QERVO_URL +
                  "\"\n"
                  "requires_openai_auth = true\n"
                  "wire_api = \"responses\"\n"
                  "\n"
                  "[projects.\"/home/me/work\"]\n"
                  "trust_level = \"trusted\"\n");
    expect_on_endpoint("custom", QERVO_URL, "gpt-5.6-luna", "high", RELAY_KEY);
    EXPECT_EQ(store->account_auth("amy@example.com")["tokens"]["refresh_token"], "rt-new");
    // Three variables are written but two fingerprints are recorded: QERVO_API_KEY and
    // OPENAI_API_KEY hold the same key, and the set keeps it once beside the address.
    EXPECT_EQ(store->env_fps(),
              (std::set<std::string>{Store::key_fingerprint(RELAY_KEY), Store::key_fingerprint(QERVO_URL)}));
    // After the switch the store counts this key as known for the slot "ep:qervo", and the model
    // and effort are remembered as one text joined by "|".
    EXPECT_FALSE(store->auth_changed("ep:qervo", RELAY_KEY));
    EXPECT_EQ(store->config_seen("ep:qervo"), "gpt-5.6-luna|high");
    EXPECT_FALSE(host.busy());
}

TEST_F(WorkflowTest, SecondSwitchToTheSameEndpointRewritesOnlyAuthJson) {
    // Starts with another key and without config.toml, so the first switch has one file to back up
    // and creates the other.
    write_api_key(home(), OTHER_RELAY_KEY);
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    session->to_endpoint("qervo");
    const std::string config_after_first = config_text();
    const std::size_t backups_after_first = backup_contents().size();  // auth.json only: no config.toml yet
    mark();

    session->to_endpoint("qervo");

    // auth.json is backed up and written again although it already holds the key. config.toml
    // would come out the same, so neither a backup nor a write of it is reported, yet the
    // environment line still appears.
    EXPECT_THAT(
        new_lines(),
        ElementsAre("busy: on", "log: 已備份 auth.json → _switcher_backups\\auth.json.{stamp}.bak",
                    "log: 已寫入 auth.json", "log: 已寫入環境變數 QERVO_API_KEY、OPENAI_API_KEY、OPENAI_BASE_URL",
                    "log: 呼叫節點 → " + QERVO_URL, "refresh",
                    "log: 已切換到「Qervo API 節點」，模型 gpt-5.6-luna / high。",
                    "info: 已切換到「Qervo API 節點」，模型 gpt-5.6-luna / high。" + RESTART, "busy: off"));
    // The first switch found just auth.json to copy, which makes one backup; the second adds one
    // more for auth.json and none for the unchanged config.toml.
    EXPECT_EQ(backups_after_first, 1u);
    EXPECT_EQ(backup_contents().size(), 2u);
    EXPECT_EQ(config_text(), config_after_first);
    expect_on_endpoint("custom", QERVO_URL, "gpt-5.6-luna", "high", RELAY_KEY);
}

TEST_F(WorkflowTest, EndpointKeyIsAskedForCheckedAndStoredEvenWhenTheSwitchFails) {
    // Both forms define the provider table without its own header; a header would define it twice.
    const std::string configs[] = {
        "model_providers = { custom = { base_url = \"https://x.example/v1\" } }\n",
        "[model_providers]\ncustom.base_url = \"https://x.example/v1\"\n",
    };
    for (const std::string& original : configs) {
        SCOPED_TRACE(original);
        // The key typed in the first round is stored even though that switch fails. Without a new
        // store the second round would find it and not ask.
        fs::remove_all(dir / "store");
        write_chatgpt_login(home(), "amy@example.com", "plus");
        write_codex_file(home(), "config.toml", original);
        const std::string original_auth = auth_text();
        start();
        // The pasted key has blanks around it and a line break after its tenth character,
        // "sk-relay-0" and then the rest. It must be stored as the unbroken RELAY_KEY.
        host.answer_secret(" " + RELAY_KEY.substr(0, 10) + "\n" + RELAY_KEY.substr(10) + " ");

        session->to_endpoint("qervo");

        const std::string message =
            "ConfigError: 你的 config.toml 用內嵌或點號寫法設定 model_providers，工具沒辦法安全地修改它。\n"
            "請改成 [model_providers.custom] 這種表頭寫法後再切換。";
        // auth.json is already written when the edit of config.toml is refused, so it has to be
        // put back. config.toml has no backup line, because the refusal comes before its backup.
        EXPECT_THAT(new_lines(),
                    ElementsAre("ask_secret: 請貼上「Qervo API 節點」的 API Key（通常以 sk- 開頭）：",
                                "log: 已儲存「Qervo API 節點」的 API Key：" + mask_key(RELAY_KEY) + stored_note(),
                                "busy: on", "log: 已備份 auth.json → _switcher_backups\\auth.json.{stamp}.bak",
                                "log: 已寫入 auth.json", "log: 切換失敗：" + message + "（已還原 auth.json）",
                                "error: 切換失敗：\n" + message + "\n\n已經還原成切換前的狀態，什麼都沒有改。",
                                "refresh", "busy: off"));
        EXPECT_EQ(auth_text(), original_auth);
        EXPECT_EQ(config_text(), original);
        // Storing the key happens before the switch and is not part of what gets undone, so a
        // second attempt need not ask again.
        EXPECT_EQ(store->endpoint_key("qervo"), RELAY_KEY);
        EXPECT_FALSE(store->auth_changed("ep:qervo", RELAY_KEY));
        EXPECT_EQ(state().mode, Mode::chatgpt);
    }
}

TEST_F(WorkflowTest, RefusedOrCancelledEndpointKeyWritesNothing) {
    // No answer at all and an answer of blanks both end in the same cancel line. The key with
    // non-ASCII characters first gets an error box, and the OpenAI key a warning question whose
    // default is no.
    const struct {
        const char* name;
        std::optional<std::string> answer;
        std::optional<bool> keep_openai_key;  // the answer to the key-check question, when it comes
        Lines lines;                          // after the prompt
    } cases[] = {
        {"cancel", std::nullopt, std::nullopt, {NO_KEY}},
        {"blank", "  \t ", std::nullopt, {NO_KEY}},
        {"not ASCII", "sk-relay-金鑰", std::nullopt, {"error", NO_KEY}},
        {"OpenAI key refused",
         OPENAI_KEY,
         false,
         {"ask_yes_no warning default_no", "log: Key 看起來是 OpenAI 官方的，已取消。", NO_KEY}},
    };
    write_chatgpt_login(home(), "amy@example.com", "plus");
    const std::string original_auth = auth_text();
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mark();
        host.answer_secret(c.answer);
        // Answers are queued before the workflow asks, so one is added just for the case whose
        // question comes; otherwise it would be left waiting for a later question.
        if (c.keep_openai_key) host.answer_yes_no(*c.keep_openai_key);
        session->to_endpoint("qervo");
        Lines got = new_lines();
        ASSERT_FALSE(got.empty());
        // The first line is the prompt, the same in the four cases. The check above keeps erase
        // from running on an empty list.
        got.erase(got.begin());
        // Only the kind of a box: the texts of clean_key and key_mismatch are their own modules'.
        for (std::string& line : got)
            if (!line.starts_with("log")) line = line.substr(0, line.find(':'));
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(store->endpoint_key("qervo"), "");
    }
    // Checked after the loop: none of the refused keys led to a write, and config.toml was not
    // even created.
    EXPECT_EQ(auth_text(), original_auth);
    EXPECT_FALSE(fs::exists(config_path()));
}

TEST_F(WorkflowTest, ApplyingAnEditTakesTheKeyFromAuthJsonAndSkipsTheRunningCodexQuestion) {
    // Both files together say that Codex is on this relay with this key. The test stores no key
    // for the endpoint itself, so the value expected at the end can come from auth.json alone.
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", provider_config("custom", QERVO_URL, "m-old", "low"));
    start();
    session->process_probe = codex_running();  // no question comes: the editor re-applies at once
    EndpointList list = store->endpoint_list();
    list[0].model = "m-new";
    list[0].provider = "";  // an empty provider writes "custom"
    store->save_endpoints(list);
    mark();

    // The second argument marks the call as applying an edited endpoint. It changes the wording to
    // "applied" and leaves out the question about the running Codex.
    session->to_endpoint("qervo", true);

    const Lines got = new_lines();
    // Guards the iterator arithmetic below. The last three lines are compared, so the file and
    // environment lines before them stay open here.
    ASSERT_GE(got.size(), 3u);
    EXPECT_THAT(
        Lines(got.end() - 3, got.end()),
        ElementsAre("log: 已把「Qervo API 節點」的新設定套用到 Codex，模型 m-new / high。",
                    "info: 已把「Qervo API 節點」的新設定套用到 Codex，模型 m-new / high。" + RESTART, "busy: off"));
    expect_on_endpoint("custom", QERVO_URL, "m-new", "high", RELAY_KEY);
    EXPECT_EQ(store->endpoint_key("qervo"), RELAY_KEY);

    // With neither a stored key nor one in auth.json there is nothing to apply.
    store->set_endpoint_key("qervo", "");
    write_codex_file(home(), "auth.json", "{}");
    mark();
    session->to_endpoint("qervo", true);
    EXPECT_THAT(new_lines(), ElementsAre(NO_KEY));
}

TEST_F(WorkflowTest, VanishedEndpointIsReportedBeforeAnythingIsWritten) {
    start();
    // The id is looked up before the key prompt and before busy, so an endpoint deleted meanwhile
    // leads to one error box, a refresh and no file in the home.
    session->to_endpoint("gone");
    EXPECT_THAT(new_lines(), ElementsAre("error: 找不到這個節點，可能已被刪除。", "refresh"));
    EXPECT_THAT(files_in_home(), IsEmpty());
}

// A provider table the user wrote stays theirs: switching to it keeps its extra keys and never enters
// it in the managed list, so leaving it later keeps it too. The managed "custom" table goes.
TEST_F(WorkflowTest, HandWrittenProviderTableSurvivesWhileTheManagedOneIsRemoved) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml",
                     "model_provider = \"custom\"\n\n"
                     "[model_providers.custom]\nbase_url = \"" +
                         QERVO_URL +
                         "\"\n\n"
                         "[model_providers.mine]\n"
                         "# my relay\n"
                         "base_url = \"https://mine.example/v1\"\n"
                         "env_key = \"MINE_KEY\"\n");
    start();
    // The address is given with a trailing slash and must come out without it, in the environment
    // value as in the comparison with the user's own base_url line, which stays as written.
    add_endpoint({{"id", "node1"},
                  {"name", "Mine"},
                  {"provider", "mine"},
                  {"base_url", "https://mine.example/v1/"},
                  {"model", "m1"},
                  {"effort", "medium"}});
    store->set_endpoint_key("node1", OTHER_RELAY_KEY);
    mark();

    session->to_endpoint("node1");

    EXPECT_THAT(new_lines(), ::testing::Contains("log: 已移除用不到的 [model_providers.custom]"));
    // The user's comment and env_key keep their places, and the missing name, requires_openai_auth
    // and wire_api are appended to the same table. The [model_providers.custom] table is gone, and
    // the environment table stands ahead of the user's one.
    EXPECT_EQ(config_text(),
              "model_provider = \"mine\"\n"
              "model = \"m1\"\n"
              "model_reasoning_effort = \"medium\"\n"
              "model_context_window = 272000\n"
              "model_auto_compact_token_limit = 240000\n"
              "\n"
              "[shell_environment_policy.set]\n"
              "QERVO_API_KEY = \"" +
                  OTHER_RELAY_KEY + "\"\nOPENAI_API_KEY = \"" + OTHER_RELAY_KEY +
                  "\"\nOPENAI_BASE_URL = \"https://mine.example/v1\"\n"
                  "\n"
                  "[model_providers.mine]\n"
                  "# my relay\n"
                  "base_url = \"https://mine.example/v1\"\n"
                  "env_key = \"MINE_KEY\"\n"
                  "name = \"Mine\"\n"
                  "requires_openai_auth = true\n"
                  "wire_api = \"responses\"\n");
    expect_on_endpoint("mine", "https://mine.example/v1", "m1", "medium", OTHER_RELAY_KEY);
    EXPECT_EQ(store->managed_providers(), Lines{"custom"});

    host.answer_ok_cancel(true);  // no account saved: log out
    session->to_chatgpt();
    const ordered_json cfg = config();
    EXPECT_EQ(cfg["model_providers"]["mine"].value("env_key", ""), "MINE_KEY");
    // The three values were written by the switch before, so leaving the endpoint removes them;
    // the table itself stays behind, empty.
    EXPECT_TRUE(cfg["shell_environment_policy"]["set"].empty());
    expect_on_openai("gpt-5.6-luna", "high");
}

// Blanks inside a quoted key belong to it: the user's `" relay"` and `" old "` tables are not the tool's
// `relay` and `old`, so the switch neither writes into the one nor removes the other.
TEST_F(WorkflowTest, QuotedProviderNamesWithBlanksAreOtherTables) {
    write_api_key(home(), RELAY_KEY);
    // One name uses a basic string and the other a literal string, so both kinds of TOML quoting
    // are covered.
    const std::string users_tables =
        "[model_providers.\" relay\"]\n"
        "base_url = \"https://theirs.example/v1\"\n"
        "\n"
        "[model_providers.' old ']\n"
        "base_url = \"https://old.example/v1\"\n";
    write_codex_file(home(), "config.toml", users_tables);
    start();
    // Puts "old" on the list of tables the switch may remove. If the blanks in ' old ' were
    // trimmed, the user's table would match this entry and be deleted.
    store->add_managed_provider("old");
    add_endpoint({{"id", "node1"}, {"name", "Relay"}, {"provider", "relay"}, {"base_url", "https://relay.example/v1"}});
    store->set_endpoint_key("node1", OTHER_RELAY_KEY);

    session->to_endpoint("node1");

    const std::string text = config_text();
    // The two tables must survive as one unbroken piece of text, so nothing may be inserted
    // between or inside them.
    EXPECT_NE(text.find(users_tables), std::string::npos) << text;
    const ordered_json providers = config()["model_providers"];
    // Exact equality: a single base_url and nothing else, so no name or wire_api slipped in from
    // the endpoint called relay.
    EXPECT_EQ(providers[" relay"], (ordered_json{{"base_url", "https://theirs.example/v1"}}));
    EXPECT_EQ(providers[" old "], (ordered_json{{"base_url", "https://old.example/v1"}}));
    expect_on_endpoint("relay", "https://relay.example/v1", "gpt-5.6-luna", "high", OTHER_RELAY_KEY);
}

TEST_F(WorkflowTest, UsersOwnEnvironmentValueIsLeftAloneAndReported) {
    write_api_key(home(), OTHER_RELAY_KEY);
    // OPENAI_API_KEY is the user's own value and matches nothing the tool would write, while
    // PATH_EXTRA is a name the tool does not use.
    write_codex_file(home(), "config.toml",
                     "[shell_environment_policy.set]\nOPENAI_API_KEY = \"sk-mine-own\"\nPATH_EXTRA = \"1\"\n");
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    store->set_key("openai", OPENAI_KEY);
    mark();

    session->to_endpoint("qervo");
    const Lines first = new_lines();
    // Skips the first five lines: busy, then a backup and a write for each of the two files.
    // OPENAI_BASE_URL is reported as untouched too, although the user has not set it, because it
    // is held back together with the key.
    EXPECT_THAT(Lines(first.begin() + 5, first.begin() + 8),
                ElementsAre("log: 已寫入環境變數 QERVO_API_KEY",
                            "log: 沒有動環境變數 OPENAI_API_KEY、OPENAI_BASE_URL："
                            "那是你自己設定的值（或用了內嵌寫法），工具不覆蓋也不刪除",
                            "log: 呼叫節點 → " + QERVO_URL));
    // The relay's address beside the user's own key would send that key to the relay.
    ordered_json set = config()["shell_environment_policy"]["set"];
    // An ordered_json object compares its members in order, so this also shows that the tool's
    // value was added after the user's two.
    EXPECT_EQ(set,
              (ordered_json{{"OPENAI_API_KEY", "sk-mine-own"}, {"PATH_EXTRA", "1"}, {"QERVO_API_KEY", RELAY_KEY}}));
    mark();

    session->to_openai();
    // Going to OpenAI removes QERVO_API_KEY, which was the tool's, and names OPENAI_API_KEY as
    // left alone. OPENAI_BASE_URL is not mentioned this time, as there is none to hold back.
    EXPECT_THAT(
        new_lines(),
        ElementsAre("busy: on", "log: 已備份 auth.json → _switcher_backups\\auth.json.{stamp}.bak",
                    "log: 已寫入 auth.json", "log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak",
                    "log: 已寫入 config.toml", "log: 已移除用不到的 [model_providers.custom]",
                    "log: 沒有動環境變數 OPENAI_API_KEY：那是你自己設定的值（或用了內嵌寫法），工具不覆蓋也不刪除",
                    "log: 呼叫節點 → OpenAI 官方 (" + std::string(OPENAI_API_HOST) + ")", "refresh",
                    "log: 已切換到原生 OpenAI API，模型 gpt-5.6-luna。",
                    "info: 已切換到原生 OpenAI API，模型 gpt-5.6-luna。" + RESTART, "busy: off"));
    set = config()["shell_environment_policy"]["set"];
    EXPECT_EQ(set, (ordered_json{{"OPENAI_API_KEY", "sk-mine-own"}, {"PATH_EXTRA", "1"}}));
}

TEST_F(WorkflowTest, ExposureOffRemovesOwnValuesAndRecordsNothing) {
    write_api_key(home(), RELAY_KEY);
    // These count as the tool's values because they equal the endpoint's key and its address; the
    // extra slash at the end of the address must not hide that.
    write_codex_file(home(), "config.toml",
                     "[shell_environment_policy.set]\nQERVO_API_KEY = \"" + RELAY_KEY + "\"\nOPENAI_BASE_URL = \"" +
                         QERVO_URL + "/\"\n");
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    // With the flag off a switch still cleans up its own old values, but writes no new ones and
    // leaves no fingerprints.
    store->set_flag(FLAG_ENV_INJECT, false);
    mark();

    session->to_endpoint("qervo");

    for (const std::string& line : new_lines()) EXPECT_FALSE(line.starts_with("log: 已寫入環境變數")) << line;
    EXPECT_TRUE(config()["shell_environment_policy"]["set"].empty());
    EXPECT_THAT(store->env_fps(), IsEmpty());
}

// ---------------------------------------------------------------- context saver in a switch

TEST_F(WorkflowTest, SaverAddsOnlyMissingValuesAndRemovesOnlyItsOwn) {
    write_api_key(home(), RELAY_KEY);
    // Half of the pair is set by the user, to a value other than the saver's 272000.
    write_codex_file(home(), "config.toml", "model_context_window = 128000\n");
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    store->set_key("openai", OPENAI_KEY);

    session->to_endpoint("qervo");
    // The window of 128000 stays as the user's choice and just the missing limit is filled in with
    // 240000.
    EXPECT_EQ(config()["model_context_window"], 128000);
    EXPECT_EQ(config()["model_auto_compact_token_limit"], 240000);

    // With the saver off, the next switch takes out values equal to its own. The limit of 240000
    // matches and goes; the window of 128000 does not match and stays.
    store->set_flag(FLAG_SAVER, false);
    session->to_openai();
    EXPECT_EQ(config()["model_context_window"], 128000);
    EXPECT_FALSE(config().contains("model_auto_compact_token_limit"));
    expect_on_openai("gpt-5.6-luna", "high");
}

// ---------------------------------------------------------------- preflight

TEST_F(WorkflowTest, RunningCodexIsConfirmedBeforeTheSwitch) {
    write_api_key(home(), OTHER_RELAY_KEY);
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    session->process_probe = codex_running();
    const std::string question =
        "ask_ok_cancel: 偵測到 Codex 還在執行中：\n    codex.exe、Codex.exe\n\nCodex 是在啟動時把 auth.json "
        "讀進記憶體的，沒有完全關閉就切換，設定不會生效、還可能被執行中的程式覆蓋回去。\n\n請先完全關閉 Codex "
        "App（新版改名叫 ChatGPT）：\n  1. 在 App 裡結束\n  2. 檢查螢幕右下角工作列通知區域是否還有它的小圖示\n  "
        "3. 若有，在圖示上按右鍵 → Exit\n\n關好後按「確定」繼續，或按「取消」返回。";
    const std::string original_auth = auth_text();
    mark();

    // Cancelling ends the switch with the question as the sole line: busy is not reached,
    // auth.json is unchanged and config.toml is not created.
    host.answer_ok_cancel(false);
    session->to_endpoint("qervo");
    EXPECT_THAT(new_lines(), ElementsAre(question));
    EXPECT_EQ(auth_text(), original_auth);
    EXPECT_FALSE(fs::exists(config_path()));
    mark();

    host.answer_ok_cancel(true);  // the user's word is taken although Codex still runs
    session->to_endpoint("qervo");
    const Lines got = new_lines();
    // The question comes before busy: on, so the window is not marked busy while the user is out
    // closing Codex.
    EXPECT_EQ(got.front(), question);
    EXPECT_EQ(got[1], "busy: on");
    expect_on_endpoint("custom", QERVO_URL, "gpt-5.6-luna", "high", RELAY_KEY);
}

TEST_F(WorkflowTest, RunningCodexOffWindowsIsNamedWithoutTheTrayAdvice) {
    start();
    session->process_probe.windows = false;
    // Off Windows the lookup uses the executable and the arguments. The native binary is shown as
    // "codex", node running a script named codex as "codex (node)", and bash is left out.
    session->process_probe.processes = [] {
        return std::vector<platform::ProcessEntry>{
            {"/usr/lib/node_modules/@openai/codex/vendor/x86_64-unknown-linux-musl/codex/codex", {"codex"}},
            {"/usr/bin/node", {"node", "/usr/local/bin/codex", "--yolo"}},
            {"/usr/bin/bash", {"bash"}}};
    };
    mark();
    host.answer_ok_cancel(false);
    // No OpenAI key is stored, yet no key prompt appears: the running Codex is asked about first,
    // and cancelling there ends everything.
    session->to_openai();
    EXPECT_THAT(new_lines(),
                ElementsAre("ask_ok_cancel: 偵測到 Codex 還在執行中：\n    codex、codex (node)\n\nCodex 是在啟動時把 "
                            "auth.json 讀進記憶體的，沒有完全關閉就切換，設定不會生效、還可能被執行中的程式覆蓋回去。"
                            "\n\n請先完全關閉 Codex：終端機裡執行中的 codex 與 Codex App 都要結束。\n\n"
                            "關好後按「確定」繼續，或按「取消」返回。"));
    EXPECT_FALSE(fs::exists(auth_path()));
}

TEST_F(WorkflowTest, NoCodexHomeStopsEveryWorkflow) {
    // Built by hand instead of by start, so the session has no home chosen. The store is made
    // first, because the session is constructed with a reference to it.
    store = std::make_unique<Store>(dir / "store/profiles.json", "pc1|me");
    session = std::make_unique<Session>(*store, host, view);
    // saver_toggled puts the box back through the view, which needs its session pointer for that.
    view.session = session.get();
    session->to_endpoint("qervo");
    session->to_chatgpt();
    session->to_openai();
    // The toggle stops at the same check as the three switches, which makes four equal warnings.
    saver_toggled(*session, true);
    EXPECT_THAT(host.lines(), ElementsAre("warning: 還沒選好 .codex 資料夾。", "warning: 還沒選好 .codex 資料夾。",
                                          "warning: 還沒選好 .codex 資料夾。", "warning: 還沒選好 .codex 資料夾。"));
    // The clicked box goes back to what the missing file says: off (and muted, or the four warnings
    // above would be five).
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_FALSE(view.shown[0].ticked);
    EXPECT_EQ(view.shown[0].text, "○ 未啟用");
    EXPECT_FALSE(fs::exists(config_path()));
}

// ---------------------------------------------------------------- failures

TEST_F(WorkflowTest, FailureRestoresBothFilesAndSaysWhatHappened) {
    // Codex starts on the relay, so a switch to OpenAI has to change both files, and a half
    // finished one would leave the OpenAI key beside the relay's address.
    const std::string original_config =
        "model_provider = \"custom\"\n\n[model_providers.custom]\nbase_url = \"" + QERVO_URL + "\"\n";
    const std::string restored = "已經還原成切換前的狀態，什麼都沒有改。";
    struct Case {
        const char* name;
        bool fail_refresh;       // the refresh inside finish throws
        int fail_config_write;   // the config.toml replacement throws this often (0: never)
        int fail_auth_restores;  // putting auth.json back fails this often
        bool busy_auth;          // the auth.json replacement is refused until the retry time is over
        std::string log_tail;    // after "切換失敗：{kind}: {text}"
        std::string closing;
    };
    // The rows follow the point of failure. Failing at config.toml leaves one file to restore,
    // failing in the refresh leaves two, and a refused auth.json leaves none, which is why the
    // closing sentence speaks of unchanged files there. The two rows whose restore fails expect
    // the same first box and part in what the refresh after it finds.
    const Case cases[] = {
        {"config write fails", false, 1, 0, false, "（已還原 auth.json）", restored},
        {"refresh fails", true, 0, 0, false, "（已還原 auth.json、config.toml）", restored},
        {"restore fails once", false, 1, 1, false, "（⚠ auth.json 還原失敗）",
         "⚠ auth.json 沒能還原，Codex 可能停在切換一半。請關掉 Codex 後再切換一次。"},
        {"restore keeps failing", false, 1, 2, false, "（⚠ auth.json 還原失敗）",
         "⚠ auth.json 沒能還原，Codex 可能停在切換一半。請關掉 Codex 後再切換一次。"},
        {"auth.json busy", false, 0, 0, true, "", "設定檔都沒有被改動。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Home and store are cleared so that neither a journal nor a learned key from one case
        // reaches the next.
        fs::remove_all(home());
        fs::remove_all(dir / "store");
        write_api_key(home(), OTHER_RELAY_KEY);
        write_codex_file(home(), "config.toml", original_config);
        const std::string original_auth = auth_text();
        start();
        store->set_endpoint_key("qervo", RELAY_KEY);
        store->set_key("openai", OPENAI_KEY);

        int config_failures = 0;
        int auth_writes = 0;
        // A clock that moves only when the code under test sleeps; it lets the retry time for a
        // busy file run out without real waiting.
        std::chrono::steady_clock::time_point clock{};
        ReplaceSteps steps;
        steps.replace = [&](const fs::path& from, const fs::path& to) {
            const std::string name = path_to_utf8(to.filename());
            // The writes fail as often as the case says and then go through, so restoring
            // config.toml later is not hindered.
            if (name == "config.toml" && config_failures < c.fail_config_write) {
                ++config_failures;
                throw OSError("[Errno 28] No space left on device: 'config.toml'", 28);
            }
            if (name == "auth.json") {
                ++auth_writes;
                // The switch's own write is refused on each attempt, so it ends with the busy
                // error and nothing needs to be restored.
                if (c.busy_auth) throw PermissionError("[WinError 32] sharing violation", 32);
                // Write 1 is the switch's own and passes; from write 2 on auth.json is being put
                // back. With one failure, write 2 fails and write 3, made by the following
                // refresh, works. With two, writes 2 and 3 both fail and the home stays half
                // switched.
                if (auth_writes >= 2 && auth_writes < 2 + c.fail_auth_restores)
                    throw OSError("[Errno 5] Input/output error", 5);
            }
            platform::replace_file(from, to);
        };
        steps.now = [&] { return clock; };
        steps.sleep = [&](std::chrono::duration<double> pause) {
            clock += std::chrono::duration_cast<std::chrono::steady_clock::duration>(pause);
        };
        // Supplies the name that the busy message shows, in place of asking the system which
        // process holds the file.
        steps.holders = [](const fs::path&) { return Lines{"Codex（PID 4242）"}; };
        // Installed after start, so the setup wrote its files normally. The lambdas refer to the
        // locals above, and the scope, declared after them, ends before they do.
        ScopedReplaceSteps scope(steps);
        bool refresh_failed = false;
        host.on_refresh = [&] {
            // Throws just once: a failed switch refreshes again after restoring, and that second
            // refresh has to work for the transcript to be complete.
            if (c.fail_refresh && !refresh_failed) {
                refresh_failed = true;
                throw std::runtime_error("screen gone");
            }
            session->refresh();
        };
        mark();

        session->to_openai();

        // The log line names the kind of error and its text. For a busy file the box shows a
        // longer explanation instead, so reason differs from error_line in that case alone.
        std::string error_line = c.fail_refresh ? "RuntimeError: screen gone"
                                 : c.busy_auth  ? "FileBusyError: auth.json 正被 Codex（PID 4242） 使用中"
                                                : "OSError: [Errno 28] No space left on device: 'config.toml'";
        const std::string reason =
            c.busy_auth ? "auth.json 正被 Codex（PID 4242） 使用中，Windows 不讓工具寫入。\n\n最常見的原因是 Codex "
                          "還開著。請完全關閉 Codex（右下角工作列圖示按右鍵 → Exit）後再切換一次。"
                        : error_line;
        const Lines got = new_lines();
        // The lines before the failure differ from case to case, so the comparison starts at the
        // failure line; the size check below covers the three lines read from there.
        const auto failed =
            std::find_if(got.begin(), got.end(), [](const std::string& l) { return l.starts_with("log: 切換失敗："); });
        ASSERT_NE(failed, got.end());
        ASSERT_GE(got.end() - failed, 3);
        EXPECT_THAT(Lines(failed, failed + 3),
                    ElementsAre("log: 切換失敗：" + error_line + c.log_tail,
                                "error: 切換失敗：\n" + reason + "\n\n" + c.closing, "refresh"));
        EXPECT_EQ(got.back(), "busy: off");
        const std::string half =
            "上一次切換到 OpenAI 官方 API沒有做完，Codex "
            "的設定檔可能只改了一半（程式在寫入途中被中斷，或是失敗後沒能還原）";
        if (c.fail_auth_restores == 1) {
            // The switch's journal stayed, so the refresh right after tried the restore once more, and it
            // worked this time.
            EXPECT_THAT(Lines(failed + 3, got.end() - 1),
                        ElementsAre(::testing::StartsWith("log: ⚠ 上一次切換到 OpenAI 官方 API沒有做完（"),
                                    "warning: " + half +
                                        "。\n\n已經從修改前的備份還原 auth.json，回到修改前的狀態。\n"
                                        "如果還要這麼做，請再操作一次。"));
        }
        if (c.fail_auth_restores == 2) {
            // Still half switched: the refresh says so and learns nothing, so the OpenAI key that auth.json
            // now holds beside the relay's address is not taken for the relay's new key.
            const std::string problem = "auth.json 沒能寫回（可能正被 Codex 開著，或被設成唯讀）";
            // The six are the log line, the error box, the refresh, the two reports of the
            // unresolved journal and busy: off.
            ASSERT_EQ(got.end() - failed, 6);
            EXPECT_EQ(failed[3], "log: ⚠ 上一次切換到 OpenAI 官方 API沒有做完，而且沒辦法自動還原：" + problem +
                                     "。在處理好之前，不會從 Codex 的設定學任何 Key，也不會再改寫它們。");
            EXPECT_TRUE(failed[4].starts_with("warning: " + half + "，而且沒辦法自動還原：\n" + problem)) << failed[4];
            EXPECT_EQ(auth()["OPENAI_API_KEY"], OPENAI_KEY);
            EXPECT_TRUE(session->half_switched);
        } else {
            EXPECT_EQ(auth_text(), original_auth);
        }
        // Holds in the half switched case too: the OpenAI key sitting in auth.json must not
        // replace the relay's stored key.
        EXPECT_EQ(store->endpoint_key("qervo"), RELAY_KEY);
        // Also true where the refresh failed and config.toml had already been rewritten.
        EXPECT_EQ(config_text(), original_config);
        // No temporary file of an aborted replacement may stay in the home.
        EXPECT_EQ(files_in_home(), (Lines{"auth.json", "config.toml"}));
    }
}

// [windows] A running Codex keeps auth.json open without sharing: even its backup is refused, so the
// failure comes at once and nothing has changed.
TEST_F(WorkflowTest, LockedAuthJsonIsReportedAsBusy) {
    write_api_key(home(), OTHER_RELAY_KEY);
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    auto hold = platform::hold_exclusively(auth_path());
    // Where the system has no such exclusive hold, the situation cannot be set up and the test is
    // skipped.
    if (!hold) GTEST_SKIP() << "files cannot be held exclusively on this system";
    mark();

    session->to_endpoint("qervo");
    // Released before the checks, so that the file is no longer held while they run.
    hold.reset();

    const Lines got = new_lines();
    ASSERT_GE(got.size(), 4u);
    // Counted from the end: the failure's log line, this box, the refresh and busy: off. The name
    // of the holder is left open by checking the text before and after it.
    const std::string& box = got[got.size() - 3];
    EXPECT_TRUE(box.starts_with("error: 切換失敗：\nauth.json 正被 ")) << box;
    EXPECT_NE(box.find(" 使用中，Windows 不讓工具寫入。\n\n最常見的原因是 Codex 還開著。"), std::string::npos) << box;
    EXPECT_TRUE(box.ends_with("\n\n設定檔都沒有被改動。")) << box;
    EXPECT_TRUE(got[got.size() - 4].starts_with("log: 切換失敗：FileBusyError: auth.json 正被 "))
        << got[got.size() - 4];
    EXPECT_FALSE(fs::exists(config_path()));
}

// ---------------------------------------------------------------- interrupted switches

// A switch that died between its two writes: auth.json holds the relay's key, config.toml still points
// at OpenAI, and the journal is on disk. `keep_copy` false takes its backup away.
class InterruptedSwitchTest : public WorkflowTest {
protected:
    // Builds the state by hand with the journal's own classes, in the order of a switch: snapshot,
    // transaction, open journal, write of auth.json. It has to run before start, whose first
    // refresh finds the journal.
    void half_switched(bool keep_copy, const std::string& target = "切換到「Relay」") {
        write_api_key(home(), OPENAI_KEY);
        write_codex_file(home(), "config.toml", "model = \"gpt-5\"\n");
        before_auth = auth_text();
        {
            // The block ends this store before start opens the same file. The OpenAI key is marked
            // as seen, so the relay's key found later would look like a new OpenAI key and be
            // learned if the journal did not prevent it.
            Store prepared(dir / "store/profiles.json", "pc1|me");
            prepared.set_key("openai", OPENAI_KEY);
            prepared.mark_auth_seen(SLOT_OPENAI, OPENAI_KEY);
        }
        // Taken before the key is overwritten; the transaction made from it is what the journal's
        // backup restores.
        const CodexState before(home());
        const SwitchTransaction tx(before);
        SwitchJournal journal(home(), tx, target);
        journal.open();
        write_api_key(home(), RELAY_KEY);
        // Tells the journal which text this switch put into auth.json. The test with a later login
        // depends on it: content other than this counts as changed after the interruption and is
        // backed up first.
        journal.expect_write(auth_path(), auth_text());
        // The reports quote the start time, which differs from run to run, so it is read back from
        // the journal.
        started = parse_json(read_file(journal_path(home())))["started"].get<std::string>();
        // The journal itself stays, so the interruption is still noticed but can no longer be
        // undone.
        if (!keep_copy) fs::remove(home() / "_switcher_backups/switch-journal.auth.json");
    }
    std::string before_auth;
    std::string started;
};

TEST_F(InterruptedSwitchTest, FirstRefreshPutsTheFilesBackBeforeItLearns) {
    half_switched(true);
    start();

    // Read from host.lines because the report is made by the refresh inside start, before the part
    // that new_lines covers.
    EXPECT_THAT(
        host.lines(),
        ElementsAre("log: ⚠ 上一次切換到「Relay」沒有做完（" + started + " 開始）：已從修改前的備份還原 auth.json",
                    "warning: 上一次切換到「Relay」沒有做完，Codex 的設定檔可能只改了一半（程式在寫入途中被中斷，"
                    "或是失敗後沒能還原）。\n\n已經從修改前的備份還原 auth.json，回到修改前的狀態。\n"
                    "如果還要這麼做，請再操作一次。"));
    EXPECT_EQ(auth_text(), before_auth);
    // State and store both show the old key, so the files were put back before the state was read
    // and before keys were learned. A finished restore also removes the journal.
    EXPECT_EQ(state().api_key, OPENAI_KEY);
    EXPECT_EQ(store->get_key("openai"), OPENAI_KEY);
    EXPECT_FALSE(session->half_switched);
    EXPECT_FALSE(fs::exists(journal_path(home())));
}

// Codex renewed or replaced its login after the interruption: the pair is put back, and the later
// login is kept in a backup that the report names.
TEST_F(InterruptedSwitchTest, ALoginMadeAfterTheInterruptionIsBackedUpAndNamed) {
    half_switched(true);
    // Written after the journal noted the relay's key, so auth.json now matches neither the state
    // before the switch nor the switch's own write.
    write_chatgpt_login(home(), "amy@example.com", "plus");
    const std::string later = auth_text();
    start();

    const Lines got = host.lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "log: ⚠ 上一次切換到「Relay」沒有做完（" + started + " 開始）：已從修改前的備份還原 auth.json");
    const std::string prefix =
        "log: ⚠ auth.json 在中斷之後又被改過（可能是 Codex 更新了登入，或是手動修改），改過的內容已備份成 "
        "_switcher_backups\\auth.json.";
    ASSERT_TRUE(got[1].starts_with(prefix)) << got[1];
    // The prefix ends in "auth.json.", ten characters that belong to the file name. Stepping back
    // over them leaves the full name up to the end of the line.
    const std::string backup = got[1].substr(prefix.size() - std::string("auth.json.").size());
    // The file is opened with a portable path, as the backslash in the message is text and not a
    // separator on other systems.
    EXPECT_EQ(bytes_of(home() / "_switcher_backups" / path_from_utf8(backup)), later);
    EXPECT_THAT(got[2], ::testing::HasSubstr("auth.json 在中斷之後又被改過"));
    EXPECT_THAT(got[2], ::testing::HasSubstr("_switcher_backups\\" + backup));
    // The state before the switch wins over the later login, which survives in the backup alone.
    EXPECT_EQ(auth_text(), before_auth);
    EXPECT_FALSE(session->half_switched);
    EXPECT_FALSE(fs::exists(journal_path(home())));
}

TEST_F(InterruptedSwitchTest, UnresolvedJournalBlocksLearningAndWritingAndIsReportedOnce) {
    half_switched(false);
    // The first refresh reports the problem twice, as a short log line and as a box that also
    // names the journal to delete once the files were checked by hand.
    start();
    const std::string journal_text = native_path_text(journal_path(home()));
    const std::string problem = "修改前的備份 switch-journal.auth.json 不見了";
    EXPECT_THAT(
        host.lines(),
        ElementsAre("log: ⚠ 上一次切換到「Relay」沒有做完，而且沒辦法自動還原：" + problem +
                        "。在處理好之前，不會從 Codex 的設定學任何 Key，也不會再改寫它們。",
                    "warning: 上一次切換到「Relay」沒有做完，Codex 的設定檔可能只改了一半（程式在寫入途中被中斷，"
                    "或是失敗後沒能還原），而且沒辦法自動還原：\n" +
                        problem +
                        "。\n\n在處理好之前，工具不會從這兩個檔案學任何 Key，也不會再改寫它們。\n"
                        "請完全關閉 Codex 後按「重新整理」再試一次；如果還是不行，請自行檢查 auth.json 與 "
                        "config.toml，確認沒問題後刪除這個紀錄檔：\n" +
                        journal_text));
    // Classified as OpenAI's API with the relay's key: learning it would send that key to OpenAI.
    EXPECT_EQ(state().mode, Mode::openai_api);
    EXPECT_EQ(store->get_key("openai"), OPENAI_KEY);
    EXPECT_TRUE(session->half_switched);

    // The same unresolved journal is found again, but a repeated refresh must not open the box a
    // second time.
    session->refresh();
    EXPECT_THAT(new_lines(), IsEmpty());

    // A key is stored so that the switch is not stopped by a prompt and gets as far as the refusal
    // to write.
    store->set_endpoint_key("qervo", OTHER_RELAY_KEY);
    session->to_endpoint("qervo");
    const Lines got = new_lines();
    ASSERT_GE(got.size(), 3u);
    // Third from the end, before the refresh and busy: off. The box says that the files were not
    // changed, and auth.json indeed still holds the relay's key.
    EXPECT_EQ(
        got[got.size() - 3],
        "error: 切換失敗：\nConfigError: 上一次修改 Codex 設定檔時被中斷，還沒能還原（見先前的警告）；在處理好之前，"
        "工具不會再改寫 auth.json 和 config.toml。\n\n設定檔都沒有被改動。");
    EXPECT_EQ(auth()["OPENAI_API_KEY"], RELAY_KEY);
    EXPECT_EQ(store->get_key("openai"), OPENAI_KEY);

    // The user put things right by hand and removed the journal: learning works again.
    write_api_key(home(), OPENAI_KEY);
    fs::remove(journal_path(home()));
    session->refresh();
    EXPECT_FALSE(session->half_switched);
}

// ---------------------------------------------------------------- ChatGPT

TEST_F(WorkflowTest, SignedInAccountKeepsItsTokensWhileTheRelaySettingsGo) {
    write_chatgpt_login(home(), "amy@example.com", "plus");
    const std::string original_auth = auth_text();
    // Two things would send the login elsewhere: the selected provider and openai_base_url. Both
    // have to go, and each removal gets its own log line.
    write_codex_file(home(), "config.toml",
                     "model_provider = \"custom\"\nopenai_base_url = \"https://proxy.example/v1\"\n\n"
                     "[model_providers.custom]\nbase_url = \"" +
                         QERVO_URL + "\"\n");
    start();  // the first refresh saved the login
    // Model and effort are kept per mode, so this pair is used for ChatGPT in place of the default
    // one.
    store->set_model(Mode::chatgpt, "gpt-chat", "medium");
    mark();

    session->to_chatgpt();

    // auth.json has neither a backup nor a write line. The account signed in is the one wanted, so
    // Codex's own tokens stay, which are at least as new as the snapshot. With a single saved
    // account no chooser appears.
    EXPECT_THAT(
        new_lines(),
        ElementsAre("busy: on", "log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak",
                    "log: 已寫入 config.toml", "log: auth.json 已經是 amy@example.com 的登入，保留 Codex 目前的 token",
                    "log: 已移除 openai_base_url（不然 ChatGPT 登入還是會送到別的網址）",
                    "log: 已移除用不到的 [model_providers.custom]", "log: 呼叫節點回到 OpenAI 官方。", "refresh",
                    "log: 已切換到 ChatGPT 帳號 amy@example.com。",
                    "info: 已切換到 ChatGPT 帳號 amy@example.com。" + RESTART, "busy: off"));
    EXPECT_EQ(auth_text(), original_auth);
    EXPECT_EQ(config_text(),
              "model_context_window = 272000\n"
              "model_auto_compact_token_limit = 240000\n"
              "model = \"gpt-chat\"\n"
              "model_reasoning_effort = \"medium\"\n"
              "\n");  // the blank line that stood before the removed table
    expect_on_openai("gpt-chat", "medium");
    EXPECT_EQ(state().mode, Mode::chatgpt);
}

TEST_F(WorkflowTest, ChosenAccountGetsItsSnapshotMergedIntoAuthJson) {
    write_api_key(home(), RELAY_KEY);
    // OPENAI_API_KEY stands before auth_mode and there is a member the tool does not know, so both
    // the order and the foreign value can be checked after the merge.
    write_codex_file(
        home(), "auth.json",
        "{\n  \"OPENAI_API_KEY\": \"" + RELAY_KEY + "\",\n  \"auth_mode\": \"apikey\",\n  \"extra\": 1\n}");
    start();
    ordered_json bob = chatgpt_auth("bob@example.com", "pro", "rt-bob");
    // Two saved accounts with neither signed in is what makes the workflow ask which one to use.
    store->save_account("amy@example.com", chatgpt_auth("amy@example.com", "plus"), "plus");
    store->save_account("bob@example.com", bob, "pro");
    host.answer_account("bob@example.com");
    mark();

    session->to_chatgpt();

    const Lines got = new_lines();
    ASSERT_GE(got.size(), 2u);
    // The chooser opens before busy and lists the accounts in the order they were saved.
    EXPECT_EQ(got[0], "choose_account: amy@example.com, bob@example.com");
    EXPECT_EQ(got[1], "busy: on");
    // Members keep their place, the file's own member stays, the new ones follow.
    ordered_json expected = ordered_json::object();
    expected["OPENAI_API_KEY"] = nullptr;
    expected["auth_mode"] = "chatgpt";
    expected["extra"] = 1;
    expected["tokens"] = bob["tokens"];
    expected["last_refresh"] = bob["last_refresh"];
    EXPECT_EQ(auth_text(), expected.dump(2) + "\n");
    EXPECT_EQ(state().mode, Mode::chatgpt);
    EXPECT_EQ(state().email, "bob@example.com");
    expect_on_openai("gpt-5.6-luna", "high");
}

TEST_F(WorkflowTest, CancelledChooserWritesAndLogsNothing) {
    write_api_key(home(), RELAY_KEY);
    start();
    store->save_account("amy@example.com", chatgpt_auth("amy@example.com", "plus"), "plus");
    store->save_account("bob@example.com", chatgpt_auth("bob@example.com", "pro"), "pro");
    const std::string original_auth = auth_text();
    // No value stands for closing the chooser without a choice; busy is not reached after it.
    host.answer_account(std::nullopt);
    mark();

    session->to_chatgpt();

    EXPECT_THAT(new_lines(), ElementsAre("choose_account: amy@example.com, bob@example.com"));
    EXPECT_EQ(auth_text(), original_auth);
    EXPECT_FALSE(fs::exists(config_path()));
}

TEST_F(WorkflowTest, SnapshotWithoutTokensIsRefusedBeforeAnyWrite) {
    write_api_key(home(), RELAY_KEY);
    start();
    ordered_json broken = chatgpt_auth("amy@example.com", "plus");
    // A snapshot that can be read but has no tokens is treated like one that cannot be decrypted
    // and gets the same message. It is the one saved account, so it is taken without a question.
    broken.erase("tokens");
    store->save_account("amy@example.com", broken, "plus");
    const std::string original_auth = auth_text();
    mark();

    session->to_chatgpt();

    // busy: off comes before the error box, and there is no refresh, since no file was touched.
    EXPECT_THAT(new_lines(), ElementsAre("busy: on", "busy: off",
                                         "error: 讀不出 amy@example.com 的登入快照。\n\n快照是用 Windows "
                                         "帳號綁定加密的，換過 Windows 使用者或重灌後就解不開。\n請在 Codex App "
                                         "中重新登入這個帳號，本工具會自動重新記住。"));
    EXPECT_EQ(auth_text(), original_auth);
    EXPECT_FALSE(fs::exists(config_path()));
}

TEST_F(WorkflowTest, NoSavedAccountLogsOutAfterConfirmation) {
    const std::string question =
        "ask_ok_cancel: 目前沒有存過任何 ChatGPT 帳號快照。\n\n將會登出（刪除 auth.json，會先備份），然後你需要在 "
        "Codex App 裡重新登入。\n\n要繼續嗎？";
    write_codex_file(home(), "config.toml", "model_provider = \"custom\"\n\n[model_providers.custom]\nname = \"x\"\n");
    // The home has no auth.json, so there is neither a login to learn nor an account to offer, and
    // the switch turns into a logout.
    start();
    const std::string original_config = config_text();
    mark();

    host.answer_ok_cancel(false);
    session->to_chatgpt();
    // Here the question lies inside the busy span, unlike the one about a running Codex, and
    // refusing it must still end with busy: off.
    EXPECT_THAT(new_lines(), ElementsAre("busy: on", question, "busy: off"));
    EXPECT_EQ(config_text(), original_config);
    mark();

    host.answer_ok_cancel(true);
    session->to_chatgpt();
    // There is no line about deleting auth.json, because none exists. The relay's settings are
    // removed from config.toml all the same.
    EXPECT_THAT(
        new_lines(),
        ElementsAre("busy: on", question, "log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak",
                    "log: 已寫入 config.toml", "log: 已移除用不到的 [model_providers.custom]",
                    "log: 呼叫節點回到 OpenAI 官方。", "refresh",
                    "log: 已登出，請在 Codex App 中重新登入 ChatGPT 帳號。",
                    "info: 已登出，請在 Codex App 中重新登入 ChatGPT 帳號。" + RESTART, "busy: off"));
    EXPECT_FALSE(fs::exists(auth_path()));
    expect_on_openai("gpt-5.6-luna", "high");
    EXPECT_EQ(state().mode, Mode::logged_out);
}

TEST_F(WorkflowTest, LoggingOutKeepsTheCurrentLoginForLaterAndAsksFirst) {
    const std::string question =
        "ask_ok_cancel: 將會登出（刪除 auth.json，會先備份），然後你需要在 Codex App 裡重新登入。\n\n要繼續嗎？";
    write_chatgpt_login(home(), "amy@example.com", "plus", "rt-renewed");
    write_codex_file(home(), "config.toml", "model = \"m\"\n");
    start();
    // Put in after start, so the store holds an older token than auth.json. Logging out has to
    // save the one in the file before deleting it, or the renewed login would be lost.
    store->save_account("amy@example.com", chatgpt_auth("amy@example.com", "plus", "rt-old"), "plus");
    const std::string original_auth = auth_text();
    mark();

    host.answer_ok_cancel(false);
    // log_out reports a refusal as false. The question lacks the sentence about having no
    // snapshot, as amy's is saved.
    EXPECT_FALSE(log_out(*session));
    EXPECT_THAT(new_lines(), ::testing::Contains(question));
    EXPECT_EQ(auth_text(), original_auth);
    mark();

    host.answer_ok_cancel(true);
    EXPECT_TRUE(log_out(*session));
    EXPECT_THAT(new_lines(), ::testing::Contains("info: 已登出，請在 Codex App 中重新登入 ChatGPT 帳號。" + RESTART));
    EXPECT_FALSE(fs::exists(auth_path()));
    EXPECT_EQ(store->account_auth("amy@example.com"), chatgpt_auth("amy@example.com", "plus", "rt-renewed"));
    EXPECT_EQ(state().mode, Mode::logged_out);
}

TEST_F(WorkflowTest, LogoutIsUndoneWhenConfigTomlCannotBeWritten) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", "model = \"m\"\n");
    const std::string original_auth = auth_text();
    start();
    ReplaceSteps steps;
    // auth.json is deleted and not replaced during a logout, so the failure strikes later, at
    // config.toml. Other files pass through, which lets the restore of auth.json work.
    steps.replace = [](const fs::path& from, const fs::path& to) {
        if (to.filename() == "config.toml") throw OSError("[Errno 28] No space left on device", 28);
        platform::replace_file(from, to);
    };
    ScopedReplaceSteps scope(steps);
    host.answer_ok_cancel(true);
    mark();

    session->to_chatgpt();

    const Lines got = new_lines();
    // Both lines are needed: the first proves that the file was really gone before the failure,
    // the second that it was brought back.
    EXPECT_THAT(got, ::testing::Contains("log: 已刪除 auth.json（登出）"));
    EXPECT_THAT(got,
                ::testing::Contains("log: 切換失敗：OSError: [Errno 28] No space left on device（已還原 auth.json）"));
    EXPECT_EQ(auth_text(), original_auth);
}

// ---------------------------------------------------------------- OpenAI key

TEST_F(WorkflowTest, OpenAiKeyPromptChecksPrefixAndPlausibility) {
    // The prompt is compared in full, since it tells the user not to enter a relay's key here.
    const std::string prompt =
        "ask_secret: 請貼上你的 OpenAI 官方 API Key（" + std::string(OPENAI_API_HOST) +
        "，現在都是 sk-proj- 開頭）：\n\n※ Qervo / BrisoltAPI 的 Key 不要填這裡，請按「取消」回去點那張節點卡片。";
    const std::string prefix_question = "ask_yes_no: 這把 key 不是以 sk- 開頭，可能貼錯了。\n仍要使用嗎？";
    start();  // logged out, no key stored
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        // Queued in the order the questions come. A key without the sk- prefix is asked about
        // first; if it is kept, a second question follows because it does not look like OpenAI's.
        std::vector<bool> yes_no;
        Lines lines;
    };
    const Case cases[] = {
        {"cancel", std::nullopt, {}, {prompt, NO_KEY}},
        {"no prefix, refused", "abc123", {false}, {prompt, prefix_question, NO_KEY}},
        {"no prefix, kept, then not plausible",
         "abc123",
         {true, false},
         {prompt, prefix_question, "ask_yes_no warning default_no", "log: Key 看起來不是 OpenAI 官方的，已取消。",
          NO_KEY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark();
        host.answer_secret(c.answer);
        for (bool yes : c.yes_no) host.answer_yes_no(yes);
        session->to_openai();
        Lines got = new_lines();
        // The plausibility question is cut down to its kind, while the prompt and the prefix
        // question are compared with their full text.
        for (std::string& line : got)
            if (line.starts_with("ask_yes_no warning")) line = line.substr(0, line.find(':'));
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(store->get_key("openai"), "");
    }
    EXPECT_FALSE(fs::exists(config_path()));

    mark();
    // Blanks around the key are dropped, as auth.json below holds it without them; a key that
    // looks right gets no question.
    host.answer_secret(" " + OPENAI_KEY + " ");
    session->to_openai();
    const Lines got = new_lines();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], prompt);
    // The log shows the masked form, so the whole key does not end up in the transcript.
    EXPECT_EQ(got[1], "log: 已儲存 OpenAI API Key：" + mask_key(OPENAI_KEY) + stored_note());
    EXPECT_EQ(got[2], "busy: on");
    EXPECT_EQ(auth_text(), "{\n  \"auth_mode\": \"apikey\",\n  \"OPENAI_API_KEY\": \"" + OPENAI_KEY +
                               "\",\n  \"tokens\": null,\n  \"last_refresh\": null\n}\n");
    EXPECT_EQ(state().mode, Mode::openai_api);

    // A later prompt offers the stored key.
    host.answer_secret(std::nullopt);
    // Called directly, since a switch would use the stored key without asking. Cancelling returns
    // an empty string, and the last transcript entry carries the stored key as its detail.
    EXPECT_EQ(ask_openai_key(*session), "");
    EXPECT_EQ(host.transcript().back().kind, "ask_secret");
    EXPECT_EQ(host.transcript().back().detail, OPENAI_KEY);
}

TEST_F(WorkflowTest, OpenAiWithStoredKeyRemovesTheRelayAndItsAddress) {
    write_chatgpt_login(home(), "amy@example.com", "plus");
    // openai_base_url would send the OpenAI key to the proxy, so it has to go, while the comment
    // and the unrelated setting after it must stay.
    write_codex_file(home(), "config.toml",
                     "model = \"m\"\nopenai_base_url = \"https://proxy.example/v1\"\n# keep me\nhide_agent_reasoning = "
                     "true\n");
    start();
    store->set_key("openai", OPENAI_KEY);
    store->set_model(Mode::openai_api, "gpt-o", "xhigh");
    mark();

    session->to_openai();

    // No line about remembering the login appears: start had already saved it, and the tokens have
    // not changed since. The first endpoint test shows the line that a renewed login gives.
    EXPECT_THAT(
        new_lines(),
        ElementsAre("busy: on", "log: 已備份 auth.json → _switcher_backups\\auth.json.{stamp}.bak",
                    "log: 已寫入 auth.json", "log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak",
                    "log: 已寫入 config.toml", "log: 已移除 openai_base_url（不然 OpenAI 的 Key 會被送去那個網址）",
                    "log: 呼叫節點 → OpenAI 官方 (" + std::string(OPENAI_API_HOST) + ")", "refresh",
                    "log: 已切換到原生 OpenAI API，模型 gpt-o。",
                    "info: 已切換到原生 OpenAI API，模型 gpt-o。" + RESTART, "busy: off"));
    EXPECT_EQ(config_text(),
              "model = \"gpt-o\"\n# keep me\nhide_agent_reasoning = true\nmodel_reasoning_effort = \"xhigh\"\n"
              "model_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n");
    EXPECT_EQ(auth()["OPENAI_API_KEY"], OPENAI_KEY);
    EXPECT_TRUE(auth()["tokens"].is_null());
    expect_on_openai("gpt-o", "xhigh");
    EXPECT_EQ(state().mode, Mode::openai_api);
    // The login that was overwritten stays saved for the way back.
    EXPECT_EQ(store->account_auth("amy@example.com"), chatgpt_auth("amy@example.com", "plus"));
}

// ---------------------------------------------------------------- active profile

TEST_F(WorkflowTest, ActiveProfileTableGetsTheKeysItSetsInEveryWorkflow) {
    // The store is filled once for the three cases, while the two Codex files are rewritten in
    // each round, because a workflow changes them.
    write_api_key(home(), OTHER_RELAY_KEY);
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    store->set_key("openai", OPENAI_KEY);
    store->set_model(Mode::openai_api, "gpt-o", "xhigh");
    store->set_model(Mode::chatgpt, "gpt-c", "medium");
    store->save_account("bob@example.com", chatgpt_auth("bob@example.com", "pro"), "pro");
    // Belongs to a profile that is not selected, so it must come through unchanged although it
    // sets the same two keys.
    const std::string inactive = "[profiles.home]\r\nmodel = \"home-m\"\r\nmodel_provider = \"x\"\r\n";
    // Begins with a UTF-8 byte order mark and uses CR LF. The escape ends before "profile" because
    // p is no hex digit; a name starting with a to f would be swallowed by it.
    const std::string original =
        "\xEF\xBB\xBFprofile = \"work\"\r\nmodel = \"old\"\r\n\r\n" + inactive +
        "\r\n[profiles.work]\r\n# mine\r\nmodel = \"old\"\r\nmodel_provider = \"elsewhere\"\r\n";
    struct Case {
        const char* name;
        // Run later inside the loop; the lambdas refer to the fixture's session, so it must not be
        // replaced in between.
        std::function<void()> run;
        std::string work_table;  // [profiles.work] afterwards
        std::string line;
        Mode mode;
    };
    const std::string both =
        "log: config.toml 的 profile = \"work\" 會蓋過最上層的設定，已一併改寫 [profiles.work] 的 "
        "model_provider、model";
    // For the endpoint model_provider is changed in place to "custom". For OpenAI and ChatGPT its
    // line is removed, since the built-in provider is meant and "elsewhere" would win over the top
    // level. The log line names both keys in either case.
    const Case cases[] = {
        {"endpoint", [&] { session->to_endpoint("qervo"); },
         "[profiles.work]\r\n# mine\r\nmodel = \"gpt-5.6-luna\"\r\nmodel_provider = \"custom\"\r\n", both,
         Mode::endpoint},
        {"OpenAI key", [&] { session->to_openai(); }, "[profiles.work]\r\n# mine\r\nmodel = \"gpt-o\"\r\n", both,
         Mode::openai_api},
        {"ChatGPT account", [&] { session->to_chatgpt(); }, "[profiles.work]\r\n# mine\r\nmodel = \"gpt-c\"\r\n", both,
         Mode::chatgpt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_api_key(home(), OTHER_RELAY_KEY);
        write_codex_file(home(), "config.toml", original);
        mark();
        c.run();
        const std::string text = config_text();
        EXPECT_TRUE(text.starts_with("\xEF\xBB\xBFprofile = \"work\"\r\n")) << text;
        EXPECT_NE(text.find(inactive), std::string::npos) << text;  // untouched
        EXPECT_NE(text.find(c.work_table), std::string::npos) << text;
        EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;  // every line end stays CR LF
        const ordered_json work = config()["profiles"]["work"];
        EXPECT_FALSE(work.contains("model_reasoning_effort"));  // never set there, so still unset
        EXPECT_THAT(new_lines(), ::testing::Contains(c.line));
        EXPECT_EQ(state().mode, c.mode);
        // The profile's model is the one in effect, so the session's state has to report that
        // value.
        EXPECT_EQ(state().model, work["model"]);
    }
}

TEST_F(WorkflowTest, ProfileTableWrittenInlineStopsTheSwitchAndRestoresAuthJson) {
    write_api_key(home(), OTHER_RELAY_KEY);
    // The active profile is set with a dotted key and has no [profiles.work] header, a form in
    // which the tool refuses to edit it. That is found while config.toml is prepared, after
    // auth.json was written, hence the restore.
    const std::string original = "profile = \"work\"\nprofiles.work.model = \"old\"\n";
    write_codex_file(home(), "config.toml", original);
    start();
    store->set_key("openai", OPENAI_KEY);
    const std::string auth_before = auth_text();
    mark();
    session->to_openai();
    EXPECT_THAT(new_lines(), ::testing::Contains("log: 切換失敗：ConfigError: 你的 config.toml 用內嵌或點號寫法設定 "
                                                 "[profiles.work]，工具沒辦法安全地修改它。\n請改成 [profiles.work] "
                                                 "這種表頭寫法後再切換。（已還原 auth.json）"));
    EXPECT_EQ(auth_text(), auth_before);
    EXPECT_EQ(config_text(), original);
}

// ---------------------------------------------------------------- login kept in the keyring

std::string keyring_question(const std::string& setting_value) {
    // A setting other than "keyring" gets the wording that adds a condition: Codex uses the
    // credential store because this computer has one.
    const std::string where = setting_value == "keyring" ? "：Codex 把登入資料放在系統的憑證儲存區"
                                                         : "，而這台電腦有系統的憑證儲存區：Codex 會把登入資料放在那裡";
    return "ask_yes_no warning: config.toml 設定了 cli_auth_credentials_store = \"" + setting_value + "\"" + where +
           "，不會讀 auth.json，所以切換寫進 auth.json 的內容不會生效。\n\n要同時把它改成 \"file\"，讓 Codex 改用 "
           "auth.json 嗎？\n選「否」會取消這次切換，什麼都不會改。";
}

TEST_F(WorkflowTest, LoginInTheKeyringIsMovedToAuthJsonOnlyWithTheUsersYes) {
    write_api_key(home(), OTHER_RELAY_KEY);
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    store->set_key("openai", OPENAI_KEY);
    // The one saved account, so the ChatGPT case goes on without a chooser and the keyring
    // question stays the first line.
    store->save_account("bob@example.com", chatgpt_auth("bob@example.com", "pro"), "pro");
    const std::string note = "log: 已把 cli_auth_credentials_store 改成 \"file\"（Codex 改從 auth.json 讀登入資料）";
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string auth_mode;  // after a "yes"
    };
    const Case cases[] = {
        {"endpoint", [&] { session->to_endpoint("qervo"); }, "apikey"},
        {"OpenAI key", [&] { session->to_openai(); }, "apikey"},
        {"ChatGPT account", [&] { session->to_chatgpt(); }, "chatgpt"},
    };
    for (const auto& c : cases) {
        // For each workflow the refusal comes first and then the consent, with both files written
        // afresh, so the second run starts from the same contents.
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", no"));
            write_api_key(home(), OTHER_RELAY_KEY);
            write_codex_file(home(), "config.toml", "model = \"m\"\r\ncli_auth_credentials_store = \"keyring\"\r\n");
            const std::string auth_before = auth_text();
            const std::string config_before = config_text();
            host.answer_yes_no(yes);
            mark();
            c.run();
            const Lines got = new_lines();
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.front(), keyring_question("keyring"));
            // A "no" cancels the whole switch: the question is the sole line, and neither file
            // differs from before.
            if (!yes) {
                EXPECT_EQ(got.size(), 1u);
                EXPECT_EQ(auth_text(), auth_before);
                EXPECT_EQ(config_text(), config_before);
                continue;
            }
            // The question is settled before busy begins, like the one about a running Codex.
            EXPECT_EQ(got[1], "busy: on");
            EXPECT_THAT(got, ::testing::Contains(note));
            EXPECT_EQ(auth()["auth_mode"], c.auth_mode);
            // Changed in its own line, with the file's line ends.
            EXPECT_TRUE(config_text().starts_with("model = ")) << config_text();
            // The line end is required on both sides, so the value was changed in its own line and
            // the CR LF of the file was kept.
            EXPECT_NE(config_text().find("\r\ncli_auth_credentials_store = \"file\"\r\n"), std::string::npos)
                << config_text();
            // Read back through the refresh, so the next switch sees "file" and has no reason to
            // ask.
            EXPECT_EQ(state().credentials_store, "file");
        }
    }
}

TEST_F(WorkflowTest, KeyringQuestionOnlyWhenCodexWouldNotReadAuthJson) {
    write_chatgpt_login(home(), "amy@example.com", "plus");
    start();
    store->set_key("openai", OPENAI_KEY);
    struct Case {
        const char* setting;  // cli_auth_credentials_store, empty for none
        bool asked;
    };
    const Case cases[] = {{"", false}, {"file", false}, {"keyring", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        write_api_key(home(), OTHER_RELAY_KEY);
        // The empty setting writes an empty config.toml, which has to count like "file": no
        // question.
        write_codex_file(home(), "config.toml",
                         *c.setting ? "cli_auth_credentials_store = \"" + std::string(c.setting) + "\"\n" : "");
        if (c.asked) host.answer_yes_no(true);
        mark();
        session->to_openai();
        const Lines got = new_lines();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().starts_with("ask_yes_no"), c.asked);
        // Also holds in the keyring case, where the queued yes lets the switch go on to auth.json.
        EXPECT_EQ(auth()["OPENAI_API_KEY"], OPENAI_KEY);
    }

    // Keeping the signed-in account leaves auth.json alone: nothing to ask.
    store->save_account("amy@example.com", chatgpt_auth("amy@example.com", "plus"), "plus");
    write_chatgpt_login(home(), "amy@example.com", "plus");
    write_codex_file(home(), "config.toml", "cli_auth_credentials_store = \"keyring\"\n");
    mark();
    // amy is signed in and is the account to use, so auth.json is not written and the keyring
    // setting may stay as it is.
    session->to_chatgpt();
    EXPECT_EQ(new_lines().front(), "busy: on");
    EXPECT_EQ(config()["cli_auth_credentials_store"], "keyring");
}

// ---------------------------------------------------------------- saver window operations

class SaverTest : public WorkflowTest {
protected:
    Session& start_saver() {
        start();
        // Clears the mark that automatic enabling was tried, so the next refresh may do it. After
        // a plain start a refresh leaves config.toml alone, which the test of the shown state
        // relies on.
        session->set_saver_auto_attempted(false);
        view.shown.clear();
        return *session;
    }
};

TEST_F(SaverTest, RefreshShowsTheFileWithoutRunningTheToggle) {
    // The box is ticked just for the tool's own pair of values. A value set by the user leaves it
    // unticked but gets its own text, and a file that cannot be parsed looks like one without the
    // settings.
    const struct {
        const char* config;
        bool ticked;
        const char* text;
        Tone tone;
    } cases[] = {
        {"model_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n", true, "✓ 已啟用", Tone::ok},
        {"model = \"m\"\n", false, "○ 未啟用", Tone::muted},
        {"model_context_window = 128000\n", false, "● 你自訂的上下文設定（工具不會動它）", Tone::muted},
        {"model_context_window = [\n", false, "○ 未啟用", Tone::muted},  // unreadable counts as empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        write_codex_file(home(), "config.toml", c.config);
        start();
        view.shown.clear();
        mark();
        session->refresh();
        // One entry proves that the handler did not refresh again. The mute was on while the box
        // was set and is off afterwards, so a later click by the user will count.
        ASSERT_EQ(view.shown.size(), 1u);
        EXPECT_EQ(view.shown[0].ticked, c.ticked);
        EXPECT_EQ(view.shown[0].text, c.text);
        EXPECT_EQ(view.shown[0].tone, c.tone);
        EXPECT_TRUE(view.shown[0].muted);
        EXPECT_FALSE(session->saver_box_syncing());
        EXPECT_THAT(new_lines(), IsEmpty());  // the box's handler did nothing
        EXPECT_EQ(config_text(), c.config);
    }
}

TEST_F(SaverTest, AutomaticEnablingWritesOncePerRun) {
    write_api_key(home(), RELAY_KEY);
    write_codex_file(home(), "config.toml", "model = \"m\"\n");
    start_saver();
    mark();

    // No toggle is called here: the refresh itself adds the values through the view's hook.
    session->refresh();
    EXPECT_THAT(new_lines(),
                ElementsAre("log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak",
                            "log: 已寫入 config.toml", "log: 已自動啟用省額度設定（預設開啟，可在「設定」分頁取消）"));
    EXPECT_EQ(config_text(), "model = \"m\"\nmodel_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n");
    // The box is shown twice, first for the file as it was found and then again after the values
    // were written.
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown.back().text, "✓ 已啟用");

    write_codex_file(home(), "config.toml", "model = \"m\"\n");  // removed by hand: respected in this run
    mark();
    session->refresh();
    EXPECT_THAT(new_lines(), IsEmpty());
    EXPECT_EQ(config_text(), "model = \"m\"\n");
}

// Four reasons not to write: the user's choice, own values, a broken file and a running Codex.
// Just the last one is logged, because it is the one that passes by itself.
TEST_F(SaverTest, AutomaticEnablingStaysAwayFromChoicesAndErrors) {
    const struct {
        const char* name;
        const char* config;
        bool flag;
        bool running;
        Lines lines;
    } cases[] = {
        {"user turned it off", "model = \"m\"\n", false, false, {}},
        {"custom values", "model_context_window = 128000\n", true, false, {}},
        {"broken file", "model = \n", true, false, {}},
        {"Codex running", "model = \"m\"\n", true, true, {"log: 省額度設定尚未啟用，但 Codex 正在執行中，暫不寫入。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_codex_file(home(), "config.toml", c.config);
        start_saver();
        store->set_flag(FLAG_SAVER, c.flag);
        // The probe is replaced for the first refresh only; the second one runs with Codex gone
        // and still must not write.
        if (c.running) session->process_probe = codex_running();
        mark();
        session->refresh();
        session->process_probe = ProcessProbe{};
        session->refresh();  // no second attempt in the same run
        EXPECT_EQ(new_lines(), c.lines);
        EXPECT_EQ(config_text(), c.config);
        // The attempt is used up even when nothing was written, so a refused case does not come
        // back with the next refresh.
        EXPECT_TRUE(session->saver_auto_attempted());
    }
}

TEST_F(SaverTest, AutomaticEnablingFailureIsOnlyLogged) {
    write_codex_file(home(), "config.toml", "model = \"m\"\n");
    start_saver();
    ReplaceSteps steps;
    // Refuses the replacement of whichever file is written, so config.toml keeps its old contents.
    steps.replace = [](const fs::path&, const fs::path&) { throw OSError("[Errno 28] No space left on device", 28); };
    ScopedReplaceSteps scope(steps);
    mark();
    session->refresh();
    const Lines got = new_lines();
    ASSERT_FALSE(got.empty());
    // The last line is a log line and no error box: the user did not ask for this write. Lines
    // before it, such as the backup's, are left open.
    EXPECT_EQ(got.back(), "log: 自動啟用省額度失敗：OSError: [Errno 28] No space left on device");
    EXPECT_EQ(config_text(), "model = \"m\"\n");
}

TEST_F(SaverTest, TickingForcesTheValuesAndUntickingRemovesOnlyItsOwn) {
    // Ticking the box overrides this value, unlike a switch, which fills in just what is missing.
    write_codex_file(home(), "config.toml", "model_context_window = 128000\n");
    start();
    store->set_flag(FLAG_SAVER, false);
    mark();

    saver_toggled(*session, true);
    EXPECT_THAT(
        new_lines(),
        ElementsAre("log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak", "log: 已寫入 config.toml",
                    "log: 省額度設定已啟用（model_context_window=272000、model_auto_compact_token_limit=240000）",
                    "refresh", "info: 省額度設定已啟用。" + RESTART));
    EXPECT_EQ(config_text(), "model_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n");
    // The default passed here is the opposite of the expected value, so a flag that was not stored
    // would fail the check. The other flag checks work the same way.
    EXPECT_TRUE(store->get_flag(FLAG_SAVER, false));
    EXPECT_TRUE(view.shown.back().ticked);

    // The window equals the saver's value and the limit does not, so unticking may remove the
    // first and has to leave the second as the user's own.
    write_codex_file(home(), "config.toml", "model_context_window = 272000\nmodel_auto_compact_token_limit = 100000\n");
    mark();
    saver_toggled(*session, false);
    EXPECT_THAT(new_lines(), ElementsAre("log: 已備份 config.toml → _switcher_backups\\config.toml.{stamp}.bak",
                                         "log: 已寫入 config.toml", "log: 省額度設定已關閉", "refresh",
                                         "info: 省額度設定已關閉。" + RESTART));
    EXPECT_EQ(config_text(), "model_auto_compact_token_limit = 100000\n");
    EXPECT_FALSE(store->get_flag(FLAG_SAVER, true));
}

TEST_F(SaverTest, RefusedOrFailedToggleResetsTheBoxAndKeepsTheFlag) {
    write_codex_file(home(), "config.toml", "model = \"m\"\n");
    start();
    store->set_flag(FLAG_SAVER, false);
    session->process_probe = codex_running();
    // Refusing the question about the running Codex must undo the click: the box is set back from
    // the file, which has no saver values, and the flag stays off.
    host.answer_ok_cancel(false);
    view.shown.clear();
    mark();

    saver_toggled(*session, true);
    Lines got = new_lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].starts_with("ask_ok_cancel: 偵測到 Codex 還在執行中："));
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_FALSE(view.shown[0].ticked);
    EXPECT_FALSE(store->get_flag(FLAG_SAVER, true));

    session->process_probe = ProcessProbe{};
    // An unclosed array. The file cannot be parsed, so the write is refused and the broken text is
    // left as it is.
    write_codex_file(home(), "config.toml", "model = [\n");
    view.shown.clear();
    mark();
    saver_toggled(*session, true);
    got = new_lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].starts_with("log: 寫入失敗：ConfigError: config.toml 本身有格式錯誤：")) << got[0];
    // The expected box is built from the log line, so the parser's own description of the error is
    // not fixed here; both must carry the same one.
    EXPECT_EQ(got[1], "error: 寫入失敗：\n" + got[0].substr(std::string("log: 寫入失敗：").size()));
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_FALSE(view.shown[0].ticked);
    EXPECT_FALSE(store->get_flag(FLAG_SAVER, true));
    EXPECT_EQ(config_text(), "model = [\n");
}

TEST_F(SaverTest, ExposureToggleStoresTheFlagOnly) {
    write_codex_file(home(), "config.toml", "model = \"m\"\n");
    start();
    mark();
    // The toggle stores a flag that the next switch reads. It neither refreshes nor reports busy,
    // and config.toml stays as it was.
    env_toggled(*session, false);
    EXPECT_FALSE(store->get_flag(FLAG_ENV_INJECT, true));
    env_toggled(*session, true);
    EXPECT_TRUE(store->get_flag(FLAG_ENV_INJECT, false));
    EXPECT_THAT(new_lines(), ElementsAre("log: 環境變數注入已關閉（下次切換到 Qervo 時生效）",
                                         "log: 環境變數注入已開啟（下次切換到 Qervo 時生效）"));
    EXPECT_EQ(config_text(), "model = \"m\"\n");
}

// ---------------------------------------------------------------- English

// The same workflows with English chosen. Only this layer's texts are asserted: the file writers'
// log lines in between belong to their own layer.
struct EnglishScope {
    // The language is one setting shared by the whole process, so the destructor has to set it
    // back or the tests after this one would see English texts.
    EnglishScope() { set_language(Language::english); }
    ~EnglishScope() { set_language(Language::chinese); }
    // A copy would reset the language when it is destroyed, while the original is still in use.
    EnglishScope(const EnglishScope&) = delete;
    EnglishScope& operator=(const EnglishScope&) = delete;
};

class EnglishWorkflowTest : public WorkflowTest {
protected:
    // As a member of the fixture it covers setup, the test body and teardown, and ends also when
    // an assertion leaves the test early.
    EnglishScope english;

    void add_mine() {
        add_endpoint({{"id", "node1"},
                      {"name", "Mine"},
                      {"provider", "mine"},
                      {"base_url", "https://mine.example/v1"},
                      {"model", "m1"},
                      {"effort", "medium"}});
    }
};

const std::string EN_RESTART = "\n\nRestart the Codex app for the settings to take effect.";

TEST_F(EnglishWorkflowTest, RelaySwitchAsksForTheKeyAndReportsInEnglish) {
    start();
    add_mine();
    mark();
    host.answer_secret(RELAY_KEY);

    session->to_endpoint("node1");

    // The English form of stored_note, which gives the Chinese one.
    const std::string note = platform::is_windows() ? " (encrypted with Windows DPAPI)" : " (not encrypted)";
    const Lines got = new_lines();
    EXPECT_EQ(got.front(), "ask_secret: Paste the API key for \"Mine\" (it usually starts with sk-):");
    // A subset is checked, because lines of the file writers lie in between. The std::string
    // wrappers give the braced list one element type, as its other elements are concatenated
    // strings.
    EXPECT_THAT(got, ::testing::IsSupersetOf({
                         "log: Saved the API key for \"Mine\": " + mask_key(RELAY_KEY) + note,
                         std::string("log: Requests → https://mine.example/v1"),
                         std::string("log: Switched to \"Mine\", model m1 / medium."),
                         "info: Switched to \"Mine\", model m1 / medium." + EN_RESTART,
                     }));
    expect_on_endpoint("mine", "https://mine.example/v1", "m1", "medium", RELAY_KEY);
}

TEST_F(EnglishWorkflowTest, RunningCodexQuestionIsOneEnglishSentenceWithTheNamesInside) {
    write_api_key(home(), OTHER_RELAY_KEY);
    start();
    store->set_endpoint_key("qervo", RELAY_KEY);
    session->process_probe = codex_running();
    const std::string original_auth = auth_text();
    mark();

    host.answer_ok_cancel(false);
    session->to_endpoint("qervo");

    // The whole box is compared, to catch pieces left in Chinese; the program names are joined
    // with an English comma here and with "、" in the other language.
    EXPECT_THAT(new_lines(),
                ElementsAre("ask_ok_cancel: Codex is still running:\n    codex.exe, Codex.exe\n\nCodex reads auth.json "
                            "into memory when it starts. Switching while it is still running has no effect, and the "
                            "running program may write its old settings back.\n\nFirst quit the Codex app completely "
                            "(now called ChatGPT):\n  1. Quit it inside the app\n  2. Check whether its small icon is "
                            "still in the notification area at the bottom right of the taskbar\n  3. If it is, "
                            "right-click the icon → Exit\n\nOnce it is closed, click \"OK\" to continue, or \"Cancel\" "
                            "to go back."));
    EXPECT_EQ(auth_text(), original_auth);
}

TEST_F(EnglishWorkflowTest, FailedSwitchSaysWhatWasRestoredInEnglish) {
    write_chatgpt_login(home(), "amy@example.com", "plus");
    // An inline table again. The advice in the message has to name the endpoint's own provider,
    // mine, and not the default custom.
    const std::string original = "model_providers = { mine = { base_url = \"https://x.example/v1\" } }\n";
    write_codex_file(home(), "config.toml", original);
    const std::string original_auth = auth_text();
    start();
    add_mine();
    store->set_endpoint_key("node1", RELAY_KEY);
    mark();

    session->to_endpoint("node1");

    const std::string message =
        "ConfigError: Your config.toml sets model_providers inline or with dotted keys, which Tollvane cannot "
        "change safely.\nRewrite it with a [model_providers.mine] table header, then switch again.";
    // The log line puts the restored file in brackets, while the box ends with a sentence saying
    // that nothing changed.
    EXPECT_THAT(new_lines(),
                ::testing::IsSupersetOf({
                    "log: Switch failed: " + message + " (restored auth.json)",
                    "error: Switch failed:\n" + message +
                        "\n\nEverything was restored to how it was before the switch; nothing changed.",
                }));
    EXPECT_EQ(auth_text(), original_auth);
    EXPECT_EQ(config_text(), original);
}

TEST_F(EnglishWorkflowTest, SigningOutAsksAndConfirmsInEnglish) {
    write_codex_file(home(), "config.toml", "model_provider = \"custom\"\n\n[model_providers.custom]\nname = \"x\"\n");
    // No auth.json and no saved account, so the question takes the form that mentions the missing
    // snapshot.
    start();
    const std::string question =
        "ask_ok_cancel: No ChatGPT account snapshot has been saved yet.\n\nYou will be signed out (auth.json is "
        "deleted after a backup), and then you need to sign in again in the Codex app.\n\nContinue?";
    mark();

    host.answer_ok_cancel(true);
    session->to_chatgpt();

    const std::string signed_out = "Signed out. Sign in to a ChatGPT account again in the Codex app.";
    // The same sentence serves as log line and box, and just the box adds the advice to restart.
    EXPECT_THAT(new_lines(), ::testing::IsSupersetOf({
                                 question,
                                 std::string("log: Removed the unused [model_providers.custom]"),
                                 std::string("log: Requests go to OpenAI again."),
                                 "log: " + signed_out,
                                 "info: " + signed_out + EN_RESTART,
                             }));
    expect_on_openai("gpt-5.6-luna", "high");
    EXPECT_EQ(state().mode, Mode::logged_out);
}

class EnglishInterruptedSwitchTest : public InterruptedSwitchTest {
protected:
    // Set up with the fixture, so the reports made inside start are already in English.
    EnglishScope english;
};

// The warning is put together from the case's sentences; the journal names its switch in the language
// it was written in.
TEST_F(EnglishInterruptedSwitchTest, RestoredFilesAreReportedInEnglish) {
    half_switched(true, "switch to \"Relay\"");
    start();

    // The log line quotes the start time and the warning leaves it out. The box joins what
    // happened, what was restored and what to do next into one text.
    EXPECT_THAT(host.lines(),
                ElementsAre("log: ⚠ The last operation (switch to \"Relay\", started " + started +
                                ") did not finish: restored auth.json from the backup made before the change",
                            "warning: The last operation (switch to \"Relay\") did not finish, so Codex's configuration "
                            "files may be only half changed (the program was interrupted while writing, or could not "
                            "restore them after a failure).\n\nRestored auth.json from the backup made before the "
                            "change, so everything is as it was.\nIf you still want it, do it again."));
    EXPECT_EQ(auth_text(), before_auth);
}

}  // namespace
}  // namespace tollvane::test
