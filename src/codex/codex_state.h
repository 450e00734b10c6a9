#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codex/codex_profiles.h"
#include "codex/mode.h"
#include "endpoints/endpoints.h"
#include "util/i18n.h"
#include "util/json_util.h"

namespace tollvane {

inline constexpr std::array<std::pair<Mode, std::string_view>, 6> MODE_LABEL = {{
    {Mode::unknown, TV_NOOP("codex", "無法判斷")},
    {Mode::logged_out, TV_NOOP("codex", "尚未登入")},
    {Mode::chatgpt, TV_NOOP("codex", "ChatGPT 登入帳號")},
    {Mode::openai_api, TV_NOOP("codex", "API Key（原生 OpenAI）")},
    {Mode::endpoint, "API Key"},
    {Mode::other_api, TV_NOOP("codex", "API Key（未登記的節點）")},
}};

// The provider table the local router gets in config.toml, and the header that carries its token.
inline constexpr std::string_view ROUTER_PROVIDER = "tollvane";
inline constexpr std::string_view ROUTER_TOKEN_HEADER = "X-Tollvane-Token";

// The address Codex is given for the local router on `port`.
std::string router_base_url(int port);
// The port when `base_url` is that address (a trailing "/" allowed); nullopt for any other.
std::optional<int> router_port_in(std::string_view base_url);

// A lookup in the table, in the chosen language; a value outside it gives the entry of Mode::unknown.
std::string mode_label(Mode mode);

// The result of reading config.toml's bytes: the text without byte-order mark, whether there was one,
// and an error text for the user (empty when fine). A file that is not UTF-8 is always an error, never
// empty text: written back, such a file would lose everything but the tool's own lines.
struct ConfigFileRead {
    std::string text;
    bool bom = false;
    std::string error;
};

ConfigFileRead decode_config_bytes(std::string_view bytes);
ConfigFileRead read_config_file(const std::filesystem::path& path);

// The claims of a JWT's payload (no signature check); an empty object on any failure.
ordered_json decode_jwt_payload(std::string_view token);

// Where Codex keeps its login: "file" (auth.json, also when the key is absent), "keyring" (the system's
// credential store), or "auto" (the credential store where the system has one, else auth.json).
inline constexpr std::string_view CREDENTIALS_STORE_KEY = "cli_auth_credentials_store";

// True when Codex, with this setting, keeps its login outside auth.json and so never reads what a switch
// writes there: "keyring", or "auto" where the system has a credential store.
bool login_outside_auth_json(std::string_view store_setting, bool keyring_available);

using DetailLines = std::vector<std::pair<std::string, std::string>>;

// One snapshot of a Codex home: auth.json and config.toml as read, their read errors and the mode
// Codex is in. Creating one never throws for file contents. The file writers update auth,
// config_text, config_bom and config after they wrote; nothing re-classifies.
class CodexState {
public:
    // Reads both files at once. Without an endpoint list the built-in one is used.
    explicit CodexState(std::filesystem::path home, std::optional<EndpointList> endpoints = std::nullopt);

    std::filesystem::path home;
    EndpointList endpoints;
    std::filesystem::path auth_path;
    std::filesystem::path config_path;

    ordered_json auth = ordered_json::object();
    std::string auth_error;
    std::string config_text;
    bool config_bom = false;
    ordered_json config = ordered_json::object();
    std::string config_error;

    Mode mode = Mode::unknown;
    std::optional<Endpoint> endpoint;
    std::string email;
    std::string plan;
    std::string account_id;
    std::optional<std::chrono::sys_seconds> token_expires;
    std::string api_key;
    std::string provider_name;
    std::string base_url;
    // Codex sends its requests to the local router (ROUTER_PROVIDER at router_base_url(routed_port)):
    // the mode is Mode::endpoint whatever auth.json holds, and `endpoint` is left for the store to name.
    bool routed = false;
    int routed_port = 0;
    std::string wire_api;
    std::string model;
    std::string effort;
    // cli_auth_credentials_store as written (empty when absent), and whether this system has a credential
    // store for "auto" (the platform's answer, decided when the snapshot is made).
    std::string credentials_store;
    bool keyring_available = false;
    // The root `profile` (empty when absent), whether its table [profiles.<name>] exists, and the profile
    // files beside config.toml that set the model or provider. provider_name, model and effort above
    // are what an older Codex uses: the profile table's values where it sets them.
    std::string profile;
    bool profile_table = false;
    std::vector<ProfileFile> profile_files;

    // Codex keeps its login outside auth.json (login_outside_auth_json of the two values above).
    bool login_in_keyring() const;

    // Reads auth.json, then config.toml, then classifies.
    void load();

    // (label, value) rows describing the mode for the Switch page. `now` decides the hours left of a
    // ChatGPT token.
    DetailLines detail_lines(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;

    void read_auth();
    void read_config();
    void load_profile_files();
    void classify();
};

}  // namespace tollvane
