/*
 * Checks how auth.json and config.toml are written, removed and left alone, using real files in a
 * test home. Each case usually puts a file in place, loads a CodexState, calls write_auth,
 * remove_auth or edit_config, and then compares four things: the bytes on disk, the state in
 * memory, the backups and the log lines. A successful change must move disk and state together,
 * while a refused or needless one must leave both as they were. The tables of cases share one
 * fixture, so each case has to clear the home and, where lines were logged, the log.
 */
#include "files/codex_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <stdexcept>

#include "files/atomic_write.h"
#include "platform/platform.h"
#include "support/codex_home.h"
#include "support/english.h"
#include "support/temp_dir.h"
#include "util/errors.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::bytes_of;
using test::CodexHomeTest;
using test::read_file;
using test::write_file;

// The null members matter: they overwrite the tokens and the refresh time of an earlier login and
// are written as null, not left out.
const ordered_json API_KEY_PATCH = {
    {"auth_mode", "apikey"}, {"OPENAI_API_KEY", "sk-test-1234"}, {"tokens", nullptr}, {"last_refresh", nullptr}};

// Adds nothing to CodexHomeTest; like the class after it, it only gives its tests a suite name of
// their own.
class WriteAuthTest : public CodexHomeTest {};
class EditConfigTest : public CodexHomeTest {};

// The error text parse_toml gives for `text`.
std::string toml_error(const std::string& text) {
    // Expected messages are built from the parser's own words, so the tests do not depend on how
    // it phrases them. Text that parses is a mistake in the test: it records a failure and gives
    // back "".
    try {
        (void)parse_toml(text);
    } catch (const TomlDecodeError& e) {
        return e.what();
    }
    ADD_FAILURE() << "parses: " << text;
    return {};
}

TEST_F(EditConfigTest, ASyntaxErrorIsReportedInEnglishWithItsLineAndColumn) {
    const test::EnglishTexts english;
    const std::string duplicate = "model = \"gpt-5\"\nmodel = \"o3\"\n";
    write_file(config_path(), duplicate);
    CodexState state(home());
    const std::string error = toml_error(duplicate);
    EXPECT_TRUE(std::regex_search(error, std::regex(R"( \(line 2, column \d+\)$)"))) << error;
    try {
        // The edit itself is valid; the refusal comes from the text already on disk. An empty log
        // is passed because no line is expected to matter here.
        edit_config(state, [](TomlDoc& doc) { doc.set_root_key("model", std::string("gpt-5")); }, {});
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "config.toml itself has a syntax error: " + error +
                      "\nTo avoid damaging it, Tollvane will not rewrite it; fix this error first.");
    }
    // The refusal must come before any write, so the broken file is still there byte for byte for
    // the user to repair.
    EXPECT_EQ(read_file(config_path()), duplicate);
}

TEST_F(WriteAuthTest, PatchesTheFileOnDiskKeepingOrderAndLineEnds) {
    const std::string chatgpt_login =
        "{\n"
        "  \"auth_mode\": \"chatgpt\",\n"
        "  \"OPENAI_API_KEY\": null,\n"
        "  \"tokens\": {\n"
        "    \"id_token\": \"eyJ.a.b\",\n"
        "    \"access_token\": \"eyJ.c.d\",\n"
        "    \"refresh_token\": \"rt_1\",\n"
        "    \"account_id\": \"acc-1\"\n"
        "  },\n"
        "  \"last_refresh\": \"2025-09-01T08:00:00Z\",\n"
        "  \"agent_identity\": {\n"
        "    \"name\": \"小明的電腦\"\n"
        "  }\n"
        "}\n";
    // The file it is used on already has OPENAI_API_KEY, so that member is changed in first place,
    // and the other three follow "extra" in the order given here.
    const ordered_json login_patch = {{"auth_mode", "chatgpt"},
                                      {"OPENAI_API_KEY", nullptr},
                                      {"tokens", {{"access_token", "a"}}},
                                      {"last_refresh", "2025-09-01T08:00:00Z"}};
    // The whole file when nothing of the old one can be kept: the members of the patch in their
    // order, indented by two spaces, with a line end at the end.
    const std::string patch_alone =
        "{\n"
        "  \"auth_mode\": \"apikey\",\n"
        "  \"OPENAI_API_KEY\": \"sk-test-1234\",\n"
        "  \"tokens\": null,\n"
        "  \"last_refresh\": null\n"
        "}\n";
    const struct {
        const char* label;
        // No value means no file at all, while "" means an empty file. The difference shows in the
        // backups: the empty file is still backed up, a missing one is not.
        std::optional<std::string> before;
        ordered_json patch;
        std::string after;
        bool backup = true;
    } cases[] = {
        {"key over a ChatGPT login: agent_identity stays in place", chatgpt_login, API_KEY_PATCH,
         "{\n"
         "  \"auth_mode\": \"apikey\",\n"
         "  \"OPENAI_API_KEY\": \"sk-test-1234\",\n"
         "  \"tokens\": null,\n"
         "  \"last_refresh\": null,\n"
         "  \"agent_identity\": {\n"
         "    \"name\": \"小明的電腦\"\n"
         "  }\n"
         "}\n"},
        {"CR LF kept, byte-order mark dropped, added members in patch order",
         "\xEF\xBB\xBF{\"OPENAI_API_KEY\":\"old\",\"extra\":[1,\"é\"]}\r\n", login_patch,
         "{\r\n"
         "  \"OPENAI_API_KEY\": null,\r\n"
         "  \"extra\": [\r\n"
         "    1,\r\n"
         "    \"é\"\r\n"
         "  ],\r\n"
         "  \"auth_mode\": \"chatgpt\",\r\n"
         "  \"tokens\": {\r\n"
         "    \"access_token\": \"a\"\r\n"
         "  },\r\n"
         "  \"last_refresh\": \"2025-09-01T08:00:00Z\"\r\n"
         "}\r\n"},
        {"non-ASCII as it is, mandatory escapes kept",
         "{}",
         {{"note", "節點 \"A\"\\\t🙂"}},
         "{\n  \"note\": \"節點 \\\"A\\\"\\\\\\t🙂\"\n}\n"},
        {"not an object: patch alone", "[1, 2]\n", API_KEY_PATCH, patch_alone, false},
        {"not JSON: patch alone, its CR LF kept", "{\"tokens\": \r\n", API_KEY_PATCH,
         "{\r\n"
         "  \"auth_mode\": \"apikey\",\r\n"
         "  \"OPENAI_API_KEY\": \"sk-test-1234\",\r\n"
         "  \"tokens\": null,\r\n"
         "  \"last_refresh\": null\r\n"
         "}\r\n"},
        {"not UTF-8: patch alone", "{\"a\": \"\xFF\"}\n", API_KEY_PATCH, patch_alone},
        {"empty file", "", API_KEY_PATCH, patch_alone},
        {"no file and no folder yet", std::nullopt, API_KEY_PATCH, patch_alone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the case before left, which the exact backup check relies on. It also leaves
        // no folder for the case without a file, so write_auth has to create it.
        fs::remove_all(home());
        if (c.before) write_file(auth_path(), *c.before);
        CodexState state(home());
        // Kept from loading because write_auth must not touch it: the message is the same after
        // the write, even where the file could not be read as an object.
        const std::string auth_error = state.auth_error;

        write_auth(state, c.patch, log(), c.backup);

        EXPECT_EQ(read_file(auth_path()), c.after);
        EXPECT_TRUE(parse_json(read_file(auth_path())).is_object());
        // The state must hold what was written, in the same member order, without a reload.
        // Comparing dumps checks the order too.
        EXPECT_EQ(state.auth.dump(), parse_json(c.after).dump());
        EXPECT_EQ(state.auth_error, auth_error);
        const bool backed_up = c.before && c.backup;
        ASSERT_EQ(backup_contents(), backed_up ? std::vector<std::string>{*c.before} : std::vector<std::string>{});
        // The backup is logged before the write, so a case with a backup gives two lines and any
        // other case one.
        ASSERT_EQ(lines.size(), backed_up ? 2u : 1u);
        if (backed_up) {
            EXPECT_TRUE(lines[0].starts_with("已備份 auth.json → _switcher_backups\\auth.json.")) << lines[0];
        }
        EXPECT_EQ(lines.back(), "已寫入 auth.json");
        // No temporary file may stay beside the finished auth.json.
        EXPECT_EQ(files_in_home(), std::vector<std::string>{"auth.json"});
        if (!platform::is_windows()) {
            // The file holds keys and tokens, so on other systems its permission bits must be read
            // and write for the owner and nothing for group or others.
            EXPECT_EQ(fs::status(auth_path()).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        lines.clear();
    }
}

TEST_F(WriteAuthTest, RemoveAuthDeletesAfterItsBackup) {
    CodexState state(home());
    // With nothing to delete the call does nothing: no error, no log line, and no home folder
    // created on the way.
    remove_auth(state, log());
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(fs::exists(home()));

    const std::string login = "{\"auth_mode\": \"chatgpt\"}\n";
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with backup" : "without backup");
        fs::remove_all(home());
        write_file(auth_path(), login);
        // The state object is used for both rounds, so it has to read the new file; after the
        // round before, its auth is empty.
        state.load();
        // Makes sure there was a login in memory, or the later check that auth is an empty object
        // would prove nothing.
        ASSERT_FALSE(state.auth.empty());
        remove_auth(state, log(), backup);
        EXPECT_FALSE(fs::exists(auth_path()));
        EXPECT_EQ(state.auth, ordered_json::object());
        EXPECT_EQ(backup_contents(), backup ? std::vector<std::string>{login} : std::vector<std::string>{});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "已刪除 auth.json（登出）");
        EXPECT_EQ(lines.size(), backup ? 2u : 1u);
        lines.clear();
    }
}

TEST_F(WriteAuthTest, RemoveAuthThrowsWhenTheFileCannotGo) {
    const struct {
        const char* label;
        std::function<void(const fs::path&)> prepare;
        std::string kind;
        std::string message;  // empty: the system's
    } cases[] = {
        // A folder in its place cannot be deleted as a file, on any system.
        {"delete fails", [](const fs::path& p) { fs::create_directories(p / "x"); }, "", ""},
        {"marked read-only",
         [](const fs::path& p) {
             // The content is a valid login, so only the read-only mark can stop the removal.
             write_file(p, "{\"auth_mode\": \"apikey\"}\n");
             platform::set_read_only(p, true);
         },
         "PermissionError", "auth.json 被設成唯讀。請對它按右鍵 → 內容，取消勾選「唯讀」後再試一次。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.prepare(auth_path());
        CodexState state(home());
        // Set by hand because the folder case has no login to load. The same value must still be
        // there after the failure: the state may be cleared only once the file is gone.
        state.auth = {{"auth_mode", "apikey"}};
        try {
            remove_auth(state, log());
            ADD_FAILURE() << "no error";
        } catch (const OSError& e) {
            // For the system's own error neither text nor kind is compared, as both can differ
            // between systems; that an OSError is thrown is enough.
            if (!c.message.empty()) {
                EXPECT_EQ(error_kind(e), c.kind);
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
        EXPECT_TRUE(fs::exists(auth_path()));
        EXPECT_EQ(state.auth, (ordered_json{{"auth_mode", "apikey"}}));
        // A backup is the default here, yet none is made: for the read-only file the refusal comes
        // before the backup step, so failed tries do not pile up copies.
        EXPECT_TRUE(backup_contents().empty());
        EXPECT_TRUE(lines.empty());
        // Takes the mark off again so that clearing the home does not run into it.
        if (platform::is_read_only(auth_path())) platform::set_read_only(auth_path(), false);
        fs::remove_all(home());
    }
}

TEST_F(EditConfigTest, WritesTheEditedTextKeepingLayout) {
    const auto set_model = [](TomlDoc& doc) { doc.set_root_key("model", std::string("gpt-5")); };
    const struct {
        const char* label;
        std::optional<std::string> before;
        // Gets the parsed document and changes it in place; edit_config decides afterwards whether
        // there is anything to write.
        ConfigMutation mutation;
        std::string after;
        bool backup = true;
    } cases[] = {
        {"missing file and folder", std::nullopt, set_model, "model = \"gpt-5\"\n"},
        {"byte-order mark, CR LF and comments kept",
         "\xEF\xBB\xBF# 我的設定\r\nmodel = \"o3\"\r\n\r\n[tui]\r\nnotifications = true\r\n", set_model,
         "\xEF\xBB\xBF# 我的設定\r\nmodel = \"gpt-5\"\r\n\r\n[tui]\r\nnotifications = true\r\n"},
        {"no backup when not asked", "model = \"o3\"\n",
         [](TomlDoc& doc) { doc.set_root_key("model_reasoning_effort", std::string("high")); },
         "model = \"o3\"\nmodel_reasoning_effort = \"high\"\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(home());
        if (c.before) write_file(config_path(), *c.before);
        CodexState state(home());

        edit_config(state, c.mutation, log(), c.backup);

        const std::string written = read_file(config_path());
        EXPECT_EQ(written, c.after);
        const bool bom = written.starts_with("\xEF\xBB\xBF");
        // The mark is three bytes long. The state keeps the text without it and remembers it in
        // config_bom, while the file on disk keeps it.
        const std::string text = bom ? written.substr(3) : written;
        EXPECT_EQ(state.config_text, text);
        EXPECT_EQ(state.config_bom, bom);
        // The parsed form has to follow the new text, or later readers of the state would still
        // see the old model.
        EXPECT_EQ(state.config, parse_toml(text));
        const bool backed_up = c.before && c.backup;
        EXPECT_EQ(backup_contents(), backed_up ? std::vector<std::string>{*c.before} : std::vector<std::string>{});
        ASSERT_EQ(lines.size(), backed_up ? 2u : 1u);
        EXPECT_EQ(lines.back(), "已寫入 config.toml");
        EXPECT_EQ(files_in_home(), std::vector<std::string>{"config.toml"});
        lines.clear();
    }
}

TEST_F(EditConfigTest, NoChangeMeansNoWriteNoBackupNoLog) {
    const struct {
        const char* label;
        std::optional<std::string> before;
        ConfigMutation mutation;
    } cases[] = {
        {"same value set again", "\xEF\xBB\xBFmodel = \"gpt-5\"\r\n",
         [](TomlDoc& doc) { doc.set_root_key("model", std::string("gpt-5")); }},
        {"absent key removed", "model = \"gpt-5\"\n", [](TomlDoc& doc) { doc.remove_root_key("model_provider"); }},
        {"missing file left empty", std::nullopt, [](TomlDoc&) {}},
        {"no final line end, same value", "[tui]\nnotifications = true",
         [](TomlDoc& doc) { doc.set_table_key({"tui"}, "notifications", true); }},
    };
    // Replaces the write step by one that fails the test, so even a rewrite with identical bytes
    // is noticed, which comparing the contents could not show.
    ReplaceSteps refuse;
    refuse.write = [](const fs::path& path, std::string_view, bool, bool) {
        ADD_FAILURE() << "written: " << path_to_utf8(path);
    };
    ScopedReplaceSteps no_writes(refuse);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(home());
        if (c.before) write_file(config_path(), *c.before);
        CodexState state(home());
        // A marker no file contains, so any update of the state would show. It is not valid TOML
        // either, so the edit has to start from the file on disk and not from this text.
        state.config_text = "snapshot";

        edit_config(state, c.mutation, log());

        // Compares optional values: a file that was missing has to be missing still, not be there
        // and empty.
        EXPECT_EQ(bytes_of(config_path()), c.before);
        EXPECT_EQ(state.config_text, "snapshot");
        EXPECT_TRUE(backup_contents().empty());
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(EditConfigTest, GuardsLeaveEveryByteAndMakeNoBackup) {
    const std::string read_tail = "。\n為了不弄壞它，工具不會改寫這個檔案。";
    const std::string invalid_tail = "\n為了不弄壞它，工具不會改寫，請先修正這個錯誤。";
    // Reads the same path to get the reason, since the wording for a file that cannot be opened
    // comes from the system. It therefore has to run after the case has put its file or folder in
    // place.
    const auto unreadable = [&](const fs::path& path) {
        const ConfigFileRead read = read_config_file(path);
        EXPECT_FALSE(read.error.empty());
        return "config.toml 無法讀取：" + read.error + read_tail;
    };
    // A valid edit, so that only the guard under test can stop it.
    const ConfigMutation set_model = [](TomlDoc& doc) { doc.set_root_key("model", std::string("gpt-5")); };
    const std::string duplicate = "model = \"gpt-5\"\nmodel = \"o3\"\n";
    const auto table_over_key = [](TomlDoc& doc) { doc.set_table({"a"}, {{"k", std::int64_t{1}}}); };
    // Makes the same edit on a document of its own to learn the text that would result: "a" is
    // already a number, so a table named "a" defines it twice. The parser's error for that text is
    // part of the expected message.
    TomlDoc twice("a = 1\n");
    table_over_key(twice);

    // The UTF-16 bytes are given with their length, 6, because they contain zero bytes and a plain
    // literal would end at the first one. In the next case 0xC3 opens a two-byte character, but
    // 0x28 cannot continue it.
    const struct {
        const char* label;
        std::string before;  // empty: a folder takes the file's place
        ConfigMutation mutation;
        std::function<std::string(const fs::path&)> message;
        std::string kind = "ConfigError";
    } cases[] = {
        {"UTF-16", std::string("\xFF\xFEm\0=\0", 6), {}, unreadable},
        {"not UTF-8", "model = \"\xC3\x28\"\n", {}, unreadable},
        {"cannot be read", "", {}, unreadable},
        {"invalid before the edit",
         duplicate,
         {},
         [&](const fs::path&) { return "config.toml 本身有格式錯誤：" + toml_error(duplicate) + invalid_tail; }},
        {"edit would make it invalid", "a = 1\n", table_over_key,
         [&](const fs::path&) {
             return "這次修改會讓 config.toml 變成無效的格式（" + toml_error(twice.text()) +
                    "），已經取消，檔案沒有被改動。";
         }},
        {"mutation refuses after editing", "model = \"o3\"\n",
         [](TomlDoc& doc) {
             // Changes the document before throwing, to show that a half-done edit stays in memory
             // and reaches neither the file nor the state.
             doc.set_root_key("model", std::string("gpt-5"));
             throw std::invalid_argument("節點已不存在");
         },
         [](const fs::path&) { return std::string("節點已不存在"); }, "ValueError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(home());
        if (c.before.empty())
            fs::create_directories(config_path() / "x");
        else
            write_file(config_path(), c.before);
        CodexState state(home());
        state.config_text = "snapshot";
        const std::string expected = c.message(config_path());

        try {
            // Cases without a mutation of their own use the valid one.
            edit_config(state, c.mutation ? c.mutation : set_model, log());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // An exception from the mutation comes through with its own kind and text, not wrapped
            // as a ConfigError.
            EXPECT_EQ(error_kind(e), c.kind);
            EXPECT_EQ(std::string(e.what()), expected);
        }
        if (!c.before.empty()) {
            EXPECT_EQ(read_file(config_path()), c.before);
        }
        EXPECT_EQ(state.config_text, "snapshot");
        EXPECT_TRUE(backup_contents().empty());
        // Holds for the folder case as well, since the folder bears the same name. A temporary
        // file left by a cancelled edit would show up here.
        EXPECT_EQ(files_in_home(), std::vector<std::string>{"config.toml"});
        EXPECT_TRUE(lines.empty());
    }
}

}  // namespace
}  // namespace tollvane
