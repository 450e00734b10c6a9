/*
 * Process information becomes a short list of display names by one of three routes, and each route
 * folds case to compare but keeps the original spelling to show. On Windows, full image paths are
 * filtered first, and a CSV process listing is parsed only when there are no paths. Elsewhere,
 * process entries are judged by executable name and, for node, by arguments. A ChatGPT executable
 * is ambiguous, so it counts only after a look at its path or the files near it. System access
 * comes in through the probe and the file test, which leaves the matching itself free of platform
 * calls.
 */
#include "switching/codex_processes.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "platform/platform.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {

namespace {

// Compares exact text, so "codex.exe" and "Codex.exe" from two processes both stay in the list.
void add_once(std::vector<std::string>& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

// Lookups must pass a lower-case name. The set is built on the first call and shared afterwards;
// the two spellings of codex.exe collapse into one entry.
const std::set<std::string>& lower_codex_names() {
    static const std::set<std::string> names = [] {
        std::set<std::string> s;
        for (const std::string_view name : CODEX_PROCESS_NAMES) s.insert(to_lower_ascii(name));
        return s;
    }();
    return names;
}

// The native names off Windows: CODEX_PROCESS_NAMES without ".exe", lower case.
const std::set<std::string>& lower_posix_codex_names() {
    static const std::set<std::string> names = [] {
        std::set<std::string> s;
        for (const std::string_view name : CODEX_PROCESS_NAMES) {
            std::string lower = to_lower_ascii(name);
            if (lower.ends_with(".exe")) lower.resize(lower.size() - 4);
            s.insert(std::move(lower));
        }
        return s;
    }();
    return names;
}

// Without a slash the whole text is the name; a path ending in a slash gives an empty name, which
// codex_hits_posix skips.
std::string last_component(std::string_view path) {
    const size_t cut = path.find_last_of('/');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool posix_chatgpt_is_codex(std::string_view exe, const FileExists& file_exists) {
    const size_t cut = exe.find_last_of('/');
    if (cut == std::string_view::npos || cut == 0) return false;
    // For ".../Contents/MacOS/ChatGPT" the folder is ".../Contents/MacOS", so the first test looks
    // for ".../Contents/Resources/codex" and the second for ".../Contents/MacOS/resources/codex".
    const std::filesystem::path folder = path_from_utf8(exe.substr(0, cut));
    try {
        return file_exists(folder.parent_path() / "Resources" / "codex") || file_exists(folder / "resources" / "codex");
    } catch (...) {
        return false;
    }
}

// The script node was started with: the first argument after the program that is no option.
bool node_runs_codex(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg.starts_with('-')) continue;
        const std::string name = to_lower_ascii(last_component(arg));
        // The first non-option argument settles the answer, so a later argument that merely
        // mentions codex cannot turn another script into a hit.
        return name == "codex" || name == "codex.js" || contains(arg, "/@openai/codex/");
    }
    return false;
}

}  // namespace

bool regular_file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload reports a missing or inaccessible path as false instead of throwing.
    return std::filesystem::is_regular_file(path, ec);
}

bool is_codex_chatgpt(std::string_view path, const FileExists& file_exists) {
    std::string lower = to_lower_ascii(path);
    // Only the lower-case copy is rewritten, so the marker matches with either separator while the
    // file test below still gets the path as given.
    std::replace(lower.begin(), lower.end(), '/', '\\');
    if (contains(lower, "\\openai.codex_")) return true;
    const size_t cut = path.find_last_of("\\/");
    // A bare name has no folder to look beside.
    if (cut == std::string_view::npos || cut == 0) return false;
    try {
        return file_exists(path_from_utf8(path.substr(0, cut)) / "resources" / "codex.exe");
    } catch (...) {
        return false;
    }
}

std::vector<std::string> codex_hits(const std::vector<std::string>& paths, const FileExists& file_exists) {
    std::vector<std::string> hits;
    for (const std::string& full : paths) {
        // For a bare name find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
        // kept.
        std::string name = full.substr(full.find_last_of("\\/") + 1);
        const std::string lower = to_lower_ascii(name);
        // The name set is asked first, so the disk is touched only for chatgpt.exe.
        if (lower_codex_names().contains(lower) || (lower == CODEX_AS_CHATGPT && is_codex_chatgpt(full, file_exists)))
            add_once(hits, std::move(name));
    }
    return hits;
}

std::vector<std::string> parse_tasklist_csv(std::string_view output) {
    std::vector<std::string> hits;
    size_t start = 0;
    while (start < output.size()) {
        // A CRLF line end yields an extra empty line, which has no separator and is skipped below.
        size_t end = output.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = output.substr(start, end - start);
        start = end + 1;
        // In "codex.exe","1234" the separator starts at index 10, leaving the name with its
        // opening quote, which is then stripped.
        const size_t sep = line.find("\",\"");
        if (sep == std::string_view::npos) continue;
        std::string_view name = line.substr(0, sep);
        while (name.starts_with('"')) name.remove_prefix(1);
        if (lower_codex_names().contains(to_lower_ascii(name))) add_once(hits, std::string(name));
    }
    return hits;
}

std::vector<std::string> codex_hits_posix(const std::vector<platform::ProcessEntry>& processes,
                                          const FileExists& file_exists) {
    std::vector<std::string> hits;
    for (const platform::ProcessEntry& process : processes) {
        // The view points into this entry, so it stays valid for the whole iteration.
        const std::string_view source =
            !process.exe.empty() ? std::string_view(process.exe)
                                 : (process.args.empty() ? std::string_view() : std::string_view(process.args[0]));
        std::string name = last_component(source);
        const std::string lower = to_lower_ascii(name);
        if (lower.empty()) continue;
        if (lower_posix_codex_names().contains(lower) ||
            (lower == "chatgpt" && posix_chatgpt_is_codex(process.exe, file_exists)))
            add_once(hits, std::move(name));
        else if ((lower == "node" || lower == "nodejs") && node_runs_codex(process.args))
            add_once(hits, std::string(CODEX_ON_NODE));
    }
    return hits;
}

ProcessProbe system_process_probe() {
    // The platform is determined here, but the lambdas query processes only when called, so each
    // detection sees the current state.
    return {platform::is_windows(), [] { return platform::process_image_paths(); },
            [](std::chrono::milliseconds timeout) { return platform::run_tasklist_csv(timeout); },
            [] { return platform::process_list(); }};
}

std::vector<std::string> running_codex_processes(const ProcessProbe& probe) {
    if (!probe.windows) {
        try {
            return probe.processes ? codex_hits_posix(probe.processes()) : std::vector<std::string>{};
        } catch (...) {
            return {};
        }
    }
    try {
        const std::vector<std::string> paths = probe.image_paths();
        // Any readable path settles the result, even when none is Codex; the slower listing is not
        // consulted then.
        if (!paths.empty()) return codex_hits(paths);
        const std::optional<std::string> output = probe.tasklist(TASKLIST_TIMEOUT);
        if (!output) return {};
        return parse_tasklist_csv(*output);
    } catch (...) {
        return {};
    }
}

std::vector<std::string> running_codex_processes() { return running_codex_processes(system_process_probe()); }

}  // namespace tollvane
