/*
 * Works out where the program reads and keeps its files. store_dir is the central decision: it
 * takes the folder of the executable, rejects it when running_from_temp says so or when a trial
 * write fails, and then hands over to fallback_store_dir. Each call records its outcome in the two
 * globals, so their values describe the latest call only. The skill functions compare the copy
 * under the Codex home with the bundled text. Every question about the machine goes through Env,
 * apart from the file system calls made here.
 */
#include "environment/app_paths.h"

#include "environment/text_file.h"
#include "platform/platform.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;

bool STORE_FROM_TEMP = false;
std::string STORE_FALLBACK_REASON;

// Links are resolved first, so a program started through a symbolic link gets the folder of the
// real file. If that fails, the path as given is made absolute instead.
fs::path app_dir(const Env& env) {
    fs::path exe = env.executable();
    std::error_code ec;
    fs::path resolved = fs::canonical(exe, ec);
    return (ec ? fs::absolute(exe, ec) : resolved).parent_path();
}

fs::path resource_path(const std::string& relative, const Env& env) {
    return env.resource_root() / path_from_utf8(relative);
}

std::string bundled_skill_text(const Env& env) { return read_text(resource_path(SKILL_BUNDLED, env)); }

// The key is for comparing only, not for opening files: a leading "//" also shrinks to "/". For
// example "C:/Data//x/" becomes "C:/Data/x", and "c:/data/x" when case is ignored. A lone "/"
// stays, because trimming stops at one character.
std::string path_compare_key(const fs::path& path, bool case_insensitive) {
    const std::u8string generic = path.generic_u8string();  // "/" as the only separator
    std::string text(generic.begin(), generic.end());
    std::string out;
    for (char c : text) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return case_insensitive ? to_lower_ascii(out) : out;
}

// Any failure answers false, which leaves the decision to the trial write in store_dir.
bool running_from_temp(const fs::path& folder, const Env& env) {
    try {
        std::error_code ec;
        const fs::path temp = fs::canonical(env.temp_dir(), ec);
        if (ec) return false;
        // The weak form accepts a folder whose last parts do not exist, while the temp folder
        // above must exist.
        const fs::path dir = fs::weakly_canonical(fs::absolute(folder), ec);
        if (ec) return false;
        // %TEMP% is usually written with an 8.3 short name (C:\Users\ABCDEF~1\…), which the standard
        // library does not expand; the platform compares the long forms, letter case as Windows does.
        return platform::path_inside(dir, temp, env.case_insensitive_paths());
    } catch (...) {
        return false;
    }
}

// The first variable that is set and not empty wins; with none of them the result is
// .local/state/Tollvane under the home folder. The folder is created here, so callers get one that
// exists or an exception.
fs::path fallback_store_dir(const Env& env) {
    fs::path base;
    if (auto v = env.get_nonempty("LOCALAPPDATA"))
        base = path_from_utf8(*v);
    else if (auto x = env.get_nonempty("XDG_STATE_HOME"))
        base = path_from_utf8(*x);
    else if (auto a = env.get_nonempty("APPDATA"))
        base = path_from_utf8(*a);
    else
        base = env.home() / ".local" / "state";
    const fs::path folder = base / "Tollvane";
    try {
        fs::create_directories(folder);
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }
    return folder;
}

// The temp check comes before the trial write because a temp folder is normally writable and would
// pass it.
fs::path store_dir(const Env& env) {
    const fs::path folder = app_dir(env);
    STORE_FROM_TEMP = running_from_temp(folder, env);
    if (STORE_FROM_TEMP) {
        STORE_FALLBACK_REASON = arg(tv_tr("environment", "%1（程式在暫存資料夾裡執行，多半是直接從壓縮檔點開的）"),
                                    {native_path_text(folder)});
        return fallback_store_dir(env);
    }
    try {
        // Only a real create and delete shows that the folder can be used; an exception of any
        // standard kind leads to the fallback.
        env.write_probe(folder / WRITE_PROBE_NAME);
    } catch (const std::exception& e) {
        STORE_FALLBACK_REASON = native_path_text(folder) + "（" + error_kind(e) + "）";
        return fallback_store_dir(env);
    }
    // Clears the reason an earlier call may have left, so empty text means the program folder is
    // in use.
    STORE_FALLBACK_REASON.clear();
    return folder;
}

// Gives existing files only, the one under LOCALAPPDATA first. Both variables may lead to the same
// folder, so a file whose comparison key was already seen is not listed twice.
std::vector<fs::path> former_store_files(const Env& env) {
    std::vector<fs::path> result;
    std::vector<std::string> keys;
    for (const char* var : {"LOCALAPPDATA", "APPDATA"}) {
        auto value = env.get_nonempty(var);
        if (!value) continue;
        const fs::path file = path_from_utf8(*value) / "Tollvane" / STORE_FILE_NAME;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        const std::string key = path_compare_key(file, env.case_insensitive_paths());
        bool listed = false;
        for (const auto& k : keys) listed = listed || k == key;
        if (listed) continue;
        keys.push_back(key);
        result.push_back(file);
    }
    return result;
}

// The separator is written even without a user name, so host "PC" with neither variable set gives
// "PC|".
std::string machine_id(const Env& env) {
    std::string user;
    if (auto u = env.get_nonempty("USERNAME"))
        user = *u;
    else if (auto v = env.get_nonempty("USER"))
        user = *v;
    return env.host_name() + "|" + user;
}

fs::path skill_dir(const fs::path& codex_home) { return codex_home / "skills" / SKILL_NAME; }
fs::path skill_path(const fs::path& codex_home) { return skill_dir(codex_home) / SKILL_FILE; }

// Gives a status code and a message for the user. A failure to read either text also yields
// SKILL_DIFFERENT, so only the message tells a read error from a real difference.
std::pair<std::string, std::string> skill_status(const fs::path& codex_home, const Env& env) {
    const fs::path installed_path = skill_path(codex_home);
    std::error_code ec;
    if (!fs::exists(installed_path, ec)) return {SKILL_MISSING, tv_tr("environment", "尚未安裝")};
    std::string installed;
    try {
        installed = read_text(installed_path);
    } catch (const std::exception& e) {
        return {SKILL_DIFFERENT, arg(tv_tr("environment", "讀取失敗：%1"), {error_message(e)})};
    }
    std::string bundled;
    try {
        bundled = bundled_skill_text(env);
    } catch (const std::exception& e) {
        return {SKILL_DIFFERENT, arg(tv_tr("environment", "找不到內建的 skill 檔：%1"), {error_message(e)})};
    }
    const std::string n = group_thousands(static_cast<long long>(utf8_length(installed)));
    // Line ends do not count as a difference, so a copy saved with CR LF still matches.
    if (normalize_newlines(installed) == normalize_newlines(bundled))
        return {SKILL_SAME, arg(tv_tr("environment", "已安裝（%1 字元，與內建版本相同）"), {n})};
    return {SKILL_DIFFERENT, arg(tv_tr("environment", "已安裝，但內容與內建版本不同（%1 字元）"), {n})};
}

bool is_packaged(const Env& env) {
    std::error_code ec;
    // When the marker cannot be examined, exists gives false and the program counts as installed.
    return !fs::exists(app_dir(env) / BUILD_TREE_MARKER, ec);
}

}  // namespace tollvane
