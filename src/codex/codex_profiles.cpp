#include "codex/codex_profiles.h"

#include <algorithm>
#include <system_error>

#include "codex/codex_state.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/toml_read.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view PROFILE_FILE_SUFFIX = ".config.toml";

// Walks PROFILE_KEYS and not the table, so the result has a fixed order whatever the order in the
// file.
std::vector<std::pair<std::string, std::string>> profile_key_values(const ordered_json& table) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string_view key : PROFILE_KEYS)
        if (json_member(table, key)) values.emplace_back(std::string(key), member_text(table, key));
    return values;
}

}  // namespace

// A name without a table is a valid result: profile = "a" with only [profiles.b] gives name "a",
// has_table false and no values.
ActiveProfile active_profile(const ordered_json& config) {
    ActiveProfile profile;
    profile.name = member_text(config, "profile");
    if (profile.name.empty()) return profile;
    const ordered_json* profiles = json_member(config, "profiles");
    const ordered_json* table = profiles && profiles->is_object() ? json_member(*profiles, profile.name) : nullptr;
    if (!table || !table->is_object()) return profile;
    profile.has_table = true;
    profile.values = profile_key_values(*table);
    return profile;
}

std::vector<ProfileFile> read_profile_files(const fs::path& home) {
    std::vector<ProfileFile> files;
    std::error_code ec;
    // A home that is missing or cannot be listed gives an empty result, and an error midway keeps
    // the files found so far.
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = path_to_utf8(it->path().filename());
        // The length test also turns away a file called just ".config.toml", which has no profile
        // name in front.
        if (name.size() <= PROFILE_FILE_SUFFIX.size() || !name.ends_with(PROFILE_FILE_SUFFIX)) continue;
        // A separate error code, because the loop stops on `ec`: one entry whose type cannot be
        // read must not end the walk.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        const ConfigFileRead read = read_config_file(it->path());
        if (!read.error.empty()) continue;
        try {
            ProfileFile file{name, profile_key_values(parse_toml(read.text))};
            if (!file.values.empty()) files.push_back(std::move(file));
        } catch (const std::exception&) {
            // Not valid TOML: Codex will say so itself when it reads the file.
        }
    }
    // Directory order is unspecified; sorting keeps the list the same between reads.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.file_name < b.file_name; });
    return files;
}

std::vector<std::string> profile_keys_to_write(const TomlDoc& doc, const ProfileKeyValues& values) {
    const ActiveProfile profile = active_profile(doc.values());
    std::vector<std::string> keys;
    if (!profile.has_table) return keys;
    for (const std::string_view key : PROFILE_KEYS) {
        const bool set_there =
            std::any_of(profile.values.begin(), profile.values.end(), [&](const auto& v) { return v.first == key; });
        // Only the key is compared, so one the write removes (nullopt) counts as written too. If
        // the table sets model_provider and model, and the write covers model and
        // model_reasoning_effort, only model is returned.
        const bool written = std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
        if (set_there && written) keys.emplace_back(key);
    }
    return keys;
}

std::string write_profile_keys(TomlDoc& doc, const ProfileKeyValues& values) {
    const std::vector<std::string> keys = profile_keys_to_write(doc, values);
    if (keys.empty()) return {};
    const std::string name = active_profile(doc.values()).name;
    const TomlPath table = {"profiles", name};
    const std::string header = "[profiles." + toml_key(name) + "]";
    if (doc.defined_without_header({"profiles"}) || doc.defined_without_header(table))
        throw ConfigError(arg(tv_tr("codex",
                                    "你的 config.toml 用內嵌或點號寫法設定 %1，工具沒辦法安全地修改它。\n"
                                    "請改成 %1 這種表頭寫法後再切換。"),
                              {header}));
    for (const std::string& key : keys) {
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
        if (value->second)
            doc.set_table_key(table, key, *value->second);
        else
            doc.remove_table_key(table, key);
    }
    return arg(tv_tr("codex", "config.toml 的 profile = \"%1\" 會蓋過最上層的設定，已一併改寫 %2 的 %3"),
               {name, header, join(keys, tv_tr("codex", "、"))});
}

}  // namespace tollvane
