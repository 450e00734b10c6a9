/*
 * Finds folders that can serve as a Codex home by passing candidate paths from the environment
 * through one filter, which expands a leading tilde, drops repeats and keeps what
 * looks_like_codex_home accepts. The order of the offers is the order of preference: CODEX_HOME
 * goes first, and the front of the list becomes the best candidate.
 */
#include "codex/discovery.h"

#include "environment/app_paths.h"
#include "util/paths.h"

namespace tollvane {
namespace fs = std::filesystem;

bool looks_like_codex_home(const fs::path& folder) {
    try {
        // The error_code overloads turn a folder that cannot be inspected into a plain "no"; the
        // catch covers what may still throw, such as building the paths.
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) return false;
        if (fs::exists(folder / "config.toml", ec) || fs::exists(folder / "auth.json", ec)) return true;
        fs::path name = folder.filename();
        if (name.empty()) name = folder.parent_path().filename();  // written with a trailing separator
        return name == ".codex";
    } catch (...) {
        return false;
    }
}

std::pair<std::optional<fs::path>, std::vector<fs::path>> autodetect_codex_home(const Env& env) {
    std::vector<fs::path> list;
    std::vector<std::string> keys;
    const bool ci = env.case_insensitive_paths();

    auto offer = [&](const std::optional<std::string>& value) {
        if (!value || value->empty()) return;
        std::string text = *value;
        if (text.find('\0') != std::string::npos) return;
        if (text == "~" || text.starts_with("~/") || (ci && text.starts_with("~\\"))) {
            const fs::path home = env.home();
            if (home.empty()) return;
            // Drops the tilde alone and keeps the separator: with home /home/u, "~/x" becomes
            // "/home/u/x".
            text = path_to_utf8(home) + text.substr(1);
        }
        const fs::path folder = path_from_utf8(text);
        // Several variables can name the same folder; comparing keys built with the platform's
        // case rule keeps it from being listed twice.
        const std::string key = path_compare_key(folder, ci);
        for (const auto& k : keys)
            if (k == key) return;
        if (!looks_like_codex_home(folder)) return;
        keys.push_back(key);
        list.push_back(folder);
    };
    auto dot_codex_in = [](const std::optional<std::string>& base) -> std::optional<std::string> {
        if (!base || base->empty()) return std::nullopt;
        return path_to_utf8(path_from_utf8(*base) / ".codex");
    };

    offer(env.get("CODEX_HOME"));
    const fs::path home = env.home();
    if (!home.empty()) offer(path_to_utf8(home / ".codex"));
    offer(dot_codex_in(env.get("USERPROFILE")));
    offer(dot_codex_in(env.get("HOME")));
    auto drive = env.get("HOMEDRIVE");
    auto hpath = env.get("HOMEPATH");
    if (drive && !drive->empty() && hpath && !hpath->empty()) offer(dot_codex_in(*drive + *hpath));
    offer(dot_codex_in(env.expand_vars("%LOCALAPPDATA%")));

    std::optional<fs::path> best;
    if (!list.empty()) best = list.front();
    return {best, list};
}

}  // namespace tollvane
