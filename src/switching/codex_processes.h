#pragma once

// Finding a running Codex. Codex reads auth.json when it starts and may write its old settings back,
// so a switch asks the user to close it first. Detection never fails outward: any failure gives an
// empty list, which counts as Codex not running.

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tollvane {

// Executable names that count as a running Codex; matched without letter case.
inline constexpr std::array<std::string_view, 5> CODEX_PROCESS_NAMES = {
    "codex.exe", "Codex.exe", "codex-command-runner.exe", "codex-code-mode-host.exe", "codex-computer-use.exe"};

// The newer Codex desktop app runs under this name, which the ChatGPT app uses too.
inline constexpr std::string_view CODEX_AS_CHATGPT = "chatgpt.exe";

// The fallback process list may take this long.
inline constexpr std::chrono::milliseconds TASKLIST_TIMEOUT{15000};

// Answers whether a regular file exists at a path.
using FileExists = std::function<bool(const std::filesystem::path&)>;
bool regular_file_exists(const std::filesystem::path& path);

// True when the executable at `path` (a full Windows path) is the Codex package's app: the path
// contains "\openai.codex_" in any letter case, or a file "codex.exe" sits in the folder "resources"
// beside the executable.
bool is_codex_chatgpt(std::string_view path, const FileExists& file_exists = regular_file_exists);

// The executable names among full paths that count as Codex, in the letter case of the path, in order
// of first appearance, each exact text once. "/" counts as a folder separator.
std::vector<std::string> codex_hits(const std::vector<std::string>& paths,
                                    const FileExists& file_exists = regular_file_exists);

// Codex names in the output of "tasklist /FO CSV /NH": the first field of every line that has one.
// Without paths, chatgpt.exe never counts here.
std::vector<std::string> parse_tasklist_csv(std::string_view output);

// Off Windows: the Codex processes among the running ones, listed by name as on Windows.
//  - The native binary: an executable named like CODEX_PROCESS_NAMES without ".exe" ("codex",
//    "codex-command-runner", ...), letter case ignored; listed under its own name. The npm package
//    and the desktop app (Codex.app/Contents/MacOS/Codex) both run such a binary.
//  - A "chatgpt" executable that has Codex in its resources ("../Resources/codex" in a macOS app
//    bundle, "resources/codex" beside it elsewhere); listed under its own name.
//  - Node running the Codex package: "node" or "nodejs" whose script (the first argument that is no
//    option) is named "codex" or "codex.js", or lies in an "@openai/codex" folder; listed as
//    "codex (node)", since "node" alone tells the user nothing.
// The executable's name comes from its path, or from the first argument when the path is unreadable.
std::vector<std::string> codex_hits_posix(const std::vector<platform::ProcessEntry>& processes,
                                          const FileExists& file_exists = regular_file_exists);

// The name under which node running the Codex package is listed.
inline constexpr std::string_view CODEX_ON_NODE = "codex (node)";

// Where the detection takes its information from; the system's by default, a fake one in tests.
// `windows` chooses between the two kinds of information (and the wording of the preflight question).
struct ProcessProbe {
    bool windows = false;
    std::function<std::vector<std::string>()> image_paths;
    std::function<std::optional<std::string>(std::chrono::milliseconds)> tasklist;
    std::function<std::vector<platform::ProcessEntry>()> processes;  // off Windows
};
ProcessProbe system_process_probe();

// Names of the running Codex processes. On Windows from the full paths of all processes, or, when
// none could be read, from the system process list; elsewhere from the process list of this user.
// Empty on any failure.
std::vector<std::string> running_codex_processes(const ProcessProbe& probe);
std::vector<std::string> running_codex_processes();

}  // namespace tollvane
