#pragma once

// Codex profiles. An older Codex reads a root `profile = "<name>"` and lets the table [profiles.<name>]
// override the root model_provider, model and model_reasoning_effort. Today's Codex refuses to start
// with that root key; it reads <name>.config.toml beside config.toml, on top of it, when started with
// `--profile <name>`. Either way a write of the root keys alone can leave Codex using something else.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codex/toml_doc.h"
#include "util/json_util.h"

namespace tollvane {

// The keys a profile can set over the root ones, in the order they are named to the user.
inline constexpr std::array<std::string_view, 3> PROFILE_KEYS = {"model_provider", "model", "model_reasoning_effort"};

// The root `profile` of a parsed config.toml.
struct ActiveProfile {
    std::string name;                                         // empty: no root profile
    bool has_table = false;                                   // [profiles.<name>] exists as a table
    std::vector<std::pair<std::string, std::string>> values;  // the PROFILE_KEYS its table sets, in order
};
ActiveProfile active_profile(const ordered_json& config);

// A profile file <name>.config.toml in the Codex home that sets some of PROFILE_KEYS.
struct ProfileFile {
    std::string file_name;
    std::vector<std::pair<std::string, std::string>> values;
};
// The home's profile files that set any of PROFILE_KEYS, by file name. Files that cannot be read or
// parsed are left out: they are never edited, only named.
std::vector<ProfileFile> read_profile_files(const std::filesystem::path& home);

// The values a write gives the root keys: a text, or nullopt for a key the write removes. Keys it does
// not touch are left out.
using ProfileKeyValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The keys of `values` that the active profile table of `doc` sets: what a write must also change in
// that table for an older Codex to use it. Empty without a root profile or its table.
std::vector<std::string> profile_keys_to_write(const TomlDoc& doc, const ProfileKeyValues& values);

// Writes those keys into the active profile table (removing the ones the write removes from the root),
// so that an older Codex uses what was chosen. Keys the table does not set stay unset there; no other
// profile table is touched. Gives the one log line that says so, or empty text when nothing applied.
// Throws ConfigError when the table is written inline or with dotted keys, since a header would then
// define it twice.
std::string write_profile_keys(TomlDoc& doc, const ProfileKeyValues& values);

}  // namespace tollvane
