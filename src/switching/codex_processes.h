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

// Where the detection takes its information from; the system's by default, a fake one in tests.
struct ProcessProbe {
    bool windows = false;
    std::function<std::vector<std::string>()> image_paths;
    std::function<std::optional<std::string>(std::chrono::milliseconds)> tasklist;
};
ProcessProbe system_process_probe();

// Names of the running Codex processes: from the full paths of all processes, or, when none could be
// read, from the system process list. Empty off Windows and on any failure.
std::vector<std::string> running_codex_processes(const ProcessProbe& probe);
std::vector<std::string> running_codex_processes();

}  // namespace tollvane
