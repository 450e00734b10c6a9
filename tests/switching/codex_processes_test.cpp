#include "switching/codex_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/platform.h"
#include "support/temp_dir.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace {

using Names = std::vector<std::string>;

// Existence answers for Windows-shaped paths on any system; separators are compared as "\".
FileExists files_at(std::set<std::string> files) {
    return [files = std::move(files)](const std::filesystem::path& path) {
        std::string text = path_to_utf8(path);
        std::replace(text.begin(), text.end(), '/', '\\');
        return files.contains(text);
    };
}

TEST(CodexHits, NamesFromPaths) {
    struct Case {
        const char* name;
        Names paths;
        std::set<std::string> files;
        Names hits;
    };
    const Case cases[] = {
        {"two letter cases are two names", {"C:\\a\\codex.exe", "C:\\b\\Codex.exe"}, {}, {"codex.exe", "Codex.exe"}},
        {"duplicates once", {"C:\\a\\codex.exe", "D:\\b\\codex.exe"}, {}, {"codex.exe"}},
        {"forward slashes", {"C:/Program Files/x/codex-command-runner.exe"}, {}, {"codex-command-runner.exe"}},
        {"every helper, in order of appearance",
         {"C:\\x\\CODEX-COMPUTER-USE.EXE", "C:\\x\\notepad.exe", "C:\\x\\codex-code-mode-host.exe", "codex.exe"},
         {},
         {"CODEX-COMPUTER-USE.EXE", "codex-code-mode-host.exe", "codex.exe"}},
        {"similar names do not count",
         {"C:\\x\\codex.exe.bak", "C:\\codex.exe\\node.exe", "C:\\x\\mycodex.exe", "C:\\x\\codex", ""},
         {},
         {}},
        {"the Codex package's ChatGPT",
         {"C:\\Program Files\\WindowsApps\\OpenAI.Codex_26.1.0.0_x64__abc\\app\\ChatGPT.exe"},
         {},
         {"ChatGPT.exe"}},
        {"the package folder with forward slashes",
         {"C:/Program Files/WindowsApps/openai.codex_1_x64__abc/app/chatgpt.exe"},
         {},
         {"chatgpt.exe"}},
        {"another ChatGPT", {"C:\\Users\\u\\AppData\\Local\\ChatGPT\\ChatGPT.exe"}, {}, {}},
        {"ChatGPT with Codex inside its resources",
         {"C:\\Users\\u\\AppData\\Local\\ChatGPT\\ChatGPT.exe"},
         {"C:\\Users\\u\\AppData\\Local\\ChatGPT\\resources\\codex.exe"},
         {"ChatGPT.exe"}},
        {"the package name only counts for chatgpt.exe",
         {"C:\\Program Files\\WindowsApps\\OpenAI.Codex_1_x64__abc\\app\\helper.exe"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codex_hits(c.paths, files_at(c.files)), c.hits);
    }
}

TEST(IsCodexChatgpt, LooksBesideTheExecutableOnDisk) {
    test::TempDir dir("中文 app");
    const std::filesystem::path exe = dir / "ChatGPT.exe";
    test::write_file(exe, "");
    const std::string exe_text = path_to_utf8(exe);
    EXPECT_FALSE(is_codex_chatgpt(exe_text));

    std::filesystem::create_directories(dir / "resources" / "codex.exe");  // a folder of that name is not it
    EXPECT_FALSE(is_codex_chatgpt(exe_text));
    std::filesystem::remove(dir / "resources" / "codex.exe");

    test::write_file(dir / "resources" / "codex.exe", "");
    EXPECT_TRUE(is_codex_chatgpt(exe_text));
    EXPECT_EQ(codex_hits({exe_text}), Names{"ChatGPT.exe"});
    EXPECT_FALSE(is_codex_chatgpt("ChatGPT.exe"));
}

TEST(ParseTasklistCsv, FirstFieldOfEachLine) {
    const std::string output =
        "\r\n"
        "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
        "\"codex.exe\",\"1204\",\"Console\",\"1\",\"10,512 K\"\r\n"
        "\"Codex.exe\",\"1208\",\"Console\",\"1\",\"1,024 K\"\r\n"
        "\"codex.exe\",\"1300\",\"Console\",\"1\",\"2,048 K\"\r\n"
        "\"ChatGPT.exe\",\"1400\",\"Console\",\"1\",\"90,000 K\"\r\n"
        "\"chatgpt.exe\",\"1401\",\"Console\",\"1\",\"90,000 K\"\r\n"
        "INFO: codex.exe no comma-quote here\r\n"
        "\"\"codex-command-runner.exe\",\"1500\"\n"
        "codex-computer-use.exe\",\"1600\"";
    EXPECT_EQ(parse_tasklist_csv(output),
              (Names{"codex.exe", "Codex.exe", "codex-command-runner.exe", "codex-computer-use.exe"}));
    EXPECT_EQ(parse_tasklist_csv(""), Names{});
    EXPECT_EQ(parse_tasklist_csv("INFO: No tasks are running which match the specified criteria.\r\n"), Names{});
}

TEST(RunningCodexProcesses, PathsFirstThenTheProcessList) {
    int tasklist_calls = 0;
    std::chrono::milliseconds asked{0};
    const auto probe = [&](bool windows, Names paths, std::optional<std::string> listing, bool paths_throw = false) {
        ProcessProbe p;
        p.windows = windows;
        p.image_paths = [paths, paths_throw] {
            if (paths_throw) throw std::runtime_error("enumeration failed");
            return paths;
        };
        p.tasklist = [&tasklist_calls, &asked, listing](std::chrono::milliseconds timeout) {
            ++tasklist_calls;
            asked = timeout;
            return listing;
        };
        return p;
    };
    const std::string listing = "\"codex.exe\",\"1\"\r\n\"chatgpt.exe\",\"2\"\r\n";
    const Names codex_path = {"C:\\x\\Codex.exe", "C:\\x\\explorer.exe"};

    EXPECT_EQ(running_codex_processes(probe(false, codex_path, listing)), Names{});
    EXPECT_EQ(tasklist_calls, 0);

    EXPECT_EQ(running_codex_processes(probe(true, codex_path, listing)), Names{"Codex.exe"});
    EXPECT_EQ(tasklist_calls, 0);
    // Paths readable but no Codex among them: the slow list is not asked.
    EXPECT_EQ(running_codex_processes(probe(true, {"C:\\x\\explorer.exe"}, listing)), Names{});
    EXPECT_EQ(tasklist_calls, 0);

    EXPECT_EQ(running_codex_processes(probe(true, {}, listing)), Names{"codex.exe"});
    EXPECT_EQ(tasklist_calls, 1);
    EXPECT_EQ(asked, std::chrono::milliseconds(15000));

    EXPECT_EQ(running_codex_processes(probe(true, {}, std::nullopt)), Names{});
    EXPECT_EQ(running_codex_processes(probe(true, {}, listing, true)), Names{});
}

// Under Wine this enumerates Wine's real processes.
TEST(RunningCodexProcesses, SystemEnumerationFindsThisProcess) {
    if (!platform::is_windows()) {
        EXPECT_EQ(platform::process_image_paths(), Names{});
        EXPECT_EQ(running_codex_processes(), Names{});
        GTEST_SKIP() << "process enumeration exists on Windows only";
    }
    const Names paths = platform::process_image_paths();
    const std::string self = to_lower_ascii(path_to_utf8(platform::executable_path()));
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
        return to_lower_ascii(p) == self;
    })) << self;
    EXPECT_EQ(codex_hits(paths), Names{});
    EXPECT_EQ(running_codex_processes(), Names{});
}

}  // namespace
}  // namespace tollvane
