#include "endpoints/endpoints.h"

#include <algorithm>
#include <set>

#include "secrets/secrets.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace {

bool is_provider_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The form in which addresses are compared.
std::string url_key(std::string_view url) { return to_lower_ascii(rstrip_slashes(url)); }

Endpoint make_fill(std::string_view name, std::string_view base_url, std::string_view model,
                   std::string_view usage_path) {
    Endpoint fill;
    fill.name = name;
    fill.base_url = base_url;
    fill.wire_api = WIRE_APIS[0];
    fill.requires_openai_auth = true;
    fill.model = model;
    fill.effort = NODE_DEFAULT_EFFORT;
    fill.usage_path = usage_path;
    return fill;
}

std::vector<NodeTemplate> build_templates() {
    const Endpoint qervo = DEFAULT_ENDPOINTS().front();
    Endpoint qervo_fill = make_fill(qervo.name, qervo.base_url, qervo.model, qervo.usage_path);
    qervo_fill.wire_api = qervo.wire_api;
    qervo_fill.requires_openai_auth = qervo.requires_openai_auth;
    qervo_fill.effort = qervo.effort;

    const std::string brisolt_note = arg(tv_tr("endpoints",
                                               "Qervo的 BrisoltAPI，可以查剩餘額度。\nKey 用推薦碼領取（格式 %1…）。\n"
                                               "不支援畫圖；模型不能用時，按「更新清單」看有哪些。"),
                                         {NODE_KEY_PREFIXES[0]});
    return {
        {"qervo", "Qervo API", tv_tr("endpoints", "Qervo的中轉站，用學校發的 Key，可以查剩餘額度。"),
         std::string(QERVO_KEY_PAGE), qervo_fill},
        {"brisolt", "BrisoltAPI", brisolt_note, std::string(BRISOLT_KEY_PAGE),
         make_fill(tv_tr("endpoints", "BrisoltAPI 節點"), BRISOLT_BASE_URL, NODE_DEFAULT_MODEL, "/me/usage")},
        {"openai", "OpenAI", tv_tr("endpoints", "OpenAI 官方，用你自己的 OpenAI API Key（例如另一把實驗室的 Key）。"),
         std::string(OPENAI_KEYS_PAGE), make_fill("OpenAI", OPENAI_OFFICIAL_URL, OPENAI_DEFAULT_MODEL, "")},
        {"blank", tv_tr("endpoints", "其他"), tv_tr("endpoints", "其他 OpenAI 相容的中轉站，名稱和網址自己填。"), "",
         make_fill("", "https://", NODE_DEFAULT_MODEL, "")},
    };
}

}  // namespace

std::string endpoint_text(const ordered_json& record, std::string_view key) {
    const ordered_json* value = json_member(record, key);
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return value->dump();
    return {};
}

std::string endpoint_id(const ordered_json& record) { return endpoint_text(record, "id"); }

bool endpoint_has_id(const ordered_json& record, std::string_view id) {
    return !id.empty() && endpoint_id(record) == id;
}

bool endpoint_flag(const ordered_json& record, std::string_view key, bool fallback) {
    const ordered_json* value = json_member(record, key);
    return value && !value->is_null() ? json_truthy(*value) : fallback;
}

Endpoint Endpoint::from_json(const ordered_json& record) {
    Endpoint e;
    e.id = endpoint_id(record);
    e.name = endpoint_text(record, "name");
    e.provider = endpoint_text(record, "provider");
    e.base_url = endpoint_text(record, "base_url");
    e.wire_api = endpoint_text(record, "wire_api");
    e.model = endpoint_text(record, "model");
    e.effort = endpoint_text(record, "effort");
    e.usage_path = endpoint_text(record, "usage_path");
    e.requires_openai_auth = endpoint_flag(record, "requires_openai_auth", true);
    e.adopted = endpoint_flag(record, "adopted", false);
    // An empty object, not null, stands in for anything that is not an object. to_json recognises
    // a made record by its null source, so a record that was read takes the comparing path even
    // when it had no members.
    e.source = record.is_object() ? record : ordered_json::object();
    return e;
}

// Without a source object the record is built member by member; with one, the source is copied and
// the members that no longer read back as the typed value are overwritten.
ordered_json Endpoint::to_json() const {
    // The order a made record is written in, and missing members are added in.
    const std::pair<const char*, const std::string*> texts[] = {
        {"id", &id},
        {"name", &name},
        {"base_url", &base_url},
        {"wire_api", &wire_api},
    };
    const std::pair<const char*, const std::string*> later_texts[] = {
        {"model", &model},
        {"effort", &effort},
        {"usage_path", &usage_path},
        {"provider", &provider},
    };
    if (!source.is_object()) {
        ordered_json out = ordered_json::object();
        if (adopted) {
            // Adoption has always written the provider it took over right after the name.
            out["id"] = id;
            out["name"] = name;
            out["provider"] = provider;
            out["adopted"] = true;
        }
        // Assigning to a key that is already there keeps its place, so an adopted record comes out
        // as id, name, provider, adopted, base_url and so on.
        for (const auto& [key, value] : texts) out[key] = *value;
        out["requires_openai_auth"] = requires_openai_auth;
        for (const auto& [key, value] : later_texts) out[key] = *value;
        return out;
    }
    ordered_json out = source;
    // Compares with what the source reads as, not with its raw JSON. A source "id" of 7 stays a
    // number while id is "7"; once id is "8", the text "8" replaces it.
    auto put_text = [&](const char* key, const std::string& value) {
        if (endpoint_text(source, key) != value) out[key] = value;
    };
    // The fallbacks passed here must equal those in from_json, or a record without the flag would
    // gain a member although nobody edited it.
    auto put_flag = [&](const char* key, bool value, bool fallback) {
        if (endpoint_flag(source, key, fallback) != value) out[key] = value;
    };
    for (const auto& [key, value] : texts) put_text(key, *value);
    put_flag("requires_openai_auth", requires_openai_auth, true);
    for (const auto& [key, value] : later_texts) put_text(key, *value);
    put_flag("adopted", adopted, false);
    return out;
}

std::string text_or(std::string_view value, std::string_view fallback) {
    return std::string(value.empty() ? fallback : value);
}

EndpointList DEFAULT_ENDPOINTS() {
    ordered_json record = ordered_json::object();
    record["id"] = DEFAULT_ENDPOINT_ID;
    record["name"] = tv_tr("endpoints", "Qervo API 節點");
    record["provider"] = DEFAULT_PROVIDER;
    record["base_url"] = QERVO_BASE_URL;
    record["wire_api"] = WIRE_APIS[0];
    record["requires_openai_auth"] = true;
    record["model"] = NODE_DEFAULT_MODEL;
    record["effort"] = NODE_DEFAULT_EFFORT;
    record["usage_path"] = "/me/usage";
    return {Endpoint::from_json(record)};
}

const std::vector<NodeTemplate>& NODE_TEMPLATES() {
    // One set per language: the notes and the names they fill in are read in the chosen one.
    if (language() == Language::english) {
        static const std::vector<NodeTemplate> english = build_templates();
        return english;
    }
    static const std::vector<NodeTemplate> chinese = build_templates();
    return chinese;
}

bool is_wire_api(std::string_view value) {
    return std::find(WIRE_APIS.begin(), WIRE_APIS.end(), value) != WIRE_APIS.end();
}

bool is_reserved_provider(std::string_view provider) {
    const std::string lower = to_lower_ascii(provider);
    return std::find(RESERVED_PROVIDERS.begin(), RESERVED_PROVIDERS.end(), lower) != RESERVED_PROVIDERS.end();
}

bool is_web_address(std::string_view url) {
    size_t scheme = 0;
    if (url.starts_with("http://"))
        scheme = 7;
    else if (url.starts_with("https://"))
        scheme = 8;
    else
        return false;
    const std::u32string rest = utf8_to_u32(url.substr(scheme));
    return !rest.empty() && rest.front() != U'/' && !is_unicode_space(rest.front());
}

// Splits by hand from left to right: scheme, authority up to the first "/", "?" or "#", then host
// and port. An authority of "Host:8443" gives host "host" and port 8443; plain "Host" keeps the
// port set from the scheme.
std::optional<WebOrigin> web_origin(std::string_view url) {
    const size_t mark = url.find("://");
    if (mark == std::string_view::npos) return std::nullopt;
    WebOrigin origin;
    origin.scheme = to_lower_ascii(url.substr(0, mark));
    if (origin.scheme == "http") {
        origin.port = 80;
    } else if (origin.scheme == "https") {
        origin.port = 443;
    } else {
        return std::nullopt;
    }
    std::string_view authority = url.substr(mark + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // A reader may split these differently from us, and the request would reach another server.
    if (authority.find_first_of("@%\\") != std::string_view::npos) return std::nullopt;
    std::string_view port;
    // Brackets are handled first because an IPv6 host contains colons of its own; in "[::1]:8080"
    // the port begins after the "]".
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        origin.host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
        if (!rest.empty()) port = rest.substr(1);
    } else {
        const size_t colon = authority.find(':');
        origin.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (origin.host.empty() || origin.host == "[]") return std::nullopt;
    origin.host = to_lower_ascii(origin.host);
    if (!port.empty()) {
        // The length and digit checks come before std::stoi, so the number is at most 99999 and
        // can neither overflow nor throw; 65536 then fails the range check. An empty port, as in
        // "host:", keeps the default.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        origin.port = std::stoi(std::string(port));
        if (origin.port < 1 || origin.port > 65535) return std::nullopt;
    }
    return origin;
}

std::string origin_text(const WebOrigin& origin) {
    const bool default_port = origin.port == (origin.scheme == "https" ? 443 : 80);
    return origin.scheme + "://" + origin.host + (default_port ? "" : ":" + std::to_string(origin.port));
}

std::string new_endpoint_id(const EndpointList& endpoints) {
    std::set<std::string> ids;
    for (const Endpoint& record : endpoints) ids.insert(record.id);
    for (size_t n = 1;; ++n) {
        std::string id = "node" + std::to_string(n);
        if (!ids.count(id)) return id;
    }
}

// `others` must not contain the record itself, or its own provider would count as taken. Tries the
// current provider, then the id reduced to allowed characters, then that with a number from 2 up.
// The id "openai" is reserved and becomes "openai-custom", or "openai-custom2" when that is in
// use.
std::string derive_provider(const Endpoint& record, const EndpointList& others) {
    std::set<std::string> used;
    for (const Endpoint& other : others) used.insert(to_lower_ascii(other.provider));
    for (std::string_view reserved : RESERVED_PROVIDERS) used.insert(std::string(reserved));
    auto is_free = [&](const std::string& candidate) { return !used.count(to_lower_ascii(candidate)); };

    const std::string current = trim(record.provider);
    if (!current.empty() && std::all_of(current.begin(), current.end(), is_provider_char) && is_free(current))
        return current;

    std::string base;
    for (char c : record.id)
        if (is_provider_char(c)) base += c;
    if (base.empty()) base = "node";
    if (is_reserved_provider(base)) base += "-custom";
    if (is_free(base)) return base;
    for (size_t n = 2;; ++n) {
        std::string candidate = base + std::to_string(n);
        if (is_free(candidate)) return candidate;
    }
}

ProviderTable endpoint_provider_table(const Endpoint& record) {
    const std::string name = record.title();
    const std::string& wire = record.wire_api;
    // The name is DEFAULT_PROVIDER when both name and id are empty. An unknown wire_api gives way
    // to the first entry of WIRE_APIS, so such a value does not reach the table.
    return {
        {"name", name.empty() ? std::string(DEFAULT_PROVIDER) : name},
        {"base_url", rstrip_slashes(record.base_url)},
        {"requires_openai_auth", record.requires_openai_auth},
        {"wire_api", is_wire_api(wire) ? wire : std::string(WIRE_APIS[0])},
    };
}

std::string endpoint_url(const Endpoint& record, std::string_view path) {
    size_t start = 0;
    while (start < path.size() && path[start] == '/') ++start;
    return rstrip_slashes(record.base_url) + "/" + std::string(path.substr(start));
}

std::optional<Endpoint> match_endpoint(const EndpointList& endpoints, std::string_view base_url) {
    // "/" alone would otherwise match a record without an address.
    const std::string wanted = url_key(base_url);
    if (wanted.empty()) return std::nullopt;
    for (const Endpoint& record : endpoints)
        if (url_key(record.base_url) == wanted) return record;
    return std::nullopt;
}

std::string validate_endpoint(const Endpoint& record, const EndpointList& others) {
    const std::string name = trim(record.name);
    if (name.empty()) return tv_tr("endpoints", "名稱不能空白。");
    const std::string url = trim(record.base_url);
    if (url.empty()) return tv_tr("endpoints", "呼叫網址不能空白。");
    if (!is_web_address(url)) return tv_tr("endpoints", "呼叫網址要以 http:// 或 https:// 開頭。");
    const std::string key = url_key(url);
    for (const Endpoint& other : others) {
        if (trim(other.name) == name) return arg(tv_tr("endpoints", "已經有一個節點叫「%1」了，換個名字。"), {name});
        if (url_key(other.base_url) == key)
            return arg(tv_tr("endpoints", "這個網址已經被節點「%1」用了。"), {other.name});
    }
    if (!is_wire_api(record.wire_api))
        return tv_tr("endpoints", "API 格式只能是 responses（新版 Codex 已經不支援 chat）。");
    return {};
}

const NodeTemplate& node_template(std::string_view key) {
    const auto& templates = NODE_TEMPLATES();
    for (const auto& t : templates)
        if (t.key == key) return t;
    return templates.back();
}

std::optional<Endpoint> template_taken(const NodeTemplate& tmpl, const EndpointList& endpoints) {
    const std::string url = rstrip_slashes(tmpl.fill.base_url);
    // Stops the blank preset here; its bare scheme could otherwise match a record saved with the
    // same unfinished address.
    if (!is_web_address(url)) return std::nullopt;
    return match_endpoint(endpoints, url);
}

std::string default_template(const EndpointList& endpoints) {
    return template_taken(node_template("qervo"), endpoints) ? "blank" : "qervo";
}

}  // namespace tollvane
