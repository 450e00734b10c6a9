#pragma once

// Exposes an endpoint's key and base URL to the commands Codex runs, through config.toml's
// [shell_environment_policy.set], and takes them out again when Codex leaves the endpoint. Only values
// the tool recognises as its own are ever changed; the user's own variables are reported instead.

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codex/toml_doc.h"

namespace tollvane {

class Store;

// One line for the operation log.
using LogFn = std::function<void(const std::string&)>;

inline constexpr std::array<std::string_view, 3> ENV_KEYS = {"QERVO_API_KEY", "OPENAI_API_KEY", "OPENAI_BASE_URL"};
inline const TomlPath ENV_TABLE = {"shell_environment_policy", "set"};
// The two variables OpenAI's clients use together; they are written together or not at all.
inline constexpr std::array<std::string_view, 2> OPENAI_PAIR = {"OPENAI_API_KEY", "OPENAI_BASE_URL"};

// What one run of the exposure policy writes or takes out.
struct EnvPolicyInput {
    bool enabled = false;  // write the endpoint's values; off takes own values out
    std::string_view key{};
    std::string_view base_url{};
    std::set<std::string> own_values{};        // texts the tool knows as its own
    std::set<std::string> own_fingerprints{};  // fingerprints of values it wrote earlier
    bool force = false;                      // every present value counts as own
};

// Sets (enabled, with a key and a base URL) or removes the three variables in the document in memory.
// A present value is replaced or removed only when `force` is set or it is own: its text, or its text
// without trailing "/", is among `own_values`, or its key fingerprint is among `own_fingerprints`.
// Writing, OPENAI_PAIR is kept whole: when either holds someone else's value, neither is written and
// both are returned. Removing takes out each own value on its own.
// Returns the names left alone, in ENV_KEYS order. A table written inline or with dotted keys is left
// whole: all three names are returned when enabled, none when not.
std::vector<std::string> apply_env_policy(TomlDoc& doc, const EnvPolicyInput& input);

// The values the tool knows as its own before a switch: every endpoint's stored key, every endpoint's
// base_url without trailing "/", and the key now in auth.json (`current_api_key`). Empty ones are left out.
// Plain keys: keep the set only for the one switch.
std::set<std::string> owned_env_values(const Store& store, std::string_view current_api_key);

// "已寫入環境變數 " and the names of ENV_KEYS not in `skipped`, joined by "、"; empty when every name
// was skipped.
std::string env_written_line(const std::vector<std::string>& skipped);

// The line naming the variables left alone, when there are any.
std::string env_skipped_line(const std::vector<std::string>& names);
void log_env_skipped(const std::vector<std::string>& names, const LogFn& log);

// The log line after the user changed the exposure check box.
std::string env_toggled_log(bool enabled);

}  // namespace tollvane
