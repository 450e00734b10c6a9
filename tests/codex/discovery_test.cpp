/*
 * Checks which folders count as a Codex home and in which order autodetection returns them. Each
 * test builds real folders under a temporary root and describes the machine through a FakeEnv, so
 * the user's own variables and home are not involved. Detection returns the best match and the
 * list of all matches.
 */
#include <gtest/gtest.h>

#include "codex/discovery.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "util/paths.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::FakeEnv;
using test::TempDir;

TEST(LooksLikeCodexHome, Rules) {
    TempDir root("home");
    fs::create_directories(root / "with-config");
    test::write_file(root / "with-config/config.toml", "");
    fs::create_directories(root / "with-auth");
    test::write_file(root / "with-auth/auth.json", "{}");
    // An empty folder is accepted for its exact name .codex; any other name needs a config.toml or
    // an auth.json inside. Each variant has its own parent, so .codex and .Codex cannot become the
    // same folder on a case-insensitive file system.
    fs::create_directories(root / "empty/.codex");
    fs::create_directories(root / "other");
    fs::create_directories(root / "upper/.Codex");
    test::write_file(root / "file/.codex", "not a folder");
    struct Case {
        std::string rel;
        bool expected;
    };
    for (const auto& c :
         {Case{"with-config", true}, Case{"with-auth", true}, Case{"empty/.codex", true}, Case{"other", false},
          Case{"upper/.Codex", false}, Case{"file/.codex", false}, Case{"missing", false}}) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(looks_like_codex_home(root / c.rel), c.expected);
    }
}

// A user home with an empty .codex, the fallback that the tests using it expect beside whatever
// their variables name. The folders last as long as this object.
struct Homes {
    TempDir root{"detect"};
    FakeEnv env;
    Homes() {
        env.home_path = root / "user";
        fs::create_directories(root / "user/.codex");
    }
};

TEST(Autodetect, CodexHomeVariableComesFirst) {
    Homes h;
    fs::create_directories(h.root / "custom");
    test::write_file(h.root / "custom/config.toml", "");
    h.env.vars["CODEX_HOME"] = path_to_utf8(h.root / "custom");
    auto [best, all] = autodetect_codex_home(h.env);
    ASSERT_TRUE(best);
    EXPECT_EQ(*best, h.root / "custom");
    // The variable's folder goes first, but the one in the user's home is still listed after it.
    EXPECT_EQ(all, (std::vector<fs::path>{h.root / "custom", h.root / "user/.codex"}));
}

TEST(Autodetect, EmptyCodexHomeWithOtherNameIsSkipped) {
    Homes h;
    // Without a config file or the name .codex this folder is no home, so the variable alone does
    // not make it one.
    fs::create_directories(h.root / "empty");
    h.env.vars["CODEX_HOME"] = path_to_utf8(h.root / "empty");
    auto [best, all] = autodetect_codex_home(h.env);
    EXPECT_EQ(best, h.root / "user/.codex");
    EXPECT_EQ(all.size(), 1u);
}

TEST(Autodetect, SameHomeReachedManyWaysIsListedOnce) {
    Homes h;
    h.env.case_insensitive = true;
    const std::string user = path_to_utf8(h.root / "user");
    // The trailing slash makes the spelling differ, so comparing raw strings would list the home
    // twice.
    h.env.vars["USERPROFILE"] = user + "/";
    h.env.vars["HOME"] = user;
    // drive + path concatenate to the same folder
    h.env.vars["HOMEDRIVE"] = user.substr(0, 1);
    h.env.vars["HOMEPATH"] = user.substr(1);
    auto [best, all] = autodetect_codex_home(h.env);
    EXPECT_EQ(all.size(), 1u);
}

TEST(Autodetect, TildeIsExpanded) {
    Homes h;
    h.env.vars["CODEX_HOME"] = "~/.codex";
    auto [best, all] = autodetect_codex_home(h.env);
    ASSERT_EQ(all.size(), 1u);
    // Compared as text, which also fixes how the expanded home and the rest are joined.
    EXPECT_EQ(path_to_utf8(all[0]), path_to_utf8(h.root / "user") + "/.codex");
}

TEST(Autodetect, LocalAppDataOnlyWhereExpanded) {
    TempDir root("lad");
    fs::create_directories(root / "lad/.codex");
    FakeEnv env;
    env.vars["LOCALAPPDATA"] = path_to_utf8(root / "lad");
    // The variable is set and the folder exists, so only the expand_percent switch below makes the
    // difference.
    EXPECT_TRUE(autodetect_codex_home(env).second.empty());
    env.expand_percent = true;
    auto [best, all] = autodetect_codex_home(env);
    EXPECT_EQ(best, root / "lad/.codex");
}

TEST(Autodetect, NothingFound) {
    TempDir root("none");
    FakeEnv env;
    // The home folder itself exists but has no .codex, and the result must be empty rather than a
    // suggested path.
    env.home_path = root.path();
    auto [best, all] = autodetect_codex_home(env);
    EXPECT_FALSE(best);
    EXPECT_TRUE(all.empty());
}

}  // namespace
}  // namespace tollvane
