/*
 * Checks how running Codex programs are recognised, from pure name matching up to the real system.
 * The table tests feed made-up paths, process entries and tasklist text to the matchers, with file
 * existence faked or set up in a temporary folder. The probe tests replace the system queries to
 * show which source is asked and when. The last tests read a fake process folder and then the
 * machine's own processes.
 */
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
    // The set is moved into the closure, so the returned function does not depend on the caller's
    // copy. Replacing "/" lets one entry written with backslashes match a path joined with either
    // separator.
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
    // Only the last path component counts, so "C:\codex.exe\node.exe" gives nothing. Matching
    // ignores letter case but the hit keeps its spelling, and duplicates are dropped by exact
    // spelling: codex.exe and Codex.exe are two hits, two codex.exe are one. chatgpt.exe needs
    // more evidence, either an OpenAI.Codex package folder in its path or resources\codex.exe
    // beside it.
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
        // Names the table row in a failure message, since the rows share one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codex_hits(c.paths, files_at(c.files)), c.hits);
    }
}

TEST(IsCodexChatgpt, LooksBesideTheExecutableOnDisk) {
    // The label is not ASCII, so the path must survive the conversion to UTF-8 text and back for
    // the lookup to succeed.
    test::TempDir dir("中文 app");
    const std::filesystem::path exe = dir / "ChatGPT.exe";
    test::write_file(exe, "");
    const std::string exe_text = path_to_utf8(exe);
    EXPECT_FALSE(is_codex_chatgpt(exe_text));

    std::filesystem::create_directories(dir / "resources" / "codex.exe");  // a folder of that name is not it
    EXPECT_FALSE(is_codex_chatgpt(exe_text));
    // The folder has to go first, or write_file could not create a file of the same name.
    std::filesystem::remove(dir / "resources" / "codex.exe");

    test::write_file(dir / "resources" / "codex.exe", "");
    EXPECT_TRUE(is_codex_chatgpt(exe_text));
    // Called without an existence function, so this looks at the real disk and finds the file just
    // written.
    EXPECT_EQ(codex_hits({exe_text}), Names{"ChatGPT.exe"});
    // A bare name has no folder to look beside, so it is not counted even though the file in the
    // temporary folder qualifies.
    EXPECT_FALSE(is_codex_chatgpt("ChatGPT.exe"));
}

TEST(ParseTasklistCsv, FirstFieldOfEachLine) {
    // The sample mixes regular lines with damaged ones: an empty first line, a message that
    // mentions codex.exe but has no quote-comma separator, a doubled opening quote, and a last
    // line with neither opening quote nor line break.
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
    // The second codex.exe is dropped as a duplicate, and both spellings of ChatGPT are left out
    // because a listing has no path to show whether Codex belongs to it. The damaged lines still
    // give clean names.
    EXPECT_EQ(parse_tasklist_csv(output),
              (Names{"codex.exe", "Codex.exe", "codex-command-runner.exe", "codex-computer-use.exe"}));
    EXPECT_EQ(parse_tasklist_csv(""), Names{});
    EXPECT_EQ(parse_tasklist_csv("INFO: No tasks are running which match the specified criteria.\r\n"), Names{});
}

TEST(RunningCodexProcesses, PathsFirstThenTheProcessList) {
    int tasklist_calls = 0;
    std::chrono::milliseconds asked{0};
    // Builds a probe from canned results. The counter and the timeout are captured by reference,
    // so calls add up over all the probes in this test; the results are copied, because the
    // parameters are gone by the time the probe runs.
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
    // The listing spells codex.exe in lower case and the path below spells it Codex.exe, so the
    // spelling of a hit tells which source it came from.
    const std::string listing = "\"codex.exe\",\"1\"\r\n\"chatgpt.exe\",\"2\"\r\n";
    const Names codex_path = {"C:\\x\\Codex.exe", "C:\\x\\explorer.exe"};

    // With windows false, neither the image paths nor the listing counts, though each holds a
    // Codex name.
    EXPECT_EQ(running_codex_processes(probe(false, codex_path, listing)), Names{});
    EXPECT_EQ(tasklist_calls, 0);

    EXPECT_EQ(running_codex_processes(probe(true, codex_path, listing)), Names{"Codex.exe"});
    EXPECT_EQ(tasklist_calls, 0);
    // Paths readable but no Codex among them: the slow list is not asked.
    EXPECT_EQ(running_codex_processes(probe(true, {"C:\\x\\explorer.exe"}, listing)), Names{});
    EXPECT_EQ(tasklist_calls, 0);

    // An empty path list means that the paths could not be read, so the listing is asked. Its
    // chatgpt.exe is ignored for want of a path.
    EXPECT_EQ(running_codex_processes(probe(true, {}, listing)), Names{"codex.exe"});
    EXPECT_EQ(tasklist_calls, 1);
    // The time limit handed to the listing is part of the expected behaviour: 15 seconds.
    EXPECT_EQ(asked, std::chrono::milliseconds(15000));

    // A listing that yields nothing means no names rather than an error.
    EXPECT_EQ(running_codex_processes(probe(true, {}, std::nullopt)), Names{});
    // An exception from the path query also ends in an empty result: the codex.exe in the listing
    // is not reported.
    EXPECT_EQ(running_codex_processes(probe(true, {}, listing, true)), Names{});
}

TEST(CodexHitsPosix, NativeBinaryNodeAndTheDesktopApp) {
    using platform::ProcessEntry;
    struct Case {
        const char* name;
        std::vector<ProcessEntry> processes;
        std::set<std::string> files;
        Names hits;
    };
    const std::string vendor = "/home/u/.npm-global/lib/node_modules/@openai/codex/vendor/x86_64-unknown-linux-musl";
    // For node, the first argument that is not an option decides: "--max-old-space-size=4096" is
    // skipped and "/usr/local/bin/codex" counts, while the codex after "/srv/app/server.js --name"
    // does not. All three node processes in that row share the label "codex (node)", so they give
    // one hit. ChatGPT under Contents/MacOS is checked against Contents/Resources/codex, and
    // elsewhere against resources/codex beside the executable.
    const Case cases[] = {
        {"native binary and its helpers, once each, in order",
         {{vendor + "/codex/codex", {"codex", "exec"}},
          {"/usr/bin/bash", {"bash"}},
          {"/opt/codex/Codex-Command-Runner", {"x"}},
          {"/usr/local/bin/codex", {"codex"}}},
         {},
         {"codex", "Codex-Command-Runner"}},
        {"the macOS desktop app", {{"/Applications/Codex.app/Contents/MacOS/Codex", {}}}, {}, {"Codex"}},
        {"node on the launcher link, the package script, or nodejs",
         {{"/usr/bin/node", {"node", "--max-old-space-size=4096", "/usr/local/bin/codex", "exec"}},
          {"/home/u/.nvm/versions/node/v22/bin/node",
           {"node", "/home/u/.nvm/versions/node/v22/lib/node_modules/@openai/codex/bin/codex.js"}},
          {"/usr/bin/nodejs", {"nodejs", "/opt/x/@openai/codex/dist/cli.mjs"}}},
         {},
         {"codex (node)"}},
        {"node running something else, or Codex named only in a later argument",
         {{"/usr/bin/node", {"node", "/srv/app/server.js", "--name", "codex"}},
          {"/usr/bin/node", {"node"}},
          {"/usr/bin/python3", {"python3", "/usr/local/bin/codex"}}},
         {},
         {}},
        {"similar names and empty entries do not count",
         {{"/usr/bin/codex.sh", {}}, {"/usr/bin/mycodex", {}}, {"/codex/bin/vim", {}}, {"", {}}, {"/", {}}},
         {},
         {}},
        {"an unreadable executable path falls back to the first argument",
         {{"", {"/usr/local/bin/codex", "login"}}, {"", {"node", "/usr/local/bin/codex"}}},
         {},
         {"codex", "codex (node)"}},
        {"ChatGPT counts only with Codex in its resources",
         {{"/Applications/ChatGPT.app/Contents/MacOS/ChatGPT", {}}, {"/opt/ChatGPT/chatgpt", {}}},
         {"/Applications/ChatGPT.app/Contents/Resources/codex"},
         {"ChatGPT"}},
        {"ChatGPT beside a resources folder",
         {{"/opt/ChatGPT/chatgpt", {}}},
         {"/opt/ChatGPT/resources/codex"},
         {"chatgpt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares with forward slashes, so the table's entries match on any system. The reference
        // to c is enough because the function is used only within this pass of the loop.
        const auto exists = [&c](const std::filesystem::path& p) { return c.files.contains(p.generic_string()); };
        EXPECT_EQ(codex_hits_posix(c.processes, exists), c.hits);
    }
}

// A process folder as Linux lays it out: numbered folders with the link "exe" and the NUL-separated
// "cmdline"; the links point nowhere real, which is all the reader needs.
TEST(ProcessList, ReadsAFakeProcessFolder) {
    if (platform::is_windows()) GTEST_SKIP() << "Windows has no process folder";
    test::TempDir proc("proc");
    // An empty exe leaves the link out, which stands for a process whose executable cannot be
    // read.
    const auto add = [&](const std::string& pid, const std::string& exe, const std::string& cmdline) {
        std::filesystem::create_directories(proc / pid);
        if (!exe.empty()) std::filesystem::create_symlink(exe, proc / pid / "exe");
        test::write_file(proc / pid / "cmdline", cmdline);
    };
    // Every argument gets a NUL after it, the last one included, as Linux writes cmdline.
    const auto nul_ended = [](const Names& args) {
        std::string out;
        for (const std::string& a : args) out += a + '\0';
        return out;
    };
    add("17", "/opt/codex/codex", nul_ended({"codex", "exec", "--json"}));
    // Linux adds " (deleted)" to the link target once the executable has been removed or replaced.
    // The reader must strip it, or the name would no longer be recognised as node.
    add("230", "/usr/bin/node (deleted)", nul_ended({"node", "/usr/local/bin/codex"}));
    add("231", "", "");                 // a kernel thread: neither link nor arguments
    add("232", "", nul_ended({"sh"}));  // link unreadable, arguments still there
    // Neither this folder nor "sys" has a number for a name, so both must be skipped, even though
    // this one has a link and arguments.
    add("self", "/usr/bin/ignored", nul_ended({"x"}));
    std::filesystem::create_directories(proc / "sys");

    std::vector<platform::ProcessEntry> got = platform::process_list(proc.path());
    // Folder order is unspecified, so the entries are sorted by arguments: codex, node, sh.
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.args < b.args; });
    // Process 231 is dropped because it has neither path nor arguments, which leaves 17, 230 and
    // 232. The assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].exe, "/opt/codex/codex");
    EXPECT_EQ(got[0].args, (Names{"codex", "exec", "--json"}));
    EXPECT_EQ(got[1].exe, "/usr/bin/node");
    EXPECT_EQ(got[1].args, (Names{"node", "/usr/local/bin/codex"}));
    EXPECT_EQ(got[2].exe, "");
    EXPECT_EQ(got[2].args, Names{"sh"});

    ProcessProbe probe;
    probe.processes = [&] { return platform::process_list(proc.path()); };
    // Process 17 gives "codex" and 230 gives "codex (node)"; sh gives nothing. The result is
    // compared as a set because its order follows the folder listing.
    const Names running = running_codex_processes(probe);
    EXPECT_EQ(std::set<std::string>(running.begin(), running.end()), (std::set<std::string>{"codex", "codex (node)"}));

    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(platform::process_list(proc.path() / "missing").empty());
}

// Under Wine this enumerates Wine's real processes; elsewhere the real process folder.
TEST(RunningCodexProcesses, SystemEnumerationFindsThisProcess) {
    // Each system fills only one of the two lists: process entries outside Windows, image paths on
    // it. The other must be empty. The test looks for its own executable because that process is
    // certain to be running.
    if (!platform::is_windows()) {
        EXPECT_EQ(platform::process_image_paths(), Names{});
        const std::vector<platform::ProcessEntry> all = platform::process_list();
        const std::string self = path_to_utf8(platform::executable_path());
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& p) { return p.exe == self; })) << self;
        return;
    }
    EXPECT_TRUE(platform::process_list().empty());
    const Names paths = platform::process_image_paths();
    // Windows paths ignore letter case, so both sides are lowered before comparing; the branch
    // above compares exactly.
    const std::string self = to_lower_ascii(path_to_utf8(platform::executable_path()));
    EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
        return to_lower_ascii(p) == self;
    })) << self;
    // These two expectations hold only while no Codex program is running on the machine. The
    // second one goes through the default probe, so it covers the real system queries.
    EXPECT_EQ(codex_hits(paths), Names{});
    EXPECT_EQ(running_codex_processes(), Names{});
}

}  // namespace
}  // namespace tollvane
