#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "environment/env.h"

namespace tollvane {

inline constexpr const char* SKILL_BUNDLED = "skill/SKILL.md";
inline constexpr const char* ICON_BUNDLED = "app.ico";
inline constexpr const char* SKILL_NAME = "qervo-llm-api";
inline constexpr const char* SKILL_FILE = "SKILL.md";
inline constexpr const char* SKILL_MISSING = "missing";
inline constexpr const char* SKILL_SAME = "same";
inline constexpr const char* SKILL_DIFFERENT = "different";
inline constexpr const char* WRITE_PROBE_NAME = ".tollvane-write-test";
inline constexpr const char* STORE_FILE_NAME = "profiles.json";
// Beside the executable in a build tree only; an installed copy has none.
inline constexpr const char* BUILD_TREE_MARKER = ".tollvane-build-tree";

// Where the store ended up and why; set each time store_dir decides, read by the first-run messages,
// the Settings page and the self-test.
extern bool STORE_FROM_TEMP;
extern std::string STORE_FALLBACK_REASON;

std::filesystem::path app_dir(const Env& env = Env::system());
std::filesystem::path resource_path(const std::string& relative, const Env& env = Env::system());
std::string bundled_skill_text(const Env& env = Env::system());
bool running_from_temp(const std::filesystem::path& folder, const Env& env = Env::system());
std::filesystem::path fallback_store_dir(const Env& env = Env::system());
std::filesystem::path store_dir(const Env& env = Env::system());
std::vector<std::filesystem::path> former_store_files(const Env& env = Env::system());
std::string machine_id(const Env& env = Env::system());
std::filesystem::path skill_dir(const std::filesystem::path& codex_home);
std::filesystem::path skill_path(const std::filesystem::path& codex_home);
std::pair<std::string, std::string> skill_status(const std::filesystem::path& codex_home,
                                                 const Env& env = Env::system());

// True for an installed copy, false for a program started from its build tree.
bool is_packaged(const Env& env = Env::system());

// Path text normalised for comparison: one kind of separator, no repeated or trailing separators,
// and on Windows lower case. Links and ".." stay as written.
std::string path_compare_key(const std::filesystem::path& path, bool case_insensitive);

}  // namespace tollvane
