// The real executable's command line, run as a child process over a store and a Codex home of the test's
// own: every command, the exit codes, the JSON, questions with and without a terminal, and the key check
// of `add` against a loopback server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <utility>  // before Asio: see src/router/router.cpp

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "files/switch_journal.h"
#include "platform/platform.h"
#include "store/store.h"
#include "support/child_process.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "support/loopback_server.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The keys are all different, so a key found in output or in auth.json tells which endpoint it
// belongs to. SetUp never stores TYPED_KEY; it reaches the program only through standard input or
// a terminal.
const std::string ONE_URL = "https://one.example/v1";
const std::string ONE_KEY = "sk-one-0123456789abcdefABCDEF";
const std::string TWO_URL = "https://two.example/v1";
const std::string TWO_KEY = "sk-two-0123456789abcdefABCDEF";
const std::string OPENAI_KEY = "sk-proj-T3BlbkFJ0123456789abcdefghij";
const std::string TYPED_KEY = "sk-typed-0123456789abcdefABCD";
const std::string EMAIL = "me@example.com";
// The tail of a result after which Codex must be restarted. Tests compare it as part of the whole
// output, so its blank line and final newline count. A switch while routed ends differently,
// because Codex need not restart then.
const std::string RESTART = "\n\n請重新啟動 Codex App 讓設定生效。\n";
// Used twice and has to agree: machine() builds the test's own Store with it, and environment()
// hands it to the child as USER and USERNAME, so both sides open the store as the same user on the
// same host.
const char* const USER = "tester";

// The id doubles as the provider name, which is why a switch to the endpoint with id "two" can be
// checked as model_provider = "two" in config.toml.
ordered_json record(const std::string& id, const std::string& name, const std::string& url, const std::string& model,
                    const std::string& effort) {
    return {{"id", id},       {"name", name},    {"provider", id}, {"base_url", url}, {"wire_api", "responses"},
            {"model", model}, {"effort", effort}};
}

class CliExeTest : public CodexHomeTest {
protected:
    fs::path store_file() const { return dir / "store/profiles.json"; }
    // Stands in for the user's home through HOME and USERPROFILE, so a search for a default folder
    // ends up inside the test's directory and not in the real home.
    fs::path user_home() const { return dir / "user"; }
    static std::string machine() { return platform::host_name() + "|" + USER; }

    // Three endpoints (the third without a key), the OpenAI key and one ChatGPT account; Codex uses the
    // first endpoint.
    void SetUp() override {
        // This Store writes the file that the child processes open later. The order of the three
        // endpoints matters: tests index the list by position, with Relay Two at 1 and Spare at 2.
        Store store(store_file(), machine());
        store.save_endpoints({Endpoint::from_json(record("one", "Relay One", ONE_URL, "m1", "high")),
                              Endpoint::from_json(record("two", "Relay Two", TWO_URL, "m2", "medium")),
                              Endpoint::from_json(record("spare", "Spare", "https://spare.example/v1", "m3", "low"))});
        // "spare" gets no key on purpose. Switching to it is how the tests make the program ask
        // for one.
        store.set_endpoint_key("one", ONE_KEY);
        store.set_endpoint_key("two", TWO_KEY);
        store.set_key("openai", OPENAI_KEY);
        store.save_account(EMAIL, chatgpt_auth(EMAIL, "plus"), "plus");
        // What the first refresh would learn from the files, known already: a command that changes
        // nothing writes nothing.
        store.mark_auth_seen(endpoint_slot("one"), ONE_KEY);
        // The text is the model and effort of record "one", and the same pair goes into
        // config.toml below. Keep the three in step, or the tests that compare the store's bytes
        // before and after a command may see a change.
        store.mark_config_seen(endpoint_slot("one"), "m1|high");
        // auth.json holds the key of "one" and config.toml names its provider and URL, so the
        // files and the store agree that Relay One is in use before a test runs.
        write_api_key(home(), ONE_KEY);
        write_codex_file(home(), "config.toml", provider_config("one", ONE_URL, "m1", "high"));
        fs::create_directories(user_home());
    }

    // The program with the fixture's store and Codex home (`paths` false: without them).
    ChildResult cli(std::vector<std::string> args, const std::string& input = {}, bool paths = true) {
        // Runs as on a Chinese system, so a test gets Chinese texts unless it passes --lang or
        // changes the store's language.
        return cli_in(environment(), std::move(args), input, paths);
    }
    // The same in another environment (environment() with changes).
    ChildResult cli_in(std::vector<std::string> env, std::vector<std::string> args, const std::string& input = {},
                       bool paths = true) {
        if (paths) {
            // Appended after the caller's arguments, so the command and its names stay in front:
            // {"switch", "relay TWO"} becomes switch, "relay TWO", --store, its path,
            // --codex-home, its path. A test that gives its own --store passes `paths` as false,
            // or the option would appear twice.
            args.insert(args.end(), {"--store", path_to_utf8(store_file()), "--codex-home", path_to_utf8(home())});
        }
        ChildRun run;
        run.args = std::move(args);
        run.env = std::move(env);
        // With the default empty input, --key-stdin finds nothing to read, and the program treats
        // that as a question left unanswered.
        run.input = input;
        return run_child(TOLLVANE_EXE, run);
    }

    // `chinese_system`: a system whose language makes the program speak Chinese (the C locale here; on
    // Windows, whose UI language under Wine is English, TOLLVANE_LANG stands in for it).
    std::vector<std::string> environment(bool chinese_system = true) const {
        // Both spellings of no_proxy are set so that the key check of `add` reaches the loopback
        // server directly and not through a proxy.
        std::vector<std::string> env = {"HOME=" + path_to_utf8(user_home()), std::string("USER=") + USER,
                                        std::string("USERNAME=") + USER, "no_proxy=127.0.0.1,localhost",
                                        "NO_PROXY=127.0.0.1,localhost"};
        // The || binds tighter than the ?:, so Windows gets C.UTF-8 in either case.
        // environment(false) therefore means LANG=en_US.UTF-8 on POSIX, but on Windows only that
        // TOLLVANE_LANG is left out below.
        env.push_back(chinese_system || platform::is_windows() ? "LANG=C.UTF-8" : "LANG=en_US.UTF-8");
        if (!platform::is_windows()) {
            env.push_back("PATH=/usr/bin:/bin");
            return env;
        }
        if (chinese_system) env.push_back("TOLLVANE_LANG=zh");
        // A Windows program needs the system's folders, and finds Qt's libraries through PATH.
        for (const char* name : {"PATH", "SystemRoot", "SystemDrive", "windir", "TEMP", "TMP"})
            if (const std::optional<std::string> value = platform::get_env(name))
                env.push_back(std::string(name) + "=" + *value);
        env.push_back("USERPROFILE=" + path_to_utf8(user_home()));
        return env;
    }

    // Opens the file anew on each call, so an expectation after a run looks at what the child left
    // on disk. Setters called on the result are how tests change the store between runs.
    Store stored() const { return Store(store_file(), machine()); }

    // What a command must leave as it was when it does nothing.
    struct Files {
        // An absent file is nullopt, which differs from an empty one, so creating or deleting a
        // file counts as a change just as an edit does.
        std::optional<std::string> auth, config, store;
        bool operator==(const Files&) const = default;
        // GoogleTest finds this function by its name and argument type, and prints the three texts
        // when a comparison of Files fails instead of a dump of the object's bytes.
        friend void PrintTo(const Files& f, std::ostream* os) {
            *os << "auth.json: " << f.auth.value_or("(none)") << "\nconfig.toml: " << f.config.value_or("(none)")
                << "\nstore: " << f.store.value_or("(none)");
        }
    };
    // The store is part of the snapshot, so a refused command may not even leave a bookkeeping
    // entry there. Take a new snapshot after the test itself writes one of the files.
    Files files() const { return {bytes_of(auth_path()), bytes_of(config_path()), bytes_of(store_file())}; }

    static void expect_no_secret(const ChildResult& r) {
        // The literal has to be wrapped in std::string, since a braced list in a range-for needs
        // elements of one type. A key made up inside a test, or the router's token, is not in this
        // list and needs its own check.
        for (const std::string& secret : {ONE_KEY, TWO_KEY, OPENAI_KEY, TYPED_KEY, std::string("at-rt-1")}) {
            EXPECT_THAT(r.out, Not(HasSubstr(secret)));
            EXPECT_THAT(r.err, Not(HasSubstr(secret)));
        }
    }
};

TEST_F(CliExeTest, StatusAndListDescribeTheFilesAndTheStoreWithoutAKey) {
    const ChildResult status = cli({"status", "--json"});
    // ASSERT and not EXPECT: parsing an empty output would throw and hide the program's own error
    // text, which is printed here.
    ASSERT_EQ(status.exit_code, 0) << status.err;
    const ordered_json s = ordered_json::parse(status.out);
    EXPECT_EQ(s["mode"], "endpoint");
    EXPECT_EQ(s["label"], "API Key（Relay One）");
    EXPECT_EQ(s["endpoint"], ordered_json({{"id", "one"}, {"name", "Relay One"}}));
    // The key must be present with the value null. On a const ordered_json, operator[] adds
    // nothing, and asking for a missing key is undefined, so a field must not be left out just
    // because it is empty.
    EXPECT_EQ(s["account"], nullptr);
    EXPECT_EQ(s["base_url"], ONE_URL);
    EXPECT_EQ(s["provider"], "one");
    EXPECT_EQ(s["model"], "m1");
    EXPECT_EQ(s["effort"], "high");
    EXPECT_EQ(s["codex_home"], path_to_utf8(home()));
    EXPECT_EQ(s["store"], path_to_utf8(store_file()));
    EXPECT_EQ(s["problems"], ordered_json::array());
    expect_no_secret(status);

    const ChildResult list = cli({"list", "--json"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    const ordered_json l = ordered_json::parse(list.out);
    // Checked first because the lines below index elements 0 to 2.
    ASSERT_EQ(l["endpoints"].size(), 3u);
    // The whole object is compared, so an additional field, such as the key itself, would fail the
    // test. Since ordered_json keeps its members in a sequence, their order counts too.
    EXPECT_EQ(l["endpoints"][0], ordered_json({{"id", "one"},
                                               {"name", "Relay One"},
                                               {"base_url", ONE_URL},
                                               {"model", "m1"},
                                               {"effort", "high"},
                                               {"key_stored", true},
                                               {"active", true}}));
    EXPECT_EQ(l["endpoints"][1]["active"], false);
    EXPECT_EQ(l["endpoints"][2]["key_stored"], false);
    EXPECT_EQ(l["chatgpt_accounts"],
              ordered_json::parse(R"([{"email":"me@example.com","plan":"plus","active":false}])"));
    EXPECT_EQ(l["openai_key_stored"], true);
    EXPECT_EQ(l["openai_key_active"], false);
    expect_no_secret(list);

    const ChildResult text = cli({"status"});
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_THAT(text.out, HasSubstr("模式：API Key（Relay One）\n"));
    EXPECT_THAT(text.out, HasSubstr("模型：m1／high\n"));
    // Wider than expect_no_secret: the four stored or typed keys begin with these letters, so a
    // shortened key in the text would be caught as well as a complete one.
    EXPECT_THAT(text.out, Not(HasSubstr("sk-")));
    const ChildResult list_text = cli({"list"});
    EXPECT_EQ(list_text.exit_code, 0);
    EXPECT_THAT(list_text.out, HasSubstr("  one  Relay One  " + ONE_URL + "  m1 / high  已存 Key  ← 使用中\n"));
    EXPECT_THAT(list_text.out, HasSubstr("  spare  Spare  https://spare.example/v1  m3 / low  未存 Key\n"));
    expect_no_secret(list_text);
}

TEST_F(CliExeTest, SwitchingByNameWritesBothFilesAndSaysWhatTheWindowSays) {
    // The name is given in another case than the stored "Relay Two", which shows that matching
    // ignores case.
    const ChildResult r = cli({"switch", "relay TWO"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "已切換到「Relay Two」，模型 m2 / medium。" + RESTART);
    // Progress goes to the error stream and the result alone to standard output, so a script can
    // read the result without filtering it.
    EXPECT_THAT(r.err, HasSubstr("已寫入 auth.json\n"));
    EXPECT_THAT(r.err, HasSubstr("呼叫節點 → " + TWO_URL + "\n"));
    EXPECT_EQ(parse_json(*bytes_of(auth_path()))["OPENAI_API_KEY"], TWO_KEY);
    EXPECT_THAT(*bytes_of(config_path()), HasSubstr("model_provider = \"two\""));
    expect_no_secret(r);

    // A unique beginning is enough; --quiet leaves only the result.
    const ChildResult quiet = cli({"switch", "relay o", "--quiet"});
    // "relay o" fits only Relay One, because the two names part at the letter after the space. The
    // switch is a real one, since the step before left Codex on Relay Two.
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "已切換到「Relay One」，模型 m1 / high。" + RESTART);
}

TEST_F(CliExeTest, RoutingOnThenASwitchTouchesNoFileOfCodexAndOffSwitchesDirectly) {
    // This only rewrites the settings and does not start a router, which is why the output tells
    // the user to run one. Nothing needs to listen on the port in this test.
    const ChildResult on = cli({"route", "on", "--port", "24999"});
    ASSERT_EQ(on.exit_code, 0) << on.err;
    EXPECT_THAT(on.out, HasSubstr("已開啟本機路由：Codex 連到 http://127.0.0.1:24999/v1，由路由轉送到「Relay One」"));
    EXPECT_THAT(on.out, HasSubstr("本機路由還沒在執行：請執行 tollvane route"));
    // While routed, Codex identifies itself with the token in config.toml, so auth.json is gone
    // and no endpoint key remains in Codex's files.
    EXPECT_FALSE(fs::exists(auth_path()));
    // Kept as the reference for the whole routed part: after the switch and the queue change the
    // file must still be identical byte for byte.
    const std::string config = *bytes_of(config_path());
    EXPECT_THAT(config, HasSubstr("model_provider = \"tollvane\""));
    EXPECT_THAT(config, HasSubstr("X-Tollvane-Token = \"" + stored().router_token() + "\""));
    EXPECT_THAT(config, Not(HasSubstr(ONE_KEY)));
    expect_no_secret(on);
    // The token is made by the program and so is missing from the list in expect_no_secret. It is
    // read from the store and looked for separately.
    EXPECT_THAT(on.err, Not(HasSubstr(stored().router_token())));

    const ChildResult moved = cli({"switch", "relay two"});
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_EQ(moved.out, "本機路由改為轉送到「Relay Two」，模型 m2 / medium。\n\nCodex 的設定檔沒有改動，"
                         "下一個請求就會送到這個節點，不必重新啟動 Codex。\n");
    // The switch took effect in the store alone. A rewrite with the same meaning but other bytes
    // would fail here too.
    EXPECT_EQ(*bytes_of(config_path()), config);
    EXPECT_FALSE(fs::exists(auth_path()));
    EXPECT_EQ(stored().routed_endpoint(), "two");

    const ChildResult status = cli({"status", "--json"});
    ASSERT_EQ(status.exit_code, 0) << status.err;
    const ordered_json shown = parse_json(status.out);
    // config.toml is unchanged since Relay One was routed, yet status names Relay Two and m2, so
    // while routed the answer has to come from the endpoint the store names.
    EXPECT_EQ(shown["mode"], "endpoint");
    EXPECT_EQ(shown["endpoint"]["id"], "two");
    EXPECT_EQ(shown["model"], "m2");
    EXPECT_EQ(shown["router"]["port"], 24999);
    EXPECT_THAT(status.out, Not(HasSubstr(stored().router_token())));

    // The queue: its head is the routed endpoint, so a new head while routed is a switch of the router's.
    const ChildResult queued = cli({"route", "queue", "relay one", "two", "Relay One"});
    // Names and ids may be mixed, and a repeat is dropped while the first place is kept: "relay
    // one", "two", "Relay One" becomes one, two. The routed endpoint was "two", so the new head
    // also moves the routing to "one".
    ASSERT_EQ(queued.exit_code, 0) << queued.err;
    EXPECT_THAT(queued.out, HasSubstr("本機路由改為轉送到「Relay One」"));
    EXPECT_THAT(queued.out, HasSubstr("本機路由的備援佇列（依序）：\n  1. Relay One（one）\n  2. Relay Two（two）\n"));
    EXPECT_EQ(stored().router_queue(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(*bytes_of(config_path()), config);
    // An unknown name refuses the whole command with 2, and the queue stays as it was instead of
    // being emptied or partly replaced.
    EXPECT_EQ(cli({"route", "queue", "nobody"}).exit_code, 2);
    EXPECT_EQ(stored().router_queue(), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(cli({"switch", "relay two"}).exit_code, 0);  // a switch moves its endpoint to the front
    // Without names the command only prints the queue. The switch before it turned one, two into
    // two, one.
    EXPECT_EQ(cli({"route", "queue"}).out,
              "本機路由的備援佇列（依序）：\n  1. Relay Two（two）\n  2. Relay One（one）\n");

    // Leaving the routing is itself a switch to the endpoint routed last, here Relay Two. It
    // writes auth.json again and drops the router's provider from config.toml, so Codex needs the
    // restart.
    const ChildResult off = cli({"route", "off"});
    ASSERT_EQ(off.exit_code, 0) << off.err;
    EXPECT_EQ(off.out, "已切換到「Relay Two」，模型 m2 / medium。" + RESTART);
    EXPECT_EQ(parse_json(*bytes_of(auth_path()))["OPENAI_API_KEY"], TWO_KEY);
    EXPECT_THAT(*bytes_of(config_path()), Not(HasSubstr("tollvane")));
    // With routing already off there is nothing to undo, and the command reports that as a failure
    // with 1, not as a usage error with 2.
    EXPECT_EQ(cli({"route", "off"}).exit_code, 1);
}

TEST_F(CliExeTest, AnAmbiguousOrUnknownNameChangesNothing) {
    const Files before = files();
    // "relay" begins both Relay One and Relay Two, so the program lists the candidates and picks
    // neither. Exit code 2 covers this as well as a name that matches nothing.
    const ChildResult ambiguous = cli({"switch", "relay"});
    EXPECT_EQ(ambiguous.exit_code, 2);
    EXPECT_THAT(ambiguous.err,
                HasSubstr("「relay」符合好幾個節點，請給完整的名稱或 ID：\n  one  Relay One\n  two  Relay Two\n"));
    const ChildResult unknown = cli({"remove", "nothing"});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_THAT(unknown.err, HasSubstr("沒有叫「nothing」的節點。"));
    const ChildResult no_account = cli({"switch", "chatgpt", "other@example.com"});
    EXPECT_EQ(no_account.exit_code, 2);
    EXPECT_THAT(no_account.err, HasSubstr("沒有記住 ChatGPT 帳號 other@example.com。記住的帳號：\n  me@example.com\n"));
    EXPECT_EQ(files(), before);
    // No backup may exist either, which shows that the commands were refused before they prepared
    // a write, not rolled back afterwards.
    EXPECT_TRUE(backup_contents().empty());
}

TEST_F(CliExeTest, AQuestionWithoutATerminalIsShownAnsweredNoAndEndsWithThree) {
    const Files before = files();
    // The question is printed on the error stream even though nobody can answer, so a log shows
    // what was refused. Exit code 3 sets an unanswered question apart from a failure (1) and a
    // wrong name (2).
    const ChildResult logout = cli({"logout"});
    EXPECT_EQ(logout.exit_code, 3);
    EXPECT_THAT(logout.err,
                HasSubstr("將會登出（刪除 auth.json，會先備份），然後你需要在 Codex App 裡重新登入。\n\n要繼續嗎？\n"
                          "（沒有終端機可以回答，當作「否／取消」；加上 --yes 會回答「是」）\n"));
    const ChildResult remove = cli({"remove", "Spare"});
    EXPECT_EQ(remove.exit_code, 3);
    EXPECT_THAT(remove.err, HasSubstr("要刪除節點「Spare」嗎？"));
    // This question wants a text and not a yes or no, so the hint names --key-stdin as the way to
    // answer it.
    const ChildResult no_key = cli({"switch", "Spare"});
    EXPECT_EQ(no_key.exit_code, 3);
    EXPECT_THAT(no_key.err, HasSubstr("請貼上「Spare」的 API Key"));
    EXPECT_THAT(no_key.err, HasSubstr("可以用 --key-stdin 從標準輸入讀入 Key"));
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(backup_contents().empty());

    // Codex keeps its login in the keyring: the question before writing auth.json, then --yes.
    write_codex_file(home(), "config.toml",
                     "cli_auth_credentials_store = \"keyring\"\n" + provider_config("one", ONE_URL, "m1", "high"));
    // A second snapshot is needed because the test has just rewritten config.toml, and `before` no
    // longer describes it.
    const Files keyring = files();
    const ChildResult asked = cli({"switch", "openai"});
    EXPECT_EQ(asked.exit_code, 3);
    EXPECT_THAT(asked.err, HasSubstr("要同時把它改成 \"file\""));
    EXPECT_EQ(files(), keyring);
    const ChildResult yes = cli({"switch", "openai", "--yes"});
    ASSERT_EQ(yes.exit_code, 0) << yes.err;
    EXPECT_THAT(yes.out, HasSubstr("已切換到原生 OpenAI API"));
    // --yes agrees to both changes together: the setting goes from "keyring" to "file", and the
    // OpenAI key is written to auth.json.
    EXPECT_THAT(*bytes_of(config_path()), HasSubstr("cli_auth_credentials_store = \"file\""));
    EXPECT_EQ(parse_json(*bytes_of(auth_path()))["OPENAI_API_KEY"], OPENAI_KEY);
    expect_no_secret(yes);
}

TEST_F(CliExeTest, AKeyFromStandardInputIsStoredAndUsedButNeverShown) {
    // No line at all is no answer.
    const Files before = files();
    // No input is passed, so the program reads to the end of the stream at once. It ends with 3,
    // as for other unanswered questions, and does not store an empty key.
    const ChildResult empty = cli({"switch", "spare", "--key-stdin"});
    EXPECT_EQ(empty.exit_code, 3);
    EXPECT_THAT(empty.err, HasSubstr("--key-stdin 的標準輸入是空的"));
    EXPECT_EQ(files(), before);

    const ChildResult r = cli({"switch", "spare", "--key-stdin"}, TYPED_KEY + "\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "已切換到「Spare」，模型 m3 / low。" + RESTART);
    // The input ended with a newline, but the stored key equals TYPED_KEY without it, so the line
    // end is cut off before the key is saved and used.
    EXPECT_EQ(stored().endpoint_key("spare"), TYPED_KEY);
    EXPECT_EQ(parse_json(*bytes_of(auth_path()))["OPENAI_API_KEY"], TYPED_KEY);
    expect_no_secret(r);
}

TEST_F(CliExeTest, ChatGptLoginLogoutAndTheOpenAiKey) {
    // The address is typed in another case than the saved one. It still matches, and the answer
    // shows the stored spelling.
    const ChildResult chatgpt = cli({"switch", "chatgpt", "ME@example.com"});
    ASSERT_EQ(chatgpt.exit_code, 0) << chatgpt.err;
    EXPECT_EQ(chatgpt.out, "已切換到 ChatGPT 帳號 me@example.com。" + RESTART);
    const ordered_json auth = parse_json(*bytes_of(auth_path()));
    EXPECT_EQ(auth["auth_mode"], "chatgpt");
    // SetUp put these tokens only into the store, while auth.json held an API key, so they must
    // have come back from the saved account.
    EXPECT_EQ(auth["tokens"], chatgpt_auth(EMAIL, "plus")["tokens"]);
    expect_no_secret(chatgpt);

    const ChildResult status = cli({"status", "--json"});
    const ordered_json s = ordered_json::parse(status.out);
    EXPECT_EQ(s["mode"], "chatgpt");
    EXPECT_EQ(s["account"], ordered_json({{"email", EMAIL}, {"plan", "plus"}}));
    // Looks for a shorter piece than expect_no_secret does, so a token shown without its beginning
    // would be found too.
    EXPECT_THAT(status.out, Not(HasSubstr("rt-1")));

    const ChildResult logout = cli({"logout", "--yes"});
    ASSERT_EQ(logout.exit_code, 0) << logout.err;
    EXPECT_EQ(logout.out, "已登出，請在 Codex App 中重新登入 ChatGPT 帳號。" + RESTART);
    EXPECT_FALSE(fs::exists(auth_path()));
    // A missing auth.json does not mean logged_out by itself: in the routing test the file is
    // missing as well and status still reports an endpoint.
    EXPECT_EQ(ordered_json::parse(cli({"status", "--json"}).out)["mode"], "logged_out");

    // No --yes is needed here: the store has the OpenAI key and config.toml asks for no keyring,
    // so the program has no question to put.
    const ChildResult openai = cli({"switch", "openai"});
    ASSERT_EQ(openai.exit_code, 0) << openai.err;
    EXPECT_EQ(parse_json(*bytes_of(auth_path()))["OPENAI_API_KEY"], OPENAI_KEY);
    expect_no_secret(openai);
}

TEST_F(CliExeTest, ModelChangesTheCurrentModeAndRefusesAnEffortTheModelLacks) {
    const ChildResult r = cli({"model", "m9", "--effort", "low"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "已改成 m9 / low。" + RESTART);
    // Matched as one piece, so the two settings must stand on adjacent lines in this order.
    EXPECT_THAT(*bytes_of(config_path()), HasSubstr("model = \"m9\"\nmodel_reasoning_effort = \"low\""));
    // The change also reaches the record of the endpoint in use, so the store and config.toml keep
    // agreeing on the model.
    EXPECT_EQ(stored().endpoint("one")->model, "m9");

    const Files before = files();
    // m9 itself was accepted a moment ago, so only the effort can be the reason for the refusal.
    // It is checked before anything is written.
    const ChildResult bad = cli({"model", "m9", "--effort", "extreme"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_THAT(bad.err, HasSubstr("模型 m9 可以選的推理強度："));
    EXPECT_EQ(files(), before);
}

TEST_F(CliExeTest, RemoveAsksAndYesAnswers) {
    const ChildResult r = cli({"remove", "spare", "--yes"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The text ends without the restart notice: Spare was not in use, so its removal does not
    // concern Codex.
    EXPECT_EQ(r.out, "已刪除節點「Spare」\n");
    EXPECT_FALSE(stored().endpoint("spare"));
    EXPECT_TRUE(stored().endpoint("one"));
}

TEST_F(CliExeTest, AddChecksTheKeyAgainstTheEndpointBeforeStoringAnything) {
    const std::string good = "sk-good-0123456789abcdefABCD";
    // Only the exact pair of /v1/models and the good key gets the model list. Another path or
    // another key gets 401, which the last part of this test uses with a different URL. The
    // handler refers to `good`, so that string must outlive the server.
    LoopbackServer server([&](const HttpRequest& request) {
        if (request.target == "/v1/models" && request.header("authorization") == "Bearer " + good)
            return HttpReply::json(R"({"object":"list","data":[{"id":"relay-coder-2"},{"id":"gpt-5.6-luna"}]})");
        return HttpReply::make(401, "Unauthorized", R"({"error":{"message":"invalid key"}})");
    });
    const std::string url = server.url("/v1");

    const Files before = files();
    const ChildResult bad =
        cli({"add", "Fresh", "--url", url, "--template", "blank", "--key-stdin"}, "sk-bad-0123456789abcdefABCDEF\n");
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_THAT(bad.out, HasSubstr("查詢失敗：\n"));
    // This key is local to the test and unknown to expect_no_secret, hence the separate search
    // through both streams.
    EXPECT_THAT(bad.out + bad.err, Not(HasSubstr("sk-bad-0123456789abcdefABCDEF")));
    EXPECT_EQ(files(), before);

    const ChildResult r =
        cli({"add", "Fresh", "--url", url, "--template", "blank", "--usage", "/me/usage", "--key-stdin"}, good + "\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "已儲存節點「Fresh」（" + url + "）\n");
    EXPECT_THAT(r.err, HasSubstr("查詢「Fresh」提供的模型清單中…\n"));
    EXPECT_THAT(r.out + r.err, Not(HasSubstr(good)));
    // One request came from the refused attempt and one from this one, so index 1 is the latter.
    // The count also shows that the path given with --usage was stored but not requested.
    ASSERT_EQ(server.request_count(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/v1/models");

    const Store store = stored();
    // Found by name, since the program chose the id and the test cannot know it. The id is then
    // needed to look up the stored key.
    std::optional<Endpoint> added;
    for (const Endpoint& e : store.endpoint_list())
        if (e.name == "Fresh") added = e;
    ASSERT_TRUE(added);
    EXPECT_EQ(added->base_url, url);
    EXPECT_EQ(added->usage_path, "/me/usage");
    // No --model was given, so the model has to come from the server's list. The test does not fix
    // which of the two is chosen.
    EXPECT_THAT((std::vector<std::string>{"relay-coder-2", "gpt-5.6-luna"}), ::testing::Contains(added->model));
    EXPECT_EQ(store.endpoint_key(added->id), good);
    EXPECT_EQ(store.endpoint_list().size(), 4u);

    // The editor's checks come before the key: a name in use is refused without a question.
    const Files after = files();
    // No key is supplied either. Had the program asked for one first, it would have ended with 3
    // and not 1; the request count, still 2, shows that no check was sent.
    const ChildResult taken = cli({"add", "Relay One", "--url", "https://new.example/v1", "--template", "blank"});
    EXPECT_EQ(taken.exit_code, 1);
    EXPECT_EQ(taken.out, "已經有一個節點叫「Relay One」了，換個名字。\n");
    EXPECT_EQ(files(), after);
    EXPECT_EQ(server.request_count(), 2u);

    // The key check runs in the window library, which has its own copy of the texts: it speaks the
    // program's language as well.
    const ChildResult english =
        cli({"add", "Other", "--url", server.url("/other/v1"), "--template", "blank", "--key-stdin", "--lang", "en"},
            "sk-bad-0123456789abcdefABCDEF\n");
    EXPECT_EQ(english.exit_code, 1);
    EXPECT_THAT(english.out, HasSubstr("The API key is missing, is not a Bearer token, or does not exist."));
    EXPECT_THAT(english.out, Not(HasSubstr("API Key 遺失")));
}

TEST_F(CliExeTest, AChangeWaitsForTheSwitchLockThatAWindowHolds) {
    // The lock file lives in the backup folder inside the Codex home. Nothing has been backed up
    // yet, so the test must create that folder before it can lock.
    const fs::path lock = home() / path_from_utf8(BACKUP_DIR_NAME) / path_from_utf8(LOCK_FILE_NAME);
    fs::create_directories(lock.parent_path());
    // The pointer owns the lock and has to stay in scope until the child has ended. Released
    // earlier, it would let the switch succeed.
    const std::unique_ptr<platform::FileLock> held = platform::try_lock_file(lock);
    ASSERT_TRUE(held);
    const Files before = files();
    const ChildResult r = cli({"switch", "Relay Two"});
    // The child returns while the lock is still held, so its wait has an end and leads to an
    // ordinary failure with 1.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.out, HasSubstr("另一個程式（另一個 Tollvane 視窗或命令列）正在修改 Codex 的設定檔"));
    EXPECT_EQ(files(), before);
}

TEST_F(CliExeTest, UnreadableStoreOrCodexFilesEndWithFour) {
    // `paths` is false because cli() would otherwise add the fixture's valid store after this one.
    const ChildResult missing_store = cli({"status", "--store", path_to_utf8(dir / "none.json")}, {}, false);
    EXPECT_EQ(missing_store.exit_code, 4);
    EXPECT_THAT(missing_store.err, HasSubstr("none.json 不存在"));

    const ChildResult missing_home =
        cli({"list", "--store", path_to_utf8(store_file()), "--codex-home", path_to_utf8(dir / "nowhere")}, {}, false);
    EXPECT_EQ(missing_home.exit_code, 4);
    EXPECT_THAT(missing_home.err, HasSubstr("nowhere 不存在"));

    write_codex_file(home(), "config.toml", "model = [\n");
    const Files before = files();
    const ChildResult status = cli({"status", "--json"});
    // The exit code reports the problem, but the JSON is still complete enough to parse, so a
    // caller can read `problems` even after a 4.
    EXPECT_EQ(status.exit_code, 4);
    const ordered_json s = ordered_json::parse(status.out);
    ASSERT_EQ(s["problems"].size(), 1u);
    EXPECT_THAT(s["problems"][0].get<std::string>(), HasSubstr("config.toml 錯誤："));
    // With a config.toml that cannot be parsed, a switch is refused rather than written over it,
    // and the file with the mistake stays for the user to mend.
    const ChildResult change = cli({"switch", "Relay Two"});
    EXPECT_EQ(change.exit_code, 4);
    EXPECT_THAT(change.err, HasSubstr("config.toml"));
    EXPECT_EQ(files(), before);

    // Done last, because the checks above need a store that can be read.
    write_file(store_file(), "{ not json");
    const ChildResult damaged = cli({"list"});
    EXPECT_EQ(damaged.exit_code, 4);
    EXPECT_THAT(damaged.err, HasSubstr("設定檔損毀"));
}

TEST_F(CliExeTest, WithoutCodexHomeTheHomeIsFoundAsTheWindowFindsIt) {
    const fs::path found = user_home() / ".codex";
    write_codex_file(found, "config.toml", "model = \"gpt-5\"\n");
    // Only --store is given, so the program has to work out the Codex home from the environment.
    // HOME or USERPROFILE points to user_home(), which leads to the .codex folder there.
    const ChildResult r = cli({"status", "--json", "--store", path_to_utf8(store_file())}, {}, false);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ordered_json::parse(r.out)["codex_home"], path_to_utf8(found));
}

TEST_F(CliExeTest, HelpVersionAndUsageErrors) {
    // Help, version and a usage error run without --store and --codex-home, so they must not
    // depend on either being readable.
    const ChildResult help = cli({"--help"}, {}, false);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.out, HasSubstr("結束代碼："));
    const ChildResult add_help = cli({"help", "add"}, {}, false);
    EXPECT_EQ(add_help.exit_code, 0);
    EXPECT_THAT(add_help.out, HasSubstr("用法：tollvane add 名稱 --url 網址"));
    const ChildResult version = cli({"--version"}, {}, false);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "Tollvane " TOLLVANE_VERSION "\n");
    const ChildResult wrong = cli({"swich", "x"}, {}, false);
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_THAT(wrong.err, HasSubstr("不認得的命令：swich"));
    EXPECT_EQ(wrong.out, "");
}

// A copy of the program without the window library beside it: a command runs as before, and a start
// that needs the window says which file is missing and ends with 5 (on Windows the window's start would
// show a box, so only the self-test is run there).
TEST_F(CliExeTest, WithoutTheWindowLibraryCommandsStillRunAndTheWindowSaysWhatIsMissing) {
    // The folder's name is not ASCII on purpose: the error message below must carry it through the
    // child's output unharmed.
    const fs::path exe = dir.path() / path_from_utf8("單獨") / fs::path(TOLLVANE_EXE).filename();
    fs::create_directories(exe.parent_path());
    fs::copy_file(TOLLVANE_EXE, exe);
    fs::permissions(exe, fs::perms::owner_exec, fs::perm_options::add);
    // cli() starts TOLLVANE_EXE where it was built, with the window library beside it, so the copy
    // needs a runner of its own.
    const auto run = [&](std::vector<std::string> args) {
        ChildRun child;
        child.args = std::move(args);
        child.env = environment();
        return run_child(exe, child);
    };
    const ChildResult status =
        run({"status", "--store", path_to_utf8(store_file()), "--codex-home", path_to_utf8(home())});
    EXPECT_EQ(status.exit_code, 0) << status.err;
    EXPECT_THAT(status.out, HasSubstr("Relay One"));

    const fs::path report = dir / "report.json";
    std::vector<std::vector<std::string>> starts = {{"--selftest", path_to_utf8(report)}};
    // The empty list is a start without arguments, the one that would open the window. POSIX thus
    // gets two rounds and Windows one.
    if (!platform::is_windows()) starts.push_back({});
    for (const std::vector<std::string>& args : starts) {
        const ChildResult start = run(args);
        EXPECT_EQ(start.exit_code, 5) << start.err;
        EXPECT_THAT(start.err, HasSubstr("視窗元件載入失敗"));
        EXPECT_THAT(start.err, HasSubstr("單獨"));
        EXPECT_THAT(start.err, HasSubstr("tollvane_window"));
    }
    // The missing library is noticed before the self-test begins, so not even an empty report may
    // be left behind.
    EXPECT_FALSE(fs::exists(report));
}

// From cmd or PowerShell with the output captured, the program of the GUI subsystem joins the console
// but keeps the pipes it was given: its output, its errors and the key all go through them, and a
// question still finds nobody to answer it rather than waiting on the console.
TEST_F(CliExeTest, FromAConsoleTheGivenPipesStayTheStandardStreams) {
    if (!platform::is_windows()) GTEST_SKIP() << "only a Windows program joins its parent's console";
    const auto from_console = [&](std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.end(), {"--store", path_to_utf8(store_file()), "--codex-home", path_to_utf8(home())});
        ChildRun run;
        run.args = std::move(args);
        run.env = environment();
        run.input = input;
        run.from_console = true;
        // A child that wrongly waited on the console would never end by itself. The limit turns
        // that into a result with timed_out set, which the question below checks.
        run.timeout_ms = 30000;
        return run_child(TOLLVANE_EXE, run);
    };
    const ChildResult status = from_console({"status", "--json"});
    ASSERT_EQ(status.exit_code, 0) << status.err;
    // Asserted before parsing, since an exit code of 0 alone does not prove that the output took
    // the pipe, and parsing an empty text would throw.
    ASSERT_NE(status.out, "") << "nothing came through the standard output's pipe";
    EXPECT_EQ(ordered_json::parse(status.out)["endpoint"]["id"], "one");

    const ChildResult wrong = from_console({"swich"});
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_THAT(wrong.err, HasSubstr("不認得的命令：swich"));

    const Files before = files();
    const ChildResult question = from_console({"logout"});
    EXPECT_FALSE(question.timed_out);
    EXPECT_EQ(question.exit_code, 3);
    EXPECT_THAT(question.err, HasSubstr("（沒有終端機可以回答，當作「否／取消」"));
    EXPECT_EQ(files(), before);

    const ChildResult key = from_console({"switch", "spare", "--key-stdin"}, TYPED_KEY + "\n");
    ASSERT_EQ(key.exit_code, 0) << key.err;
    EXPECT_EQ(key.out, "已切換到「Spare」，模型 m3 / low。" + RESTART);
    EXPECT_EQ(stored().endpoint_key("spare"), TYPED_KEY);
}

TEST_F(CliExeTest, OnATerminalQuestionsAreAskedThereAndKeysAreNotEchoed) {
    if (platform::is_windows()) GTEST_SKIP() << "the test gives the child a terminal through a POSIX pseudo-terminal";
    ChildRun run;
    run.env = environment();
    run.terminal = true;
    run.args = {"switch", "Spare", "--store", path_to_utf8(store_file()), "--codex-home", path_to_utf8(home())};
    // Each pair is a text to wait for and what to type once it appears. Waiting for the prompt
    // matters, because the program turns off the echo for this question and the key must not be
    // typed before that.
    run.answers = {{"（輸入的字不會顯示）> ", TYPED_KEY + "\n"}};
    const ChildResult key = run_child(TOLLVANE_EXE, run);
    ASSERT_EQ(key.exit_code, 0) << key.err;
    EXPECT_EQ(stored().endpoint_key("spare"), TYPED_KEY);
    // `terminal` holds what the terminal showed, so a key that was echoed would appear in it.
    EXPECT_THAT(key.terminal, Not(HasSubstr(TYPED_KEY)));

    run.args = {"remove", "Relay Two", "--store", path_to_utf8(store_file()), "--codex-home", path_to_utf8(home())};
    // "maybe" is neither yes nor no, so the program asks again with its second prompt, and "y" to
    // that one removes the endpoint. An unclear answer is not taken as the default.
    run.answers = {{"[Y/n] ", "maybe\n"}, {"請回答 y 或 n：", "y\n"}};
    const ChildResult remove = run_child(TOLLVANE_EXE, run);
    ASSERT_EQ(remove.exit_code, 0) << remove.err;
    EXPECT_THAT(remove.terminal, HasSubstr("maybe"));  // what is typed to a question is echoed as usual
    EXPECT_FALSE(stored().endpoint("two"));
}

#if !defined(_WIN32)
// A port nothing listens on right now.
int free_port() {
    boost::asio::io_context io;
    // Port 0 lets the system choose. The acceptor closes when the function returns, which frees
    // the port for the router that is about to bind it.
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
    return probe.local_endpoint().port();
}

// One request to the router and everything it answered, up to its closing the connection.
std::string ask_router(int port, const std::string& token, const std::string& body) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
    // Content-Length is computed from the body so the router knows where the request ends without
    // the client closing its side.
    const std::string request = "POST /v1/responses HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "X-Tollvane-Token: " + token + "\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    boost::asio::write(socket, boost::asio::buffer(request));
    std::string reply;
    boost::system::error_code ec;
    // Reads until the connection ends. The end of the stream arrives as an error, so the overload
    // with `ec` is needed: the other one would throw after a complete reply.
    boost::asio::read(socket, boost::asio::dynamic_buffer(reply), ec);
    return reply;
}

TEST_F(CliExeTest, RouteRunsOncePerStoreAndForwardsToTheEndpointTheStoreNamesNow) {
    LoopbackServer relay([](const HttpRequest&) { return HttpReply::json(R"({"ok":true})"); });
    const int port = free_port();
    ChildRun run;
    run.args = {"route", "--port", std::to_string(port), "--store", path_to_utf8(store_file()), "--codex-home",
                path_to_utf8(home())};
    run.env = environment();
    RunningChild router(TOLLVANE_EXE, run, dir.path());
    // The request below may only be sent once the router listens. Waiting for its own announcement
    // avoids a fixed delay, and an early failure shows the error text.
    ASSERT_TRUE(router.wait_for_out("執行中")) << router.err();
    EXPECT_THAT(router.out(), HasSubstr("http://127.0.0.1:" + std::to_string(port) + "/v1"));
    // With no endpoint named for routing yet, the router takes the one Codex uses.
    EXPECT_THAT(router.err(), HasSubstr("要轉送的節點：Codex 目前連的「Relay One」"));
    EXPECT_EQ(stored().routed_endpoint(), "one");

    // A different free port is given, so the refusal cannot come from the port being taken: it is
    // the store that may have only one router.
    const ChildResult second = cli({"route", "--port", std::to_string(free_port())});
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_THAT(second.err, HasSubstr("這個設定檔的本機路由已經在執行了"));

    // The store changes under the running router: the next request goes to the other endpoint.
    {
        Store store = stored();
        EndpointList list = store.endpoint_list();
        // Index 1 is Relay Two in the order SetUp saved. Its address is changed to the test's
        // server, while its stored key and model stay as they were.
        list[1].base_url = relay.url("/v1");
        store.save_endpoints(list);
        store.set_routed_endpoint("two");
    }
    const std::string token = stored().router_token();
    const std::string reply = ask_router(port, token, R"({"model":"gpt-5","input":"hi"})");
    EXPECT_THAT(reply, HasSubstr("200 OK"));
    EXPECT_THAT(reply, HasSubstr(R"({"ok":true})"));
    // Checked before the request with the wrong token, and needed before requests()[0] is read.
    ASSERT_EQ(relay.request_count(), 1u);
    // The client sent only the router's token. The endpoint's key is added on the way, so Codex
    // never has to hold it.
    EXPECT_EQ(relay.requests()[0].header("authorization"), "Bearer " + TWO_KEY);
    // The client asked for gpt-5 and the endpoint received m2, the model stored for Relay Two; the
    // rest of the body passed unchanged.
    EXPECT_EQ(ordered_json::parse(relay.requests()[0].body), ordered_json::parse(R"({"model":"m2","input":"hi"})"));
    // One extra letter makes the token wrong. The router answers by itself with 401, and the log
    // below shows "-" in place of an endpoint for this request.
    EXPECT_THAT(ask_router(port, token + "x", "{}"), HasSubstr("401"));

    // Stopping ends the child and yields its complete output, so the searches for secrets cover
    // the whole run, including the requests.
    const ChildResult ended = router.stop();
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
    expect_no_secret(ended);
    EXPECT_THAT(ended.err, Not(HasSubstr(token)));
    // The log sits beside the store and takes its name from it: profiles.json gives
    // profiles.router.log.
    const std::string log = read_file(dir / "store/profiles.router.log");
    EXPECT_THAT(log, HasSubstr("| Relay Two | POST /v1/responses | 200 |"));
    EXPECT_THAT(log, HasSubstr("| - | POST /v1/responses | 401 |"));
    EXPECT_THAT(log, Not(HasSubstr(TWO_KEY)));
}
#else
TEST_F(CliExeTest, RouteRunsOncePerStoreAndForwardsToTheEndpointTheStoreNamesNow) {
    // Registered under the same name as the POSIX test, so a Windows run lists it as skipped
    // instead of leaving it out.
    GTEST_SKIP() << "a child that runs on beside the test (RunningChild) exists on POSIX only so far";
}
#endif

// The same commands in English: chosen by --lang, TOLLVANE_LANG, the store's 「語言」 or the system, in that
// order; the JSON keeps its keys and values.
TEST_F(CliExeTest, EnglishByOptionEnvironmentStoreOrSystemWithTheSameJson) {
    const ChildResult list = cli({"list", "--lang", "en"});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    EXPECT_THAT(list.out, HasSubstr("Relays:\n  one  Relay One  " + ONE_URL + "  m1 / high  key saved  ← in use\n"));
    EXPECT_THAT(list.out, HasSubstr("  spare  Spare  https://spare.example/v1  m3 / low  no key saved\n"));
    EXPECT_THAT(list.out, HasSubstr("ChatGPT accounts:\n  me@example.com  plus\n"));
    EXPECT_THAT(list.out, HasSubstr("OpenAI API key: saved\n"));

    // The same keys and machine values; only a text for people (the label, a problem) may be English.
    for (const char* command : {"status", "list"}) {
        SCOPED_TRACE(command);
        const ChildResult chinese_json = cli({command, "--json"});
        // The joined form --lang=en is used here and the two-word form elsewhere, so both ways of
        // writing the option stay covered.
        const ChildResult english_json = cli({command, "--json", "--lang=en"});
        ASSERT_EQ(english_json.exit_code, 0) << english_json.err;
        ordered_json english = ordered_json::parse(english_json.out);
        ordered_json chinese = ordered_json::parse(chinese_json.out);
        // The label is text for people and may differ, so it is made equal before the comparison.
        // `list` has no such key, and assigning without the check would add one to both objects.
        if (english.contains("label")) english["label"] = chinese["label"];
        EXPECT_EQ(english, chinese);
    }

    // On Windows the fixture's own TOLLVANE_LANG=zh stands for a Chinese system: this one replaces it.
    std::vector<std::string> env = environment();
    // The old entry is removed first because with two entries of one name it would be unclear
    // which one the child sees. On POSIX there is none to remove.
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("TOLLVANE_LANG="); });
    env.push_back("TOLLVANE_LANG=en");
    EXPECT_THAT(cli_in(env, {"status"}).out, HasSubstr("Codex folder: " + native_path_text(home()) + "\n"));
    // --lang comes before TOLLVANE_LANG.
    EXPECT_THAT(cli_in(env, {"status", "--lang", "zh"}).out, HasSubstr("Codex 資料夾："));

    // The store's choice, under a system that asks for Chinese (on Windows TOLLVANE_LANG stands for that
    // system and would come first).
    if (!platform::is_windows()) {
        // Written to the file by a temporary Store and read by the next child. LANG still asks for
        // Chinese, so English output proves that the store's choice wins over the system.
        stored().set_language_setting("en");
        EXPECT_THAT(cli({"list"}).out, HasSubstr("OpenAI API key: saved\n"));
        stored().set_language_setting("");
        EXPECT_THAT(cli({"list"}).out, HasSubstr("OpenAI 官方 API Key：已存\n"));
    }

    // A system in English, and a store that chose Chinese over it. (On Windows the system's own UI
    // language decides, English under Wine.)
    if (!platform::is_windows() || system_language(platform::preferred_ui_languages()) == Language::english) {
        EXPECT_THAT(cli_in(environment(false), {"list"}).out, HasSubstr("OpenAI API key: saved\n"));
        // The reverse of the case above: the system now speaks English and the store's Chinese has
        // to win.
        stored().set_language_setting("zh");
        EXPECT_THAT(cli_in(environment(false), {"list"}).out, HasSubstr("OpenAI 官方 API Key：已存\n"));
    }
}

TEST_F(CliExeTest, EnglishUsageErrorsHelpAndUnansweredQuestions) {
    // Here --lang stands before the command, so it must be read wherever it appears, and early
    // enough for the error about the command to be in English already.
    const ChildResult wrong = cli({"--lang", "en", "swich", "x"}, {}, false);
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_THAT(wrong.err, HasSubstr("tollvane: Unknown command: swich (the commands are status, list, switch, "));
    EXPECT_THAT(wrong.err, HasSubstr("(Help: tollvane --help)\n"));
    const ChildResult bad_lang = cli({"status", "--lang", "fr"}, {}, false);
    EXPECT_EQ(bad_lang.exit_code, 2);
    // A refused --lang cannot choose the language of its own error message, so the text follows
    // the environment, which is Chinese here.
    EXPECT_THAT(bad_lang.err, HasSubstr("--lang 只能是 zh、en 或 system：fr"));

    const ChildResult help = cli({"help", "add", "--lang", "en"}, {}, false);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.out, HasSubstr("Usage: tollvane add NAME --url URL [--model MODEL]"));
    EXPECT_THAT(help.out, HasSubstr("Exit codes:\n  0  done\n"));
    EXPECT_THAT(help.out, Not(HasSubstr("結束代碼")));

    const ChildResult ambiguous = cli({"switch", "relay", "--lang", "en"});
    EXPECT_EQ(ambiguous.exit_code, 2);
    EXPECT_THAT(ambiguous.err,
                HasSubstr("\"relay\" matches several relays; give the full name or the ID:\n  one  Relay One\n"));
    const ChildResult remove = cli({"remove", "Spare", "--lang", "en"});
    // The language changes the wording and not the outcome: an unanswered question still ends with
    // 3, as in the Chinese test.
    EXPECT_EQ(remove.exit_code, 3);
    EXPECT_THAT(remove.err, HasSubstr("\n(No terminal to answer on, taken as No/Cancel; --yes answers \"Yes\")\n"));
}

}  // namespace
}  // namespace tollvane::test
