/*
 * Checks how a top-level profile line in config.toml changes the settings a CodexState reports,
 * and how write_profile_keys edits the table that line names. The fixture tests write auth.json
 * and config.toml into a temporary folder, build a state from them and compare its fields and its
 * profile rows. The WriteProfileKeys tests run on a TomlDoc in memory and compare its text
 * afterwards, so an edit that strays into another table or alters a line end fails.
 */
#include "codex/codex_profiles.h"

#include <gtest/gtest.h>

#include "codex/codex_state.h"
#include "support/temp_dir.h"
#include "util/errors.h"

namespace tollvane {
namespace {
using test::TempDirTest;
using Rows = DetailLines;

const std::string KEY_AUTH = R"({"auth_mode": "apikey", "OPENAI_API_KEY": "sk-test-1234567890"})";
const std::string PROVIDERS =
    "[model_providers.relay]\nbase_url = \"https://relay.test/v1\"\n"
    "[model_providers.other]\nbase_url = \"https://other.test/v1\"\n";

class ProfileStateTest : public TempDirTest {
protected:
    // Both files are overwritten on each call, so one test can build several states in turn. Only
    // relay's URL is a stored endpoint: an active provider "relay" gives Mode::endpoint, "other"
    // gives Mode::other_api.
    CodexState state(const std::string& config) {
        test::write_file(dir / "auth.json", KEY_AUTH);
        test::write_file(dir / "config.toml", config);
        return CodexState(dir.path(), EndpointList{Endpoint::from_json(
                                          {{"id", "n1"}, {"name", "Relay"}, {"base_url", "https://relay.test/v1"}})});
    }
    // The prefix catches the labels "profile", "profile 問題" and "profile 檔案" but not the
    // "provider" row.
    static std::vector<std::string> profile_rows(const CodexState& s) {
        std::vector<std::string> out;
        for (const auto& [label, value] : s.detail_lines())
            if (label.starts_with("profile")) out.push_back(label + ": " + value);
        return out;
    }
};

TEST_F(ProfileStateTest, OlderCodexValuesComeFromTheActiveTable) {
    const std::string root = "model_provider = \"relay\"\nmodel = \"root-m\"\nmodel_reasoning_effort = \"low\"\n";
    struct Case {
        const char* name;
        std::string profile_table;
        std::string provider, model, effort;
        Mode mode;
        std::string row;
    };
    // A key set in the active table wins and a missing one falls back to the root. With "provider
    // only", provider_name becomes other while root-m and low remain, and the mode follows the new
    // provider's URL.
    const Case cases[] = {
        {"all three", "model_provider = \"other\"\nmodel = \"p-m\"\nmodel_reasoning_effort = \"high\"\n", "other",
         "p-m", "high", Mode::other_api,
         "work（[profiles.work] 設定了 model_provider、model、model_reasoning_effort）"},
        {"provider only", "model_provider = \"other\"\n", "other", "root-m", "low", Mode::other_api,
         "work（[profiles.work] 設定了 model_provider）"},
        {"model only", "model = \"p-m\"\n", "relay", "p-m", "low", Mode::endpoint,
         "work（[profiles.work] 設定了 model）"},
        {"effort only", "model_reasoning_effort = \"xhigh\"\n", "relay", "root-m", "xhigh", Mode::endpoint,
         "work（[profiles.work] 設定了 model_reasoning_effort）"},
        {"none of them", "approval_policy = \"never\"\n", "relay", "root-m", "low", Mode::endpoint,
         "work（[profiles.work] 沒有設定模型或 provider）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The root keys must precede the first header, since TOML gives a key after a header to
        // that table. [profiles.home] is a decoy: home-m may not turn up in any case.
        const CodexState s = state("profile = \"work\"\n" + root + PROVIDERS + "[profiles.home]\nmodel = \"home-m\"\n" +
                                   "[profiles.work]\n" + c.profile_table);
        EXPECT_EQ(s.profile, "work");
        EXPECT_TRUE(s.profile_table);
        EXPECT_EQ(s.provider_name, c.provider);
        EXPECT_EQ(s.model, c.model);
        EXPECT_EQ(s.effort, c.effort);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(profile_rows(s),
                  (std::vector<std::string>{
                      "profile: " + c.row,
                      "profile 問題: config.toml 最上層有 profile = \"work\"：新版 Codex 遇到它會無法啟動。"
                      "請把 [profiles.work] 的設定移到 work.config.toml，刪掉這一行，改用 codex "
                      "--profile work 啟動。"}));
    }
}

TEST_F(ProfileStateTest, ProfileWithoutTableIsItsOwnProblem) {
    // [profiles.work] exists but is not the one named, so its p-m must not be used as a substitute
    // for the absent [profiles.gone].
    const CodexState s = state("profile = \"gone\"\nmodel = \"root-m\"\n[profiles.work]\nmodel = \"p-m\"\n");
    EXPECT_EQ(s.profile, "gone");
    EXPECT_FALSE(s.profile_table);
    EXPECT_EQ(s.model, "root-m");
    EXPECT_EQ(profile_rows(s), (std::vector<std::string>{
                                   "profile: gone",
                                   "profile 問題: config.toml 最上層的 profile = \"gone\" 找不到 [profiles.gone]：舊版 "
                                   "Codex 會因此無法啟動，新版 Codex 也不接受這一行。請刪掉它，需要 profile 的話放在 "
                                   "gone.config.toml，用 codex --profile gone 啟動。"}));

    const CodexState none = state("model = \"root-m\"\n[profiles.work]\nmodel = \"p-m\"\n");
    EXPECT_EQ(none.profile, "");
    EXPECT_EQ(none.model, "root-m");  // an inactive profile changes nothing
    EXPECT_TRUE(profile_rows(none).empty());
}

TEST_F(ProfileStateTest, ProfileFilesThatSetTheKeysAreListed) {
    // Each file tests one condition for being listed: CRLF line ends and a byte order mark are
    // accepted, while a file that does not parse, a name without the .config.toml ending and a
    // folder with a matching name give no row and no failure.
    test::write_file(dir / "work.config.toml", "model = \"w-m\"\r\nmodel_provider = \"other\"\r\n");
    test::write_file(dir / "fast.config.toml", "\xEF\xBB\xBFmodel_reasoning_effort = \"low\"\n");
    test::write_file(dir / "quiet.config.toml", "approval_policy = \"never\"\n");  // sets none of them
    test::write_file(dir / "broken.config.toml", "model = \n");
    test::write_file(dir / "notes.toml", "model = \"x\"\n");
    std::filesystem::create_directories(dir / "folder.config.toml");
    const CodexState s = state("model = \"root-m\"\n");
    EXPECT_EQ(s.model, "root-m");  // they count only with --profile
    // The order does not depend on how the files were written: fast comes before work, and
    // model_provider before model although work.config.toml has them the other way round.
    EXPECT_EQ(
        profile_rows(s),
        (std::vector<std::string>{
            "profile 檔案: fast.config.toml：model_reasoning_effort = low（用 --profile fast 啟動時會蓋過切換的設定）",
            "profile 檔案: work.config.toml：model_provider = other、model = w-m（用 --profile work "
            "啟動時會蓋過切換的設定）"}));
}

TEST(WriteProfileKeys, OnlyTheActiveTableAndOnlyTheKeysItSets) {
    const std::string text =
        "\xEF\xBB\xBFprofile = \"work\"\r\nmodel = \"old\"\r\n\r\n"
        "[profiles.home]\r\nmodel = \"home-m\"\r\nmodel_provider = \"x\"\r\n\r\n"
        "[profiles.work]\r\n# mine\r\nmodel = \"old\"\r\nmodel_provider = \"relay\"\r\n";
    TomlDoc doc(text);
    // nullopt deletes model_provider, and "new" replaces model. The effort is not set in
    // [profiles.work], so it is neither added nor named in the message; the root model and the
    // home table keep their values.
    const std::string line = write_profile_keys(
        doc, {{"model_provider", std::nullopt}, {"model", "new"}, {"model_reasoning_effort", "high"}});
    EXPECT_EQ(
        line,
        "config.toml 的 profile = \"work\" 會蓋過最上層的設定，已一併改寫 [profiles.work] 的 model_provider、model");
    EXPECT_EQ(doc.text(),
              "\xEF\xBB\xBFprofile = \"work\"\r\nmodel = \"old\"\r\n\r\n"
              "[profiles.home]\r\nmodel = \"home-m\"\r\nmodel_provider = \"x\"\r\n\r\n"
              "[profiles.work]\r\n# mine\r\nmodel = \"new\"\r\n");

    // Starts again from the original text, because the first document has already lost its
    // model_provider line.
    TomlDoc provider_too(text);
    EXPECT_EQ(profile_keys_to_write(provider_too, {{"model_provider", "relay2"}, {"model_reasoning_effort", "x"}}),
              std::vector<std::string>{"model_provider"});
    write_profile_keys(provider_too, {{"model_provider", "relay2"}});
    EXPECT_NE(
        provider_too.text().find("[profiles.work]\r\n# mine\r\nmodel = \"old\"\r\nmodel_provider = \"relay2\"\r\n"),
        std::string::npos);
}

TEST(WriteProfileKeys, NothingToDoOrNoSafeWay) {
    const ProfileKeyValues values = {{"model", "new"}};
    // Three ways to have nothing to write: no profile line, a profile without a table, and a table
    // that sets none of the given keys. An empty result means no change.
    for (const char* text : {"model = \"m\"\n[profiles.work]\nmodel = \"p\"\n", "profile = \"gone\"\nmodel = \"m\"\n",
                             "profile = \"work\"\n[profiles.work]\napproval_policy = \"never\"\n"}) {
        SCOPED_TRACE(text);
        TomlDoc doc(text);
        EXPECT_EQ(write_profile_keys(doc, values), "");
        EXPECT_EQ(doc.text(), text);
    }
    // Here the profile's values exist without a [profiles.work] header line: as a dotted key,
    // inside an inline table at the root, and as an inline table under [profiles].
    for (const char* text : {"profile = \"work\"\nprofiles.work.model = \"p\"\n",
                             "profile = \"work\"\nprofiles = { work = { model = \"p\" } }\n",
                             "profile = \"work\"\n[profiles]\nwork = { model = \"p\" }\n"}) {
        SCOPED_TRACE(text);
        TomlDoc doc(text);
        try {
            write_profile_keys(doc, values);
            // Without this a call that returns normally would pass, since the message is compared
            // only in the handler.
            ADD_FAILURE() << "no error";
        } catch (const ConfigError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "你的 config.toml 用內嵌或點號寫法設定 [profiles.work]，工具沒辦法安全地修改它。\n"
                      "請改成 [profiles.work] 這種表頭寫法後再切換。");
        }
        // The error must come before any edit, so the caller is not left with a half-changed
        // document.
        EXPECT_EQ(doc.text(), text);
    }
}

}  // namespace
}  // namespace tollvane
