#pragma once

// The router's decisions, as functions of what arrived and of the store's view at that moment: whether
// the token fits, where a request goes, what its body and headers become, what is refused and why, and
// the log line. No sockets, no files, no clock: the listener (router.h) does the talking.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tollvane::router {

// Header names in lower case, as compared.
inline constexpr std::string_view TOKEN_HEADER = "x-tollvane-token";
// Set on every forwarded request: a request that carries it has come round to a router again.
inline constexpr std::string_view HOP_HEADER = "x-tollvane-hop";
// Codex is pointed at http://127.0.0.1:<port>/v1; what follows it is appended to the endpoint's base URL.
inline constexpr std::string_view PATH_PREFIX = "/v1";

using Headers = std::vector<std::pair<std::string, std::string>>;

// One endpoint as the router uses it: a copy taken from the store, key decrypted.
struct RouteEndpoint {
    std::string id;
    std::string name;  // the title: the name, or the id
    std::string base_url;
    std::string model;   // what a request's "model" becomes
    std::string effort;  // what "reasoning.effort" becomes; empty: left as sent
    std::string key;
    std::string key_fingerprint;  // Store::key_fingerprint of `key`: tells a changed key without keeping it
};

// How the router waits and gives up, from the store's router settings.
struct RouteTiming {
    int first_byte_seconds = 60;
    int breaker_failures = 3;
    int breaker_seconds = 30;
};

// The store as the router sees it at one moment. A request keeps the view it arrived under.
struct RouteTable {
    std::string token;
    std::optional<RouteEndpoint> endpoint;  // the first of `queue`
    // The failover queue in order, the routed endpoint first; records deleted since are left out.
    std::vector<RouteEndpoint> queue;
    // Why there is no endpoint to forward to, for the 503 and the log.
    std::string endpoint_problem;
    RouteTiming timing;
};

// A request as it arrived: method, target (path and query) and headers as sent.
struct Arrival {
    std::string method;
    std::string target;
    Headers headers;
    std::string body;
};

// An answer the router gives itself; the request goes nowhere.
struct Refusal {
    int status = 0;
    std::string code;  // machine-readable, in the error object
    std::string message;
};

// What goes to the relay.
struct Forward {
    std::string method;
    std::string url;
    Headers headers;
    std::string body;
    std::string endpoint;  // its name, for the log
};

// Whether the token sent is the one expected, in time that depends on the expected token's length
// only. An empty expected token matches nothing.
bool token_matches(std::string_view given, std::string_view expected);

// localhost (and names under .localhost), 127.0.0.0/8, ::1, 0.0.0.0 and :: in any of their written forms
// that reach this machine's loopback; brackets around an IPv6 address allowed.
bool is_loopback_host(std::string_view host);

// Whether `url` would reach the router itself: a loopback host with the router's port.
bool is_self_target(std::string_view url, int own_port);

// The endpoint's URL for a request target under PATH_PREFIX; nullopt for a target outside it.
std::optional<std::string> target_url(std::string_view base_url, std::string_view target);

// The body with "model" set to `model` and, when `effort` is given and the body has a "reasoning" object,
// its "effort" set to it. nullopt when the body is not a JSON object or has nothing to change; member
// order and everything else are kept.
std::optional<std::string> rewrite_body(std::string_view body, std::string_view model, std::string_view effort);

// The headers for the relay: the client's without the hop-by-hop ones, the token, any credentials and
// the framing (the relay side sets its own), then the endpoint's key and the hop mark. A request that
// asks for no encoding asks for none from the relay either, so the bytes pass through as they come.
Headers forward_headers(const Headers& arrived, std::string_view key);

// The relay's reply headers for the client, without the hop-by-hop ones and the framing (the router
// frames the body itself).
Headers reply_headers(const Headers& relay);

// What to do with a request under `table`, the router listening on `own_port`.
std::variant<Refusal, Forward> decide(const Arrival& request, const RouteTable& table, int own_port);
// The part of decide() that does not depend on the endpoint: the loop mark, the token, the path, and
// whether the queue has any endpoint.
std::optional<Refusal> check_request(const Arrival& request, const RouteTable& table);
// Why one endpoint of the queue cannot take the request (no key, an unusable URL, the router itself).
std::optional<Refusal> endpoint_refusal(const Arrival& request, const RouteEndpoint& endpoint, int own_port);
// The request for one endpoint of the queue, with its key, model and effort; a refusal when that
// endpoint cannot take it (no key, an unusable URL, the router itself).
std::variant<Refusal, Forward> forward_to(const Arrival& request, const RouteEndpoint& endpoint, int own_port);

// A request body up to this is kept for a second try on the next endpoint; a larger one is tried once.
inline constexpr std::size_t REPLAY_LIMIT_BYTES = 16 * 1024 * 1024;

// Why a try failed, as the health counts it.
enum class Failure { connect, tls, timeout, status, bad_key, stream_error, cut };
// The name in the health file and the log: "connect", "tls", "timeout", "status", "bad_key", "stream_error", "cut".
std::string_view failure_name(Failure failure);

// A status that says the relay, not the request, is at fault now (408, 429, 500, 502, 503, 504), or that
// its key is refused (401, 403: Failure::bad_key); nullopt for any other.
std::optional<Failure> status_failure(int status);

// One whole event of an event stream: its "event:" name (or its data's "type") and its data lines.
struct StreamEvent {
    std::string type;
    std::string data;
};

// Gathers the start of an event stream until its first event other than response.created is whole,
// so that the router knows whether the relay is answering or failing before Codex sees anything.
class FirstEvent {
public:
    // Takes the next bytes; true once the deciding event is whole (then `decided()` holds it).
    bool feed(std::string_view bytes);
    const std::optional<StreamEvent>& decided() const { return decided_; }
    // How many bytes have been taken.
    std::size_t size() const { return taken_; }

private:
    std::string line_;   // the current line so far
    StreamEvent event_;  // the current event so far
    std::size_t taken_ = 0;
    std::optional<StreamEvent> decided_;
};

// Whether an event says the response failed (error, response.failed), and its message (scrubbed of
// anything that looks like a key) when it has one.
bool is_failure_event(const StreamEvent& event);
std::string failure_message(const StreamEvent& event);

// The Responses `error` event that ends a client's stream after the relay failed in it. Its code is
// none that Codex treats as final, so Codex takes the stream as broken and sends the request again.
std::string error_event(std::string_view message);

// The JSON body of a refusal, shaped like an OpenAI error so that Codex shows its message.
std::string error_body(const Refusal& refusal);

// The first value of a header (name compared without case); empty when absent.
std::string header_value(const Headers& headers, std::string_view name);

// Whether a reply is an event stream (text/event-stream), which must end with a closing event.
bool is_event_stream(const Headers& reply);

// Follows an event stream as it passes, to tell a stream that ended from one that was cut: QtNetwork
// does not always report a chunked reply that the relay closed early, and an HTTP ending is no proof
// anyway. Only the start of each line is kept, so a large event costs nothing.
class StreamEnd {
public:
    void feed(std::string_view bytes);
    // Whether a closing event has passed: response.completed, response.failed, response.incomplete or
    // error (by its "event:" line or its data's "type"), or the chat streams' "data: [DONE]".
    bool closed() const { return closed_; }
    // The closing event's type ("[DONE]" for the chat streams' end); empty while open.
    const std::string& closing() const { return closing_; }

private:
    void line_done();
    std::string line_;  // the start of the current line
    bool closed_ = false;
    std::string closing_;
};

// What one request leaves in the log.
struct LogEntry {
    std::string endpoint;  // empty for a request that was refused before an endpoint was chosen
    std::string method;
    std::string target;
    int status = 0;  // 0: no status reached the client
    std::optional<std::int64_t> first_byte_ms;
    std::uint64_t bytes = 0;  // body bytes sent to the client
    std::string note;         // how it ended when not plainly: "cut by the relay", "client left"
};

// One line without its line end: local time, endpoint, method and path (the query is left out: it may
// carry anything), status, time to first byte, bytes, note. Never a header or a body.
std::string log_line(const LogEntry& entry, const std::tm& local_time);

}  // namespace tollvane::router
