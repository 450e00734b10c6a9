#include "policies/env_policy.h"

#include <algorithm>

#include "store/store.h"
#include "util/i18n.h"
#include "util/strings.h"

namespace tollvane {

namespace {

const ordered_json* member(const ordered_json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

bool is_own(const ordered_json& value, const std::set<std::string>& own_values,
            const std::set<std::string>& own_fingerprints) {
    // Only strings were ever written; anything else is the user's.
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    for (const std::string& candidate : {text, rstrip_slashes(text)}) {
        if (candidate.empty()) continue;
        if (own_values.contains(candidate)) return true;
        if (own_fingerprints.contains(Store::key_fingerprint(candidate))) return true;
    }
    return false;
}

std::vector<std::string> all_env_keys() { return {ENV_KEYS.begin(), ENV_KEYS.end()}; }

}  // namespace

std::vector<std::string> apply_env_policy(TomlDoc& doc, const EnvPolicyInput& input) {
    const bool enabled = input.enabled;
    const std::string_view key = input.key;
    const bool force = input.force;
    const std::set<std::string>& own_values = input.own_values;
    const std::set<std::string>& own_fingerprints = input.own_fingerprints;
    const TomlPath parent = {ENV_TABLE.front()};
    // A header for a table that is already defined inline would make the whole file invalid.
    if (doc.defined_without_header(parent) || doc.defined_without_header(ENV_TABLE))
        return enabled ? all_env_keys() : std::vector<std::string>{};

    const ordered_json values = doc.values();
    const ordered_json* policy = member(values, ENV_TABLE[0]);
    const ordered_json* current = policy ? member(*policy, ENV_TABLE[1]) : nullptr;
    // Arrays of tables ([[...]]) have headers too, but there is no single table to edit.
    if ((policy && !policy->is_object()) || (current && !current->is_object()))
        return enabled ? all_env_keys() : std::vector<std::string>{};

    const std::string wanted_url = rstrip_slashes(input.base_url);
    const bool write = enabled && !key.empty() && !wanted_url.empty();

    const auto present = [&](std::string_view name) { return current ? member(*current, name) : nullptr; };
    const auto own = [&](const ordered_json* value) {
        return value && (force || is_own(*value, own_values, own_fingerprints));
    };
    const auto wanted = [&](std::string_view name) {
        return name == "OPENAI_BASE_URL" ? wanted_url : std::string(key);
    };
    // Someone else's value: neither own nor already what the switch would write.
    const auto foreign = [&](std::string_view name) {
        const ordered_json* value = present(name);
        return value && !own(value) && !(value->is_string() && value->get_ref<const std::string&>() == wanted(name));
    };
    // OpenAI's clients send OPENAI_API_KEY to OPENAI_BASE_URL: half of the pair written beside the
    // user's other half would send the user's own key to the relay, or the relay's key elsewhere.
    const bool pair_kept = write && (foreign(OPENAI_PAIR[0]) || foreign(OPENAI_PAIR[1]));

    std::vector<std::string> skipped;
    for (const std::string_view name_view : ENV_KEYS) {
        const std::string name(name_view);
        const ordered_json* value = present(name);
        if (write) {
            const bool paired = name == OPENAI_PAIR[0] || name == OPENAI_PAIR[1];
            if ((paired && pair_kept) || foreign(name))
                skipped.push_back(name);
            else
                doc.set_table_key(ENV_TABLE, name, wanted(name));
        } else if (value) {
            // A value the editor cannot find as a line of the table is still there: report it too.
            if (!own(value) || !doc.remove_table_key(ENV_TABLE, name)) skipped.push_back(name);
        }
    }
    return skipped;
}

std::set<std::string> owned_env_values(const Store& store, std::string_view current_api_key) {
    std::set<std::string> own;
    for (const Endpoint& record : store.endpoint_list()) {
        if (std::string stored = store.endpoint_key(record.id); !stored.empty()) own.insert(std::move(stored));
        if (std::string stripped = rstrip_slashes(record.base_url); !stripped.empty()) own.insert(std::move(stripped));
    }
    if (!current_api_key.empty()) own.insert(std::string(current_api_key));
    return own;
}

std::string env_written_line(const std::vector<std::string>& skipped) {
    std::vector<std::string> written;
    for (const std::string_view name : ENV_KEYS)
        if (std::find(skipped.begin(), skipped.end(), name) == skipped.end()) written.emplace_back(name);
    if (written.empty()) return {};
    return arg(tv_tr("policies", "已寫入環境變數 %1"), {join(written, tv_tr("policies", "、"))});
}

std::string env_skipped_line(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    return arg(tv_tr("policies", "沒有動環境變數 %1：那是你自己設定的值（或用了內嵌寫法），工具不覆蓋也不刪除"),
               {join(names, tv_tr("policies", "、"))});
}

void log_env_skipped(const std::vector<std::string>& names, const LogFn& log) {
    if (!names.empty()) log(env_skipped_line(names));
}

std::string env_toggled_log(bool enabled) {
    return enabled ? tv_tr("policies", "環境變數注入已開啟（下次切換到 Qervo 時生效）")
                   : tv_tr("policies", "環境變數注入已關閉（下次切換到 Qervo 時生效）");
}

}  // namespace tollvane
