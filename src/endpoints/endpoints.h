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

// An endpoint record is a JSON object in profiles.json: members id, name, provider, base_url,
// wire_api, requires_openai_auth, model, effort, usage_path, and adopted on records taken over from a
// provider table the user wrote. Every member is optional when read. The record's key is not part of
// it; the store keeps the key under the record's id.
//
// Above the store a record travels as an Endpoint. Users edit profiles.json by hand, so a record read
// and written back without an edit must come out as it went in: `source` keeps the object as read, and
// to_json changes only the members whose typed value now differs from what reading `source` gives.
// Unknown members, member order, a numeric id and a null model survive that way.
struct Endpoint {
    std::string id;
    std::string name;
    std::string provider;
    std::string base_url;
    std::string wire_api;
    std::string model;
    std::string effort;
    std::string usage_path;
    bool requires_openai_auth = true;
    bool adopted = false;
    // The record as read; null for one the tool makes, which is written with every member.
    ordered_json source;

    // Reads the members by the rules below (endpoint_text, endpoint_flag). `record` is an object; the
    // store reports and keeps entries that are not.
    static Endpoint from_json(const ordered_json& record);
    // Changed members are written as strings and booleans; `adopted` is written for a made record only
    // when set.
    ordered_json to_json() const;

    // Whether the record's id is `id`; never for an empty id, which no record can be told apart by.
    bool has_id(std::string_view wanted) const { return !wanted.empty() && id == wanted; }
    // The display name: the name, or the id when the name is empty.
    std::string title() const { return name.empty() ? id : name; }
};

using EndpointList = std::vector<Endpoint>;

// `value`, or `fallback` when it is empty: how a record's model and effort meet their defaults.
std::string text_or(std::string_view value, std::string_view fallback);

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
    Endpoint fill;         // without an id
};

// The four presets in button order: "qervo", "brisolt", "openai", "blank".
const std::vector<NodeTemplate>& NODE_TEMPLATES();

bool is_wire_api(std::string_view value);

// The reading rules of a stored record, used by Endpoint::from_json and the store, so that the list,
// the editor, the switch and the store's lookup agree about a record edited by hand. A text member is a
// string as it is, or a number as its JSON text ("id": 7 is the id "7"); any other value (true, null, a
// list, an object) counts as not set and reads as empty text.
std::string endpoint_text(const ordered_json& record, std::string_view key);
std::string endpoint_id(const ordered_json& record);
// Whether the record's id is `id`; never for an empty id, which no record can be told apart by.
bool endpoint_has_id(const ordered_json& record, std::string_view id);
// A yes/no member: whether its value counts as set (see json_truthy), `fallback` when missing or null.
bool endpoint_flag(const ordered_json& record, std::string_view key, bool fallback);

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
std::string derive_provider(const Endpoint& record, const EndpointList& others);

// The content of [model_providers.{provider}]: name, base_url, requires_openai_auth, wire_api.
ProviderTable endpoint_provider_table(const Endpoint& record);

// base_url without trailing "/", one "/", and the path without leading "/".
std::string endpoint_url(const Endpoint& record, std::string_view path);

// The first record whose base_url equals `base_url`, letter case and trailing "/" ignored; a copy.
std::optional<Endpoint> match_endpoint(const EndpointList& endpoints, std::string_view base_url);

// The first problem as a message for the user, or empty text when the record can be saved.
std::string validate_endpoint(const Endpoint& record, const EndpointList& others);

// The preset with this key; callers pass only the four keys (anything else gives the blank preset).
const NodeTemplate& node_template(std::string_view key);

// The endpoint that already uses the preset's address; never one for a preset without a real address.
std::optional<Endpoint> template_taken(const NodeTemplate& tmpl, const EndpointList& endpoints);

// The preset to preselect: "qervo" while no endpoint uses its address, else "blank".
std::string default_template(const EndpointList& endpoints);

}  // namespace tollvane
