#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "endpoints/web_addresses.h"
#include "util/json_util.h"

namespace tollvane {

// An endpoint record is a JSON object kept as it is in profiles.json: members id, name, provider,
// base_url, wire_api, requires_openai_auth, model, effort, usage_path, and adopted on records taken
// over from a provider table the user wrote. Every member is optional when read. The record's key is
// not part of it; the store keeps the key under the record's id.
using EndpointList = std::vector<ordered_json>;

// One value of a config.toml provider table, the same alternatives TomlDoc writes.
using ProviderValue = std::variant<bool, std::int64_t, double, std::string>;
using ProviderTable = std::vector<std::pair<std::string, ProviderValue>>;

inline constexpr std::string_view NODE_DEFAULT_MODEL = "gpt-5.6-luna";
inline constexpr std::string_view NODE_DEFAULT_EFFORT = "high";
inline constexpr std::string_view OPENAI_DEFAULT_MODEL = "gpt-5.6-luna";

inline constexpr std::array<std::string_view, 1> WIRE_APIS = {"responses"};

// Provider ids Codex defines itself; the tool never writes a table under one of them.
inline constexpr std::array<std::string_view, 5> RESERVED_PROVIDERS = {"amazon-bedrock", "oss", "ollama", "openai",
                                                                       "lmstudio"};

// The default endpoint's provider id, the one the operator's setup instructions use, so that a Codex
// configured by hand matches the tool's endpoint.
inline constexpr std::string_view DEFAULT_PROVIDER = "custom";

inline constexpr std::string_view DEFAULT_ENDPOINT_ID = "qervo";

// The built-in endpoint list (fresh copies): the Qervo relay.
EndpointList DEFAULT_ENDPOINTS();

// A preset offered when the user adds an endpoint. `fill` holds the editor's values: name, base_url,
// wire_api, requires_openai_auth, model, effort, usage_path.
struct NodeTemplate {
    std::string key;
    std::string label;
    std::string note;
    std::string key_page;  // empty when there is none
    ordered_json fill;
};

// The four presets in button order: "qervo", "brisolt", "openai", "blank".
const std::vector<NodeTemplate>& NODE_TEMPLATES();

bool is_wire_api(std::string_view value);

// Every layer reads a record's members through these, so that the list, the editor, the switch and the
// store's lookup agree about a record edited by hand. A text member is a string as it is, or a number
// as its JSON text ("id": 7 is the id "7"); any other value (true, null, a list, an object) counts as
// not set and reads as empty text.
std::string endpoint_text(const ordered_json& record, std::string_view key);
std::string endpoint_id(const ordered_json& record);
// Whether the record's id is `id`; never for an empty id, which no record can be told apart by.
bool endpoint_has_id(const ordered_json& record, std::string_view id);
// A yes/no member: whether its value counts as set (see json_truthy), `fallback` when missing or null.
bool endpoint_flag(const ordered_json& record, std::string_view key, bool fallback);

// An endpoint's display name: its name, or its id when the name is empty.
std::string endpoint_title(const ordered_json& record);

// A text member of the record, or `fallback` when that is empty.
std::string record_text(const ordered_json& record, std::string_view key, std::string_view fallback = {});

// Compared without letter case, as Codex does.
bool is_reserved_provider(std::string_view provider);

// "http://" or "https://" (lower case) followed by a character that is neither blank nor "/".
bool is_web_address(std::string_view url);

// Scheme, host and port of an http(s) address: what decides which server a request reaches.
struct WebOrigin {
    std::string scheme;  // "http" or "https"
    std::string host;    // ASCII letters in lower case; an IPv6 address keeps its brackets
    int port = 0;        // the scheme's default when none is written
    bool operator==(const WebOrigin&) const = default;
};

// nullopt when the address is not http(s) or its server cannot be told for certain: no host, a bad
// port, user info ("name@host"), a percent sign or a backslash before the path. Two addresses whose
// origins compare equal reach the same server.
std::optional<WebOrigin> web_origin(std::string_view url);

// "https://host", with ":port" only when it is not the scheme's default.
std::string origin_text(const WebOrigin& origin);

// "node{n}" with the smallest n from 1 not used as an id; freed ids are reused.
std::string new_endpoint_id(const EndpointList& endpoints);

// The provider id to write the endpoint under: its own when usable and free, else one made from its id.
std::string derive_provider(const ordered_json& record, const EndpointList& others);

// The content of [model_providers.{provider}]: name, base_url, requires_openai_auth, wire_api.
ProviderTable endpoint_provider_table(const ordered_json& record);

// base_url without trailing "/", one "/", and the path without leading "/".
std::string endpoint_url(const ordered_json& record, std::string_view path);

// The first record whose base_url equals `base_url`, letter case and trailing "/" ignored; a copy.
std::optional<ordered_json> match_endpoint(const EndpointList& endpoints, std::string_view base_url);

// The first problem as a message for the user, or empty text when the record can be saved.
std::string validate_endpoint(const ordered_json& record, const EndpointList& others);

// The preset with this key; callers pass only the four keys (anything else gives the blank preset).
const NodeTemplate& node_template(std::string_view key);

// The endpoint that already uses the preset's address; never one for a preset without a real address.
std::optional<ordered_json> template_taken(const NodeTemplate& tmpl, const EndpointList& endpoints);

// The preset to preselect: "qervo" while no endpoint uses its address, else "blank".
std::string default_template(const EndpointList& endpoints);

}  // namespace tollvane
