/*
 * Decides whether an arriving request is refused or forwarded, builds what is forwarded, and
 * judges what comes back. decide() first checks the request against the table, then forward_to()
 * checks one endpoint and makes the URL, headers and body for it; the halves can be called apart,
 * so one request can be tried on several endpoints. On the way back, the status and a stream's
 * first event show whether a try failed, and StreamEnd looks for the event that closes the stream.
 * StreamEnd and FirstEvent keep state between calls, since their bytes may be split anywhere.
 */
#include "router/route_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "endpoints/endpoints.h"
#include "secrets/secrets.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/json_util.h"
#include "util/strings.h"

namespace tollvane::router {
namespace {

// Headers that belong to one connection, not to the request (RFC 9110 7.6.1), and the framing.
constexpr std::array<std::string_view, 10> HOP_BY_HOP = {"connection",  "keep-alive",        "proxy-connection",
                                                         "te",          "trailer",           "transfer-encoding",
                                                         "upgrade",     "proxy-authenticate", "content-length",
                                                         "expect"};

// Both lists are in lower case, so the name must be too.
bool is_hop_by_hop(std::string_view lower_name, const std::vector<std::string>& named_by_connection) {
    return std::find(HOP_BY_HOP.begin(), HOP_BY_HOP.end(), lower_name) != HOP_BY_HOP.end() ||
           std::find(named_by_connection.begin(), named_by_connection.end(), lower_name) != named_by_connection.end();
}

// Header names the Connection header lists: they end at this hop too.
std::vector<std::string> connection_names(const Headers& headers) {
    std::vector<std::string> names;
    // The header may occur more than once, each time with a comma-separated list. "Connection:
    // keep-alive, X-Foo" gives "keep-alive" and "x-foo", so X-Foo is not passed on either.
    for (const auto& [name, value] : headers) {
        if (to_lower_ascii(name) != "connection") continue;
        for (const std::string& part : split(value, ',')) {
            if (std::string token = to_lower_ascii(trim(part)); !token.empty()) names.push_back(std::move(token));
        }
    }
    return names;
}

bool has_header(const Headers& headers, std::string_view lower_name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return to_lower_ascii(header.first) == lower_name; });
}

// One part of an IPv4 address in inet_aton's forms: decimal, octal with a leading 0, hex with 0x.
std::optional<std::uint64_t> ipv4_part(std::string_view text) {
    // Hex digits are expected in lower case; is_loopback_host() lowers the host before it comes
    // here.
    if (text.empty()) return std::nullopt;
    unsigned base = 10;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        // "0177" is read as octal: 1*64 + 7*8 + 7 = 127.
        base = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    // A bare "0x" is no number. A single "0" does not come this way: it keeps its digit and is
    // read as decimal.
    if (text.empty()) return base == 16 ? std::nullopt : std::optional<std::uint64_t>(0);
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        // Refuses an 8 or 9 in an octal part, such as "08".
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        // Tested after every digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0xffffffffULL) return std::nullopt;
    }
    return value;
}

// The 32-bit address of an IPv4 host in any form a resolver accepts ("127.1", "2130706433", "0x7f.0.0.1").
std::optional<std::uint32_t> ipv4_value(std::string_view host) {
    const std::vector<std::string> parts = split(host, '.');
    if (parts.empty() || parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> values;
    for (const std::string& part : parts) {
        const auto value = ipv4_part(part);
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
    std::uint64_t address = 0;
    // All parts but the last are one byte each, from the top down. In "127.1" the 127 goes to bits
    // 24 to 31, and the 1 fills the remaining 24 bits, which makes 127.0.0.1.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        if (values[i] > 255) return std::nullopt;
        address |= values[i] << (24 - 8 * i);
    }
    const std::size_t rest_bits = 32 - 8 * (values.size() - 1);
    if (rest_bits < 64 && values.back() >= (std::uint64_t{1} << rest_bits)) return std::nullopt;
    return static_cast<std::uint32_t>(address | values.back());
}

// The whole 127 block is loopback. Address 0 counts as well, since many systems take a connection
// to it as one to the machine itself.
bool ipv4_loopback(std::uint32_t address) { return (address >> 24) == 127 || address == 0; }

// The eight groups of an IPv6 address, with "::" and a trailing IPv4 part expanded.
std::optional<std::array<std::uint16_t, 8>> ipv6_groups(std::string_view text) {
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> tail;
    bool gap = false;
    const auto parse_side = [](std::string_view side, std::vector<std::uint16_t>& out) {
        // One side of "::" may be empty, as the left one is in "::1".
        if (side.empty()) return true;
        const std::vector<std::string> parts = split(side, ':');
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            if (i + 1 == parts.size() && part.find('.') != std::string::npos) {
                const auto v4 = ipv4_value(part);
                // An IPv4 tail needs all four parts here; the short forms that ipv4_value() takes
                // are refused by the count of dots.
                if (!v4 || std::count(part.begin(), part.end(), '.') != 3) return false;
                out.push_back(static_cast<std::uint16_t>(*v4 >> 16));
                out.push_back(static_cast<std::uint16_t>(*v4 & 0xffff));
                continue;
            }
            if (part.empty() || part.size() > 4) return false;
            unsigned value = 0;
            for (const char c : part) {
                // Setting this bit turns an upper-case letter into its lower-case one.
                const char l = static_cast<char>(c | 0x20);
                if (c >= '0' && c <= '9') {
                    value = value * 16 + static_cast<unsigned>(c - '0');
                } else if (l >= 'a' && l <= 'f') {
                    value = value * 16 + static_cast<unsigned>(l - 'a' + 10);
                } else {
                    return false;
                }
            }
            out.push_back(static_cast<std::uint16_t>(value));
        }
        return true;
    };
    if (const std::size_t at = text.find("::"); at != std::string_view::npos) {
        gap = true;
        if (!parse_side(text.substr(0, at), head) || !parse_side(text.substr(at + 2), tail)) return std::nullopt;
    } else if (!parse_side(text, head)) {
        return std::nullopt;
    }
    const std::size_t count = head.size() + tail.size();
    // Without "::" there must be exactly eight groups; with it at most seven, since the gap stands
    // for at least one.
    if (count > 8 || (!gap && count != 8) || (gap && count == 8)) return std::nullopt;
    std::array<std::uint16_t, 8> groups{};
    std::copy(head.begin(), head.end(), groups.begin());
    std::copy(tail.begin(), tail.end(), groups.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return groups;
}

// Control characters become blanks, so text from outside cannot start a line of its own in the
// log. `limit` counts bytes.
std::string visible(std::string_view text, std::size_t limit) {
    std::string out;
    for (const char c : text.substr(0, limit)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    if (text.size() > limit) out += "…";
    return out;
}

}  // namespace

bool token_matches(std::string_view given, std::string_view expected) {
    // With no token set nothing matches; otherwise an empty header would equal an empty token.
    if (expected.empty()) return false;
    // Every byte of the expected token is looked at whatever was sent, so the time tells nothing about
    // how much of it matched.
    unsigned difference = given.size() == expected.size() ? 0U : 1U;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A short token is filled up with zeros instead of being read past its end; the difference
        // in length was already noted above.
        const auto sent = i < given.size() ? static_cast<unsigned char>(given[i]) : 0U;
        difference |= sent ^ static_cast<unsigned char>(expected[i]);
    }
    return difference == 0;
}

bool is_loopback_host(std::string_view host) {
    std::string name = to_lower_ascii(host);
    // An IPv6 host may come in its URL form, "[::1]".
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    while (!name.empty() && name.back() == '.') name.pop_back();
    if (name == "localhost" || name.ends_with(".localhost")) return true;
    if (name.find(':') != std::string::npos) {
        // A zone such as "%eth0" names an interface and is not part of the address.
        if (const std::size_t zone = name.find('%'); zone != std::string::npos) name.erase(zone);
        const auto groups = ipv6_groups(name);
        if (!groups) return false;
        // Five leading zero groups are common to "::", "::1" and the IPv4-mapped addresses, which
        // the sixth group tells apart.
        const bool leading_zero = std::all_of(groups->begin(), groups->begin() + 5, [](auto g) { return g == 0; });
        if (leading_zero && (*groups)[5] == 0 && (*groups)[6] == 0 && ((*groups)[7] == 1 || (*groups)[7] == 0))
            return true;  // ::1 and ::
        if (leading_zero && (*groups)[5] == 0xffff)
            return ipv4_loopback((static_cast<std::uint32_t>((*groups)[6]) << 16) | (*groups)[7]);
        return false;
    }
    // No name is looked up: a host that is neither a localhost name nor a numeric address gives
    // false.
    const auto v4 = ipv4_value(name);
    return v4 && ipv4_loopback(*v4);
}

// Host and port must both match, so another service on this machine remains a possible endpoint. A
// URL without a usable origin gives false, which is why endpoint_refusal() tests for that first.
bool is_self_target(std::string_view url, int own_port) {
    const std::optional<WebOrigin> origin = web_origin(url);
    return origin && origin->port == own_port && is_loopback_host(origin->host);
}

std::optional<std::string> target_url(std::string_view base_url, std::string_view target) {
    if (!target.starts_with(PATH_PREFIX)) return std::nullopt;
    std::string_view rest = target.substr(PATH_PREFIX.size());
    // What follows the prefix must start a new segment or a query; the prefix followed by "beta"
    // is a different path.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return std::nullopt;
    std::string base(base_url);
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The prefix is replaced by the base, not added to it. A base that ends in "/v1/" and a rest
    // of "/responses" give "/v1/responses" with a single slash between them.
    return base + std::string(rest);
}

// No value means that the body is to be sent as it arrived, not that something failed. An empty
// `model` or `effort` leaves that member alone.
std::optional<std::string> rewrite_body(std::string_view body, std::string_view model, std::string_view effort) {
    // A look at the first character spares parsing a body that cannot be an object.
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || body[first] != '{') return std::nullopt;
    ordered_json doc;
    try {
        doc = parse_json(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!doc.is_object()) return std::nullopt;
    bool changed = false;
    const auto same = [](const ordered_json& value, std::string_view text) {
        return value.is_string() && value.get_ref<const std::string&>() == text;
    };
    // A model is replaced but not added: a request without one stays without.
    if (const auto it = doc.find("model"); it != doc.end() && !model.empty() && !same(*it, model)) {
        *it = std::string(model);
        changed = true;
    }
    if (const auto it = doc.find("reasoning"); it != doc.end() && it->is_object() && !effort.empty()) {
        // Effort is set only inside a "reasoning" object the client sent, and is added there when
        // missing.
        if (const auto old = it->find("effort"); old == it->end() || !same(*old, effort)) {
            (*it)["effort"] = std::string(effort);
            changed = true;
        }
    }
    // With nothing to change the client's own bytes are kept, rather than the same document
    // written out with other spacing.
    if (!changed) return std::nullopt;
    // The replace handler puts a substitute character where a string is not valid UTF-8; the
    // default would throw.
    return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

Headers forward_headers(const Headers& arrived, std::string_view key) {
    const std::vector<std::string> named = connection_names(arrived);
    Headers out;
    for (const auto& [name, value] : arrived) {
        const std::string lower = to_lower_ascii(name);
        // The client's own credentials, the router's token and the hop mark end here.
        // Content-Length goes with the hop-by-hop names, because the body's size may change.
        if (is_hop_by_hop(lower, named) || lower == "host" || lower == TOKEN_HEADER || lower == "authorization" ||
            lower == "proxy-authorization" || lower == HOP_HEADER)
            continue;
        out.emplace_back(name, value);
    }
    // With this header unset Qt asks for compression itself and unpacks the reply, so the client
    // would not get the bytes the relay sent. A client's own choice is kept.
    if (!has_header(out, "accept-encoding")) out.emplace_back("Accept-Encoding", "identity");
    // The arriving Authorization was dropped above, so this is the only one.
    out.emplace_back("Authorization", "Bearer " + std::string(key));
    // Marks the request as having passed a router. check_request() refuses a request that arrives
    // with HOP_HEADER, which also covers loops that a look at the endpoint's host does not show.
    out.emplace_back("X-Tollvane-Hop", "1");
    return out;
}

// Content-Length is dropped here too, so whoever sends the reply on has to frame the body itself.
Headers reply_headers(const Headers& relay) {
    const std::vector<std::string> named = connection_names(relay);
    Headers out;
    for (const auto& [name, value] : relay)
        if (!is_hop_by_hop(to_lower_ascii(name), named)) out.emplace_back(name, value);
    return out;
}

std::string header_value(const Headers& headers, std::string_view name) {
    const std::string wanted = to_lower_ascii(name);
    // The first match wins. A missing header and an empty one both give an empty string;
    // check_request() uses has_header() where the difference matters.
    for (const auto& [key, value] : headers)
        if (to_lower_ascii(key) == wanted) return value;
    return {};
}

// The order decides which answer a request with several faults gets: a loop is reported before a
// missing token, and the table's state is told only to a client with the right token.
std::optional<Refusal> check_request(const Arrival& request, const RouteTable& table) {
    if (has_header(request.headers, HOP_HEADER))
        return Refusal{508, "loop_detected",
                       tv_tr("router", "這個要求已經經過 Tollvane 的本機路由一次，不再轉送（會繞回自己）。")};
    if (!has_header(request.headers, TOKEN_HEADER))
        return Refusal{401, "missing_token",
                       tv_tr("router", "Tollvane 本機路由：要求沒有帶通行碼（X-Tollvane-Token），不轉送。"
                                       "請用 Tollvane 設定 Codex。")};
    if (!token_matches(header_value(request.headers, TOKEN_HEADER), table.token))
        return Refusal{401, "wrong_token",
                       tv_tr("router", "Tollvane 本機路由：通行碼不對，不轉送。請用 Tollvane 重新設定 Codex 的本機路由。")};
    // The base does not matter here; the call just tests whether the target lies under the prefix.
    if (!target_url("", request.target))
        return Refusal{404, "not_routed", tv_tr("router", "Tollvane 本機路由只轉送 /v1/ 之下的要求。")};
    if (!table.endpoint && table.queue.empty())
        return Refusal{503, "no_endpoint", arg(tv_tr("router", "Tollvane 本機路由：%1"), {table.endpoint_problem})};
    return std::nullopt;
}

std::optional<Refusal> endpoint_refusal(const Arrival& request, const RouteEndpoint& endpoint, int own_port) {
    if (endpoint.key.empty())
        return Refusal{503, "no_key", arg(tv_tr("router", "Tollvane 本機路由：節點「%1」沒有存 API Key。"), {endpoint.name})};
    // The joined URL is tested, so a base that is no usable web address is found before anything
    // is sent.
    const std::optional<std::string> url = target_url(endpoint.base_url, request.target);
    if (!url || !web_origin(*url))
        return Refusal{502, "bad_endpoint_url",
                       arg(tv_tr("router", "Tollvane 本機路由：節點「%1」的網址無法使用。"), {endpoint.name})};
    if (is_self_target(*url, own_port))
        return Refusal{508, "loop_detected",
                       arg(tv_tr("router", "Tollvane 本機路由：節點「%1」的網址就是本機路由自己，不轉送（會繞回自己）。"),
                           {endpoint.name})};
    return std::nullopt;
}

std::variant<Refusal, Forward> forward_to(const Arrival& request, const RouteEndpoint& endpoint, int own_port) {
    // Must come first: the dereference of target_url() below relies on it having a value.
    if (std::optional<Refusal> refusal = endpoint_refusal(request, endpoint, own_port)) return *std::move(refusal);
    Forward out;
    out.method = request.method;
    out.url = *target_url(endpoint.base_url, request.target);
    out.headers = forward_headers(request.headers, endpoint.key);
    out.endpoint = endpoint.name;
    const std::string encoding = to_lower_ascii(trim(header_value(request.headers, "content-encoding")));
    std::optional<std::string> rewritten;
    // A compressed body cannot be read as JSON, so it goes out untouched, with the model the
    // client chose.
    if (encoding.empty() || encoding == "identity") rewritten = rewrite_body(request.body, endpoint.model, endpoint.effort);
    out.body = rewritten ? std::move(*rewritten) : request.body;
    return out;
}

std::variant<Refusal, Forward> decide(const Arrival& request, const RouteTable& table, int own_port) {
    if (std::optional<Refusal> refusal = check_request(request, table)) return *std::move(refusal);
    // A single set endpoint goes before the queue. front() has something to return, because
    // check_request() refuses a table with neither.
    return forward_to(request, table.endpoint ? *table.endpoint : table.queue.front(), own_port);
}

std::string_view failure_name(Failure failure) {
    // There is no default case, so a compiler can warn when a new failure has no name yet.
    switch (failure) {
        case Failure::connect:
            return "connect";
        case Failure::tls:
            return "tls";
        case Failure::timeout:
            return "timeout";
        case Failure::status:
            return "status";
        case Failure::bad_key:
            return "bad_key";
        case Failure::stream_error:
            return "stream_error";
        case Failure::cut:
            return "cut";
    }
    return "connect";
}

std::optional<Failure> status_failure(int status) {
    // 401 and 403 are put down to the key, the next group to the endpoint's condition. Other
    // codes, such as 400 or 404, give no failure, so the reply is not held against the endpoint.
    switch (status) {
        case 401:
        case 403:
            return Failure::bad_key;
        case 408:
        case 429:
        case 500:
        case 502:
        case 503:
        case 504:
            return Failure::status;
        default:
            return std::nullopt;
    }
}

std::string error_body(const Refusal& refusal) {
    ordered_json error = ordered_json::object();
    error["message"] = refusal.message;
    error["type"] = "tollvane_router";
    error["code"] = refusal.code;
    ordered_json body = ordered_json::object();
    body["error"] = std::move(error);
    return body.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string log_line(const LogEntry& entry, const std::tm& local_time) {
    char stamp[32];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local_time);
    // The query is left out of the log. Without a "?" find() gives npos and the whole target is
    // kept.
    const std::string path(entry.target.substr(0, entry.target.find('?')));
    // A line reads "time | endpoint | POST /v1/responses | 200 | 340 ms | 5120 B", with "-" for an
    // endpoint, status or first byte that is not known, and a note at the end if there is one.
    std::string line = std::string(stamp, n) + " | " + (entry.endpoint.empty() ? "-" : visible(entry.endpoint, 80)) +
                       " | " + visible(entry.method, 16) + " " + visible(path, 200) + " | " +
                       (entry.status > 0 ? std::to_string(entry.status) : "-") + " | " +
                       (entry.first_byte_ms ? std::to_string(*entry.first_byte_ms) + " ms" : "-") + " | " +
                       std::to_string(entry.bytes) + " B";
    if (!entry.note.empty()) line += " | " + visible(entry.note, 200);
    return line;
}

bool is_event_stream(const Headers& reply) {
    const std::string type = to_lower_ascii(trim(header_value(reply, "content-type")));
    // Compares the start only, as parameters such as "; charset=utf-8" may follow.
    return type.starts_with("text/event-stream");
}

namespace {

// Long enough for "data: {\"type\":\"response.incomplete\"" with blanks to spare.
constexpr std::size_t LINE_START = 160;

bool closes_stream(std::string_view type) {
    return type == "response.completed" || type == "response.failed" || type == "response.incomplete" ||
           type == "error";
}

// The "type" member at the start of an event's data, when it is there whole.
std::string_view type_in(std::string_view data) {
    // Searches the text instead of parsing it, because StreamEnd passes data that may be cut short
    // and is then no valid JSON. The first "type" found is taken.
    const std::size_t key = data.find("\"type\"");
    if (key == std::string_view::npos) return {};
    // 6 is the length of the quoted key; blanks on either side of the colon are allowed.
    std::size_t at = data.find_first_not_of(" \t", key + 6);
    if (at == std::string_view::npos || data[at] != ':') return {};
    at = data.find_first_not_of(" \t", at + 1);
    if (at == std::string_view::npos || data[at] != '"') return {};
    const std::size_t end = data.find('"', at + 1);
    // A value without its closing quote was cut and counts as absent.
    return end == std::string_view::npos ? std::string_view() : data.substr(at + 1, end - at - 1);
}

}  // namespace

void StreamEnd::feed(std::string_view bytes) {
    while (!bytes.empty() && !closed_) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        // Keeps just the beginning of a line, so a very long one costs no memory; the rest is
        // skipped up to its newline.
        if (line_.size() < LINE_START) line_.append(part.substr(0, LINE_START - line_.size()));
        // The unfinished line stays in `line_` for the next call: "da" followed by "ta: [DONE]\n"
        // is seen as one line.
        if (end == std::string_view::npos) return;
        line_done();
        bytes.remove_prefix(end + 1);
    }
}

void StreamEnd::line_done() {
    std::string_view line = line_;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto value = [&](std::string_view field) {
        std::string_view rest = line.substr(field.size());
        if (rest.starts_with(' ')) rest.remove_prefix(1);
        return rest;
    };
    std::string type;
    // Each line is judged by itself, without waiting for the blank line that ends the event, so
    // either its "event:" or its "data:" line is enough to close the stream.
    if (line.starts_with("event:")) {
        type = trim(value("event:"));
    } else if (line.starts_with("data:")) {
        const std::string_view data = value("data:");
        type = trim(data) == "[DONE]" ? std::string("[DONE]") : std::string(type_in(data));
    }
    // Once set, feed() ignores all further bytes, and `closing_` keeps the type that did it.
    closed_ = type == "[DONE]" || closes_stream(type);
    if (closed_) closing_ = std::move(type);
    line_.clear();
}

bool FirstEvent::feed(std::string_view bytes) {
    while (!bytes.empty() && !decided_) {
        const std::size_t end = bytes.find('\n');
        const std::size_t used = end == std::string_view::npos ? bytes.size() : end + 1;
        // Lines are kept whole here, unlike in StreamEnd, because failure_message() needs the
        // complete data.
        line_.append(bytes.substr(0, end));
        // Counts the bytes used so far. When an event decides, it stands just behind that event's
        // blank line, and what follows in `bytes` is left unread.
        taken_ += used;
        bytes.remove_prefix(used);
        if (end == std::string_view::npos) break;
        std::string_view line = line_;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto value = [&](std::string_view field) {
            std::string_view rest = line.substr(field.size());
            if (rest.starts_with(' ')) rest.remove_prefix(1);
            return std::string(rest);
        };
        // A blank line ends the event. Its type comes from the "event:" line or, without one, from
        // the data.
        if (line.empty()) {
            if (event_.type.empty()) event_.type = std::string(type_in(event_.data));
            // "response.created" does not yet show how the request fares, and an event without a
            // type says nothing, so both are passed over and the next one is awaited.
            if (!event_.type.empty() && event_.type != "response.created") decided_ = std::move(event_);
            event_ = StreamEvent{};
        } else if (line.starts_with("event:")) {
            event_.type = value("event:");
        } else if (line.starts_with("data:")) {
            // Several "data:" lines in one event are joined by newlines, as the event stream
            // format has it.
            if (!event_.data.empty()) event_.data += '\n';
            event_.data += value("data:");
        }
        line_.clear();
    }
    return decided_.has_value();
}

bool is_failure_event(const StreamEvent& event) { return event.type == "error" || event.type == "response.failed"; }

std::string failure_message(const StreamEvent& event) {
    std::string message;
    try {
        const ordered_json data = parse_json(event.data);
        // An error event carries its error at the top or under "error"; response.failed under
        // response.error.
        for (const ordered_json* error : {json_member(data, "error"), &data}) {
            // The nested "error" is tried first, then the top level; the first message that is not
            // empty stays.
            if (error && error->is_object() && message.empty()) message = string_member(*error, "message");
        }
        if (const ordered_json* response = json_member(data, "response"); response && message.empty()) {
            if (const ordered_json* error = json_member(*response, "error"); error && error->is_object())
                message = string_member(*error, "message");
        }
    } catch (const std::exception&) {
    }
    // Data that is not JSON or has no message leaves the event's type as the text, so there is
    // something to show.
    if (message.empty()) message = event.type;
    return scrub_secrets(visible(message, 300));
}

std::string error_event(std::string_view message) {
    ordered_json data = ordered_json::object();
    data["type"] = "error";
    data["code"] = "tollvane_relay_failed";
    data["message"] = std::string(message);
    data["param"] = nullptr;
    // The JSON dump escapes line breaks, so the message stays on its one "data:" line; the blank
    // line at the end completes the event.
    return "event: error\ndata: " + data.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n\n";
}

}  // namespace tollvane::router
