/*
 * Checks where the program keeps its store, which stores in other places it finds, how it names
 * the machine and how it judges the installed skill file. Layout builds a small folder tree and
 * points a FakeEnv at it; tests then change variables, paths or the probe result before calling.
 * store_dir also sets STORE_FROM_TEMP and STORE_FALLBACK_REASON, which are shared by the whole
 * program and describe the latest call, so they are read only after it.
 */
#include <gtest/gtest.h>

#include "environment/app_paths.h"
#include "platform/platform.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "util/paths.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::FakeEnv;
using test::TempDir;

// A program folder with an executable in it, a separate temp folder and a home folder.
struct Layout {
    // Has to stay the first member: program is initialised from it, and members are set up in the
    // order they are declared.
    TempDir root{"paths"};
    FakeEnv env;
    // A folder name outside ASCII, so that path and text conversions are exercised by every test
    // that uses the layout.
    fs::path program = root / "程式";
    Layout() {
        fs::create_directories(program);
        test::write_file(program / "tollvane", "");
        // The temp folder lies beside the program folder, not above it, so the program does not
        // count as running from temp unless a test moves temp_path.
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "home");
        env.exe_path = program / "tollvane";
        env.temp_path = root / "tmp";
        env.home_path = root / "home";
    }
};

TEST(StoreDir, WritableProgramFolderKeepsTheStoreBesideIt) {
    Layout l;
    // Both sides are resolved first, because a temporary folder may be reached through a link and
    // the same folder would then have two spellings.
    EXPECT_EQ(fs::canonical(store_dir(l.env)), fs::canonical(l.program));
    EXPECT_FALSE(STORE_FROM_TEMP);
    EXPECT_EQ(STORE_FALLBACK_REASON, "");
    // Whether the folder is writable is found out by creating a file in it, and that file must not
    // stay behind.
    EXPECT_FALSE(fs::exists(l.program / WRITE_PROBE_NAME));
}

TEST(StoreDir, UnwritableProgramFolderFallsBackWithKindInFullWidthParentheses) {
    Layout l;
    // Lets the probe fail without touching real permissions, which would not stop a test run by an
    // administrator or root.
    l.env.probe_denied = true;
    l.env.vars["LOCALAPPDATA"] = path_to_utf8(l.root / "local");
    const fs::path dir = store_dir(l.env);
    EXPECT_EQ(dir, l.root / "local" / "Tollvane");
    EXPECT_TRUE(fs::is_directory(dir));
    // The reason is the program folder followed by the kind of error, so the message tells both
    // where and why writing failed.
    EXPECT_EQ(STORE_FALLBACK_REASON, native_path_text(app_dir(l.env)) + "（PermissionError）");
    EXPECT_FALSE(STORE_FROM_TEMP);
}

TEST(StoreDir, ProgramInsideTempFolderFallsBackWithoutProbe) {
    // Covers both forms of being inside temp: the temp folder is a parent of the program folder,
    // or it is the program folder itself.
    for (const bool equal : {false, true}) {
        SCOPED_TRACE(equal);
        Layout l;
        l.env.temp_path = equal ? l.program : l.root.path();
        l.env.probe_denied = true;  // would change the reason if the probe ran
        l.env.vars["XDG_STATE_HOME"] = path_to_utf8(l.root / "state");
        EXPECT_EQ(store_dir(l.env), l.root / "state" / "Tollvane");
        EXPECT_TRUE(STORE_FROM_TEMP);
        EXPECT_EQ(STORE_FALLBACK_REASON,
                  native_path_text(app_dir(l.env)) + "（程式在暫存資料夾裡執行，多半是直接從壓縮檔點開的）");
    }
}

// [windows] %TEMP% as Windows gives it: the user's folder in its 8.3 short form ("ABCDEF~1").
TEST(StoreDir, TempFolderReachedThroughItsShortName) {
    Layout l;
    l.env.case_insensitive = platform::is_windows();
    l.env.temp_path = platform::short_path(l.root.path());
    if (platform::is_windows()) {
        // If both spellings were equal, the rest of the test would pass on Windows without proving
        // anything about short names.
        ASSERT_NE(path_to_utf8(l.env.temp_path), path_to_utf8(l.root.path()));
    }
    l.env.vars["XDG_STATE_HOME"] = path_to_utf8(l.root / "state");
    EXPECT_EQ(store_dir(l.env), l.root / "state" / "Tollvane");
    EXPECT_TRUE(STORE_FROM_TEMP);
    l.env.temp_path = platform::short_path(l.program);
    // The program folder is given in its long form and the temp folder in its short one, so this
    // holds only if both are brought to one form before comparing. The home folder is a sibling
    // and must stay outside.
    EXPECT_TRUE(running_from_temp(l.program, l.env));
    EXPECT_FALSE(running_from_temp(l.root / "home", l.env));
}

TEST(StoreDir, FallbackFolderOrder) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> vars;  // name, sub-folder of root ("" = empty value)
        fs::path expected;                                      // relative to root
    };
    // The order is LOCALAPPDATA, XDG_STATE_HOME, APPDATA and finally .local/state in the home
    // folder. A variable that is set but empty counts as unset: in the second row the search moves
    // on to "xdg" and does not build a relative path from an empty value.
    const Case cases[] = {
        {{{"LOCALAPPDATA", "la"}, {"XDG_STATE_HOME", "xdg"}, {"APPDATA", "ad"}}, "la/Tollvane"},
        {{{"LOCALAPPDATA", ""}, {"XDG_STATE_HOME", "xdg"}, {"APPDATA", "ad"}}, "xdg/Tollvane"},
        {{{"APPDATA", "ad"}}, "ad/Tollvane"},
        {{{"LOCALAPPDATA", ""}}, "home/.local/state/Tollvane"},
    };
    for (const auto& c : cases) {
        Layout l;
        for (const auto& [name, sub] : c.vars) l.env.vars[name] = sub.empty() ? "" : path_to_utf8(l.root / sub);
        const fs::path got = fallback_store_dir(l.env);
        EXPECT_EQ(got, l.root.path() / c.expected);
        // The folder is created by the call, since nothing in the layout made it.
        EXPECT_TRUE(fs::is_directory(got));
    }
}

TEST(FormerStoreFiles, ListsExistingFilesOnceInVariableOrder) {
    Layout l;
    test::write_file(l.root / "la/Tollvane/profiles.json", "{}");
    test::write_file(l.root / "ad/Tollvane/profiles.json", "{}");
    l.env.vars["LOCALAPPDATA"] = path_to_utf8(l.root / "la");
    l.env.vars["APPDATA"] = path_to_utf8(l.root / "ad");
    EXPECT_EQ(former_store_files(l.env),
              (std::vector<fs::path>{l.root / "la/Tollvane/profiles.json", l.root / "ad/Tollvane/profiles.json"}));
    // Two variables may name the same folder, and its file must then be listed once.
    l.env.vars["APPDATA"] = l.env.vars["LOCALAPPDATA"];
    EXPECT_EQ(former_store_files(l.env).size(), 1u);
    l.env.vars["LOCALAPPDATA"] = l.env.vars["APPDATA"] = path_to_utf8(l.root / "nothing-here");
    EXPECT_TRUE(former_store_files(l.env).empty());
}

TEST(MachineId, HostBarUser) {
    struct Case {
        std::map<std::string, std::string> vars;
        std::string expected;
    };
    // USERNAME goes before USER. With neither set the bar remains, so the id keeps its two-part
    // form with an empty user.
    const Case cases[] = {
        {{{"USERNAME", "amy"}, {"USER", "bob"}}, "pc1|amy"},
        {{{"USER", "bob"}}, "pc1|bob"},
        {{}, "pc1|"},
    };
    for (const auto& c : cases) {
        FakeEnv env;
        env.vars = c.vars;
        EXPECT_EQ(machine_id(env), c.expected);
    }
}

TEST(SkillStatus, WordsAndDescriptions) {
    Layout l;
    // The long filler pushes the length past 999, so the thousands separator in the status text is
    // tested too.
    const std::string shipped = "---\nname: \"qervo-llm-api\"\n" + std::string(15000, 'x') + "\n";
    test::write_file(l.program / "skill/SKILL.md", shipped);
    const fs::path home = l.root / "codex";
    fs::create_directories(home);
    EXPECT_EQ(skill_path(home), home / "skills" / "qervo-llm-api" / "SKILL.md");

    EXPECT_EQ(skill_status(home, l.env), std::make_pair(std::string("missing"), std::string("尚未安裝")));

    std::string crlf;
    // Gives the installed copy Windows line ends. Its three extra bytes make 15,030, yet the
    // status must say "same" with 15,027 characters, so line ends are evened out before comparing
    // and counting.
    for (char c : shipped) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    test::write_file(skill_path(home), crlf);
    const std::string n = "15,027";  // 4 + 22 + 15000 + 1 characters
    EXPECT_EQ(skill_status(home, l.env),
              std::make_pair(std::string("same"), "已安裝（" + n + " 字元，與內建版本相同）"));

    test::write_file(skill_path(home), "other\n");
    EXPECT_EQ(skill_status(home, l.env),
              std::make_pair(std::string("different"), std::string("已安裝，但內容與內建版本不同（6 字元）")));

    // The byte 0xff cannot occur in UTF-8, so reading fails. The file does exist, so the word is
    // "different" and not "missing", and the text carries the error.
    test::write_file(skill_path(home), "bad \xff byte");
    auto [word, text] = skill_status(home, l.env);
    EXPECT_EQ(word, "different");
    EXPECT_TRUE(text.starts_with("讀取失敗：")) << text;

    test::write_file(skill_path(home), "other\n");
    // With the shipped copy gone there is nothing to compare with; the installed file is then
    // reported as "different", not as the same or missing.
    fs::remove(l.program / "skill/SKILL.md");
    std::tie(word, text) = skill_status(home, l.env);
    EXPECT_EQ(word, "different");
    EXPECT_TRUE(text.starts_with("找不到內建的 skill 檔：")) << text;
}

}  // namespace
}  // namespace tollvane
