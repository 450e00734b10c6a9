/*
 * Runs the self-test on a small program folder with a fake environment and checks the JSON report
 * it writes. One test compares the whole text; others look at single values after adding a Codex
 * home, removing the skill file or denying the write probe. Tests that need such a folder build
 * their own, change it, and only then run the self-test. Front matter, report text and argument
 * lookup are tested by direct calls.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/selftest.h"
#include "environment/app_paths.h"
#include "platform/platform.h"
#include "support/fake_env.h"
#include "support/temp_dir.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::FakeEnv;
using test::TempDir;

// Pure ASCII, so its size in bytes is also the number of characters the report must give under
// "chars".
const std::string kSkill = "---\nname: \"qervo-llm-api\"\ndescription: \"Relay APIs.\"\n---\n\n# Body\n";

// A program folder with its executable and skill file, plus temp and home folders, all under one
// temporary root. The root must stay declared before program, whose initialiser uses it.
struct Machine {
    TempDir root{"selftest"};
    FakeEnv env;
    fs::path program = root / "app";
    RuntimeInfo info{false, std::nullopt, "Qt 6.4.2, GCC 12"};
    Machine() {
        test::write_file(program / "tollvane", "");
        test::write_file(program / "skill/SKILL.md", kSkill);
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "home");
        env.exe_path = program / "tollvane";
        env.temp_path = root / "tmp";
        env.home_path = root / "home";
        env.vars["LOCALAPPDATA"] = path_to_utf8(root / "local");
    }
    // Gives the path as a JSON string with its quotes. Backslashes are doubled, and the last
    // argument of dump escapes everything outside ASCII, as the report does.
    std::string q(const fs::path& p) const { return nlohmann::json(native_path_text(p)).dump(-1, ' ', true); }
    std::string run() {
        const fs::path out = root / "out.json";
        // The file exists before the run, so a report that was appended or only partly overwrote
        // it would show in the text read back.
        test::write_file(out, "previous content that must go");
        selftest(out, info, env);
        return test::read_file(out);
    }
};

std::string nl(const std::string& text) { return platform::is_windows() ? crlf_line_ends(text) : text; }

TEST(Selftest, ExactReportWithoutCodexHome) {
    Machine m;
    // The temporary root may be reached through a link, while the report is expected to show the
    // resolved folder.
    const fs::path dir = fs::canonical(m.program);
    // Compared as text, so key order, the indent of two, the form of empty arrays and the lack of
    // a final line end all count.
    const std::string expected =
        nl("{\n"
           "  \"version\": \"1.6.3\",\n"
           "  \"packaged\": false,\n"
           "  \"resource_root\": null,\n"
           "  \"runtime\": \"Qt 6.4.2, GCC 12\",\n"
           "  \"skill\": {\n"
           "    \"path\": " +
           m.q(dir / "skill/SKILL.md") +
           ",\n"
           "    \"chars\": " +
           std::to_string(kSkill.size()) +
           ",\n"
           "    \"has_frontmatter\": true,\n"
           "    \"name_line_ok\": true,\n"
           "    \"description_single_line\": true\n"
           "  },\n"
           "  \"store\": {\n"
           "    \"app_dir\": " +
           m.q(dir) +
           ",\n"
           "    \"path\": " +
           m.q(dir / "profiles.json") +
           ",\n"
           "    \"portable\": true,\n"
           "    \"fallback_reason\": \"\",\n"
           "    \"former_files\": []\n"
           "  },\n"
           "  \"codex_home\": {\n"
           "    \"best\": null,\n"
           "    \"candidates\": []\n"
           "  }\n"
           "}");
    EXPECT_EQ(m.run(), expected);
}

TEST(Selftest, CodexHomeFromVariableAddsSkillStatus) {
    Machine m;
    test::write_file(m.root / "codex/config.toml", "model = \"x\"\n");
    m.env.vars["CODEX_HOME"] = path_to_utf8(m.root / "codex");
    // The ordered type keeps the keys in the order of the report; the check of the last key below
    // depends on that.
    const auto report = nlohmann::ordered_json::parse(m.run());
    EXPECT_EQ(report["codex_home"]["best"], native_path_text(m.root / "codex"));
    EXPECT_EQ(report["codex_home"]["candidates"].size(), 1u);
    EXPECT_EQ(report["skill_installed"], nlohmann::json::array({"missing", "尚未安裝"}));
    // skill_installed is the last key
    EXPECT_EQ(std::prev(report.end()).key(), "skill_installed");
}

TEST(Selftest, MissingSkillFileGivesOnlyAnError) {
    Machine m;
    fs::remove(m.program / "skill/SKILL.md");
    const auto report = nlohmann::ordered_json::parse(m.run());
    // A size of one means the error replaces the usual skill fields. The other sections must still
    // be written.
    ASSERT_EQ(report["skill"].size(), 1u);
    const std::string error = report["skill"]["error"];
    EXPECT_TRUE(error.starts_with("FileNotFoundError: ")) << error;
    EXPECT_TRUE(report.contains("store"));
    EXPECT_TRUE(report.contains("codex_home"));
}

TEST(Selftest, UnwritableProgramFolderReportsFallbackInAsciiEscapes) {
    Machine m;
    // With the probe denied, the store must move from the program folder to the one under
    // LOCALAPPDATA and give the reason.
    m.env.probe_denied = true;
    const std::string text = m.run();
    // The bytes are read as unsigned, since a signed char from 0x80 up would be negative and pass
    // the test.
    for (unsigned char c : text) ASSERT_LT(c, 0x80) << "report must be pure ASCII";
    // The full-width brackets appear as escapes in the raw text; once parsed, they are characters
    // again, as the last check expects.
    EXPECT_NE(text.find("\\uff08PermissionError\\uff09"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}');
    const auto report = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(report["store"]["portable"], false);
    EXPECT_EQ(report["store"]["path"], native_path_text(m.root / "local" / "Tollvane" / "profiles.json"));
    EXPECT_EQ(report["store"]["fallback_reason"], native_path_text(fs::canonical(m.program)) + "（PermissionError）");
}

TEST(Selftest, LineEndsAreThePlatformsAndBeyondBmpUsesSurrogates) {
    nlohmann::ordered_json j = {{"a", "😀"}, {"b", nlohmann::json::array()}};
    const std::string text = selftest_text(j);
    EXPECT_NE(text.find("\\ud83d\\ude00"), std::string::npos);
    EXPECT_NE(text.find("\"b\": []"), std::string::npos);
    const bool has_crlf = text.find("\r\n") != std::string::npos;
    EXPECT_EQ(has_crlf, platform::is_windows());
    EXPECT_EQ(text.back(), '}');
}

TEST(Selftest, UnwritableReportPathFails) {
    Machine m;
    // The parent folder does not exist, and the self-test must throw instead of ending quietly
    // without a report.
    EXPECT_ANY_THROW(selftest(m.root / "no-such-folder" / "out.json", m.info, m.env));
}

TEST(FrontMatter, Checks) {
    struct Case {
        std::string text;
        bool has, name, single;
    };
    // Without a closed, non-empty block all three flags are false. Within one, the name fails
    // without its quotes, and a further line after the description clears only the last flag.
    const Case cases[] = {
        {kSkill, true, true, true},
        {"---\nname: \"qervo-llm-api\"\ndescription: a\nmore: b\n---\n", true, true, false},
        {"---\nname: \"qervo-llm-api\"\ndescription: a\n---", false, false, false},  // no line end after ---
        {"---\nname: qervo-llm-api\ndescription: a\n---\n", true, false, true},
        {"# no front matter\n", false, false, false},
        {"---\n---\n", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FrontMatter fm = check_front_matter(c.text);
        EXPECT_EQ(fm.has_frontmatter, c.has);
        EXPECT_EQ(fm.name_line_ok, c.name);
        EXPECT_EQ(fm.description_single_line, c.single);
    }
}

TEST(SelftestArgs, FirstOccurrenceAndNextArgumentWhateverItLooksLike) {
    using V = std::vector<std::string>;
    EXPECT_EQ(selftest_path_from_args(V{"tollvane"}), std::nullopt);
    EXPECT_EQ(selftest_path_from_args(V{"tollvane", "--selftest", "r.json"}), fs::path("r.json"));
    // The argument after the first --selftest is the path even if it looks like the option again;
    // "b" is ignored.
    EXPECT_EQ(selftest_path_from_args(V{"tollvane", "-x", "--selftest", "--selftest", "b"}), fs::path("--selftest"));
    // With nothing after the option, the report goes to a fixed name in the current folder.
    EXPECT_EQ(selftest_path_from_args(V{"tollvane", "--selftest"}), fs::current_path() / "selftest.json");
}

}  // namespace
}  // namespace tollvane
