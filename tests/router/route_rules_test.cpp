/*
 * Checks how an arriving request is refused or turned into the one sent to an endpoint, and how
 * replies are read and logged. Small tests pin the helpers for tokens, hosts, URLs, bodies and
 * headers; the decide() test then runs an Arrival against a RouteTable and expects a Refusal, or a
 * Forward that combines those results. The stream tests feed StreamEnd and FirstEvent the same
 * text whole and byte by byte, since both keep state between pieces.
 */
#include "router/route_rules.h"

#include <gtest/gtest.h>

#include "util/json_util.h"

namespace tollvane::router {
namespace {

// Passed as the router's own port. The self-target URLs in the tests spell out the same number, so
// it cannot be changed here alone.
constexpr int PORT = 24771;
// 32 characters, beginning with 0 and ending in f. The near-miss tokens rely on that: they cut it
// to 31, add a 33rd, or put a 1 first or an e last.
const std::string TOKEN = "0123456789abcdef0123456789abcdef";

// The RouteEndpoint is filled by position, so a change in the order of its string fields would put
// these values in the wrong places without a compile error.
RouteTable table_with(const std::string& base_url, const std::string& effort = "high") {
    RouteTable table;
    table.token = TOKEN;
    table.endpoint = RouteEndpoint{"one", "Relay One", base_url, "relay-model", effort, "sk-relay-one", ""};
    return table;
}

Arrival arrival(Headers headers, std::string body = R"({"model":"gpt-5","input":"hi"})",
                std::string target = "/v1/responses") {
    return Arrival{"POST", std::move(target), std::move(headers), std::move(body)};
}

TEST(RouteRules, TokenMatchesOnlyTheWholeExpectedToken) {
    // An empty expected token matches nothing, not even an empty given one, so a table without a
    // token lets no request in.
    const struct {
        std::string given, expected;
        bool matches;
    } cases[] = {
        {TOKEN, TOKEN, true},
        {"", "", false},
        {"", TOKEN, false},
        {TOKEN.substr(0, 31), TOKEN, false},
        {TOKEN + "0", TOKEN, false},
        {"1" + TOKEN.substr(1), TOKEN, false},
        {TOKEN.substr(0, 31) + "e", TOKEN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given + " / " + c.expected);
        EXPECT_EQ(token_matches(c.given, c.expected), c.matches);
    }
}

TEST(RouteRules, LoopbackHostsInEveryWrittenForm) {
    for (const char* host : {"localhost", "LOCALHOST.", "api.localhost", "127.0.0.1", "127.1", "127.255.3.4",
                             "2130706433", "0x7f.0.0.1", "0177.0.0.1", "0.0.0.0", "::1", "[::1]",
                             "[0:0:0:0:0:0:0:1]", "[::ffff:127.0.0.1]", "[::]", "[::1%25lo]"}) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(is_loopback_host(host));
    }
    for (const char* host : {"example.com", "localhost.example.com", "128.0.0.1", "1.127.0.0", "10.0.0.1",
                             "[::2]", "[::ffff:10.0.0.1]", "127.0.0.1.example", "256.0.0.1", "[1::1]", ""}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(is_loopback_host(host));
    }
}

TEST(RouteRules, SelfTargetIsALoopbackHostOnTheRoutersOwnPort) {
    const struct {
        std::string url;
        bool self;
    } cases[] = {
        {"http://127.0.0.1:24771/v1", true},
        {"http://localhost:24771/v1/responses", true},
        {"https://[::1]:24771", true},
        {"http://127.0.0.1:24772/v1", false},  // another local program
        {"http://relay.example:24771/v1", false},
        {"http://127.0.0.1/v1", false},  // port 80
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(is_self_target(c.url, PORT), c.self);
    }
    // A URL without a port means 80 for http, so a loopback address that is not the router at
    // 24771 is the router when it listens on 80.
    EXPECT_TRUE(is_self_target("http://localhost/v1", 80));
}

TEST(RouteRules, TargetUrlAppendsWhatFollowsV1ToTheBaseUrl) {
    // The base already ends in /v1, so the target loses its own: "/v1/responses?x=1" leaves
    // "/responses?x=1", which is joined to the base without the base's trailing slash. /v1 counts
    // only as a whole segment, so /v10 gives nullopt, as does a target in absolute form.
    const struct {
        std::string base, target;
        std::optional<std::string> url;
    } cases[] = {
        {"https://relay.example/v1", "/v1/responses", "https://relay.example/v1/responses"},
        {"https://relay.example/api/v1/", "/v1/responses?x=1", "https://relay.example/api/v1/responses?x=1"},
        {"https://relay.example/v1", "/v1", "https://relay.example/v1"},
        {"https://relay.example/v1", "/v1?a=b", "https://relay.example/v1?a=b"},
        {"https://relay.example/v1", "/v10/responses", std::nullopt},
        {"https://relay.example/v1", "/responses", std::nullopt},
        {"https://relay.example/v1", "http://other.example/v1/x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(target_url(c.base, c.target), c.url);
    }
}

TEST(RouteRules, BodyGetsTheEndpointsModelAndEffortAndKeepsTheRest) {
    // nullopt means that nothing needs changing or nothing can be changed: the model and effort
    // are already right, there is no model, or the body is not a JSON object. Outputs are compared
    // as strings, so the order of the keys has to survive the rewrite as well.
    const struct {
        std::string body, effort;
        std::optional<std::string> out;
    } cases[] = {
        {R"({"model":"gpt-5","input":[{"x":1}],"stream":true})", "high",
         R"({"model":"relay-model","input":[{"x":1}],"stream":true})"},
        {R"({"input":"hi","reasoning":{"effort":"low","summary":"auto"},"model":"gpt-5"})", "high",
         R"({"input":"hi","reasoning":{"effort":"high","summary":"auto"},"model":"relay-model"})"},
        // An effort is set only where the body asks for reasoning, and only when the endpoint names one.
        {R"({"model":"gpt-5","reasoning":{}})", "xhigh", R"({"model":"relay-model","reasoning":{"effort":"xhigh"}})"},
        {R"({"model":"gpt-5","reasoning":{"effort":"low"}})", "", R"({"model":"relay-model","reasoning":{"effort":"low"}})"},
        {R"({"model":"gpt-5"})", "high", R"({"model":"relay-model"})"},
        {R"({"model":"relay-model","reasoning":{"effort":"high"}})", "high", std::nullopt},
        {R"({"input":"no model"})", "", std::nullopt},
        {R"([{"model":"gpt-5"}])", "high", std::nullopt},
        {R"({"model":"gpt-5",)", "high", std::nullopt},
        {"", "high", std::nullopt},
        {"model=gpt-5", "high", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(rewrite_body(c.body, "relay-model", c.effort), c.out);
    }
}

TEST(RouteRules, ForwardedHeadersCarryTheKeyAndNeitherTokenNorHopByHopHeaders) {
    // Connection names X-Private, so that header is dropped along with Connection itself.
    // Content-Length goes because the body's length can change with the model name, and the
    // client's Authorization gives way to the endpoint's key.
    const Headers arrived = {{"Host", "127.0.0.1:24771"},     {"X-Tollvane-Token", TOKEN},
                             {"Authorization", "Bearer old"},   {"Connection", "keep-alive, X-Private"},
                             {"X-Private", "1"},                {"Content-Length", "10"},
                             {"Content-Type", "application/json"}, {"Accept", "text/event-stream"},
                             {"OpenAI-Beta", "responses=experimental"}, {"session_id", "abc"}};
    // Kept headers stay in their order and the added ones follow. The hop header is what lets
    // decide() recognise a request that has come back to the router.
    const Headers expected = {{"Content-Type", "application/json"},
                              {"Accept", "text/event-stream"},
                              {"OpenAI-Beta", "responses=experimental"},
                              {"session_id", "abc"},
                              {"Accept-Encoding", "identity"},
                              {"Authorization", "Bearer sk-relay-one"},
                              {"X-Tollvane-Hop", "1"}};
    EXPECT_EQ(forward_headers(arrived, "sk-relay-one"), expected);
    // An encoding the client asked for is the relay's to give, passed through as it comes.
    EXPECT_EQ(header_value(forward_headers({{"accept-encoding", "gzip"}}, "k"), "Accept-Encoding"), "gzip");

    // Length, chunking and Connection belong to the relay's own connection and are not copied to
    // the client's; the other headers pass in order.
    const Headers reply = {{"Content-Type", "text/event-stream"}, {"Transfer-Encoding", "chunked"},
                           {"Content-Length", "5"},               {"Connection", "close"},
                           {"x-request-id", "r1"}};
    EXPECT_EQ(reply_headers(reply), (Headers{{"Content-Type", "text/event-stream"}, {"x-request-id", "r1"}}));
}

TEST(RouteRules, DecideRefusesWithTheReasonOrForwardsToTheEndpoint) {
    const Headers good = {{"X-Tollvane-Token", TOKEN}, {"Content-Type", "application/json"}};
    // Has the right token but no endpoint, so a request gets past the token check and is refused
    // with endpoint_problem as the reason.
    RouteTable none;
    none.token = TOKEN;
    none.endpoint_problem = "還沒有選定要轉送的節點。";
    RouteTable keyless = table_with("https://relay.example/v1");
    keyless.endpoint->key.clear();
    // A missing token header and a present but empty one get different codes. The rows after the
    // token cases carry the right token, so that each refusal comes from the rule its label names
    // and not from the token check.
    const struct {
        std::string label;
        Arrival request;
        RouteTable table;
        int status;
        std::string code;
    } refusals[] = {
        {"no token", arrival({{"Content-Type", "application/json"}}), table_with("https://relay.example/v1"), 401,
         "missing_token"},
        {"wrong token", arrival({{"x-tollvane-token", TOKEN + "x"}}), table_with("https://relay.example/v1"), 401,
         "wrong_token"},
        {"empty token expected", arrival({{"X-Tollvane-Token", ""}}), RouteTable{}, 401, "wrong_token"},
        {"come round again", arrival({{"X-Tollvane-Token", TOKEN}, {"X-Tollvane-Hop", "1"}}),
         table_with("https://relay.example/v1"), 508, "loop_detected"},
        {"outside /v1", arrival(good, "", "/admin"), table_with("https://relay.example/v1"), 404, "not_routed"},
        {"no endpoint", arrival(good), none, 503, "no_endpoint"},
        {"no key", arrival(good), keyless, 503, "no_key"},
        {"the router itself", arrival(good), table_with("http://localhost:24771/v1"), 508, "loop_detected"},
        {"unusable address", arrival(good), table_with("https://user@relay.example/v1"), 502, "bad_endpoint_url"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.label);
        const auto decision = decide(c.request, c.table, PORT);
        ASSERT_TRUE(std::holds_alternative<Refusal>(decision));
        EXPECT_EQ(std::get<Refusal>(decision).status, c.status);
        EXPECT_EQ(std::get<Refusal>(decision).code, c.code);
    }
    const auto none_decision = decide(arrival(good), none, PORT);
    EXPECT_EQ(std::get<Refusal>(none_decision).message, "Tollvane 本機路由：還沒有選定要轉送的節點。");

    // The base ends in a slash, yet the URL has only one at the join. The body gains no effort
    // although the table names high, since the request has no reasoning object.
    const auto forward = decide(arrival(good), table_with("https://relay.example/v1/"), PORT);
    ASSERT_TRUE(std::holds_alternative<Forward>(forward));
    const Forward& out = std::get<Forward>(forward);
    EXPECT_EQ(out.method, "POST");
    EXPECT_EQ(out.url, "https://relay.example/v1/responses");
    EXPECT_EQ(out.body, R"({"model":"relay-model","input":"hi"})");
    EXPECT_EQ(out.endpoint, "Relay One");
    EXPECT_EQ(header_value(out.headers, "authorization"), "Bearer sk-relay-one");
    EXPECT_EQ(header_value(out.headers, "x-tollvane-token"), "");

    // A compressed body cannot be read, so it goes as it came.
    Arrival packed = arrival({{"X-Tollvane-Token", TOKEN}, {"Content-Encoding", "zstd"}}, "\x28\xb5\x2f\xfd");
    EXPECT_EQ(std::get<Forward>(decide(packed, table_with("https://relay.example/v1"), PORT)).body, packed.body);
}

TEST(RouteRules, ErrorBodyIsAnOpenAiStyleErrorObject) {
    const ordered_json body = parse_json(error_body(Refusal{401, "wrong_token", "通行碼不對"}));
    EXPECT_EQ(body, parse_json(R"({"error":{"message":"通行碼不對","type":"tollvane_router","code":"wrong_token"}})"));
}

TEST(RouteRules, LogLineHasTheFieldsAndNeitherQueryNorControlCharacters) {
    // std::tm counts years from 1900 and months from 0, so 126 and 11 are December 2026.
    std::tm at{};
    at.tm_year = 126;
    at.tm_mon = 11;
    at.tm_mday = 16;
    at.tm_hour = 9;
    at.tm_min = 5;
    at.tm_sec = 7;
    // The newline in the name becomes a space, which keeps one entry on one line, and the target
    // is cut at the question mark, so a key in the query stays out of the log.
    LogEntry entry{"Relay\nOne", "POST", "/v1/responses?key=sk-secret", 200, 12, 4567, ""};
    EXPECT_EQ(log_line(entry, at), "2026-12-16 09:05:07 | Relay One | POST /v1/responses | 200 | 12 ms | 4567 B");
    // An empty endpoint name is written as a dash, and an empty note drops its field with the
    // separator. A first byte time of 0 prints as 0 ms; a missing one, as in the next entry, is a
    // dash.
    LogEntry refused{"", "GET", "/v1/models", 401, 0, 120, ""};
    EXPECT_EQ(log_line(refused, at), "2026-12-16 09:05:07 | - | GET /v1/models | 401 | 0 ms | 120 B");
    LogEntry cut{"Relay One", "POST", "/v1/responses", 200, std::nullopt, 10, "節點中途斷線"};
    EXPECT_EQ(log_line(cut, at), "2026-12-16 09:05:07 | Relay One | POST /v1/responses | 200 | - | 10 B | 節點中途斷線");
}

TEST(RouteRules, AnEventStreamEndsOnlyWithAClosingEvent) {
    const std::string delta = "event: response.output_text.delta\ndata: {\"type\":\"response.output_text.delta\","
                              "\"delta\":\"" + std::string(5000, 'x') + "\"}\n\n";
    // The end can be named by the event line or by the type inside the data. It counts only once
    // its line has ended, and only as the type: the same name as the text of a delta closes
    // nothing.
    const struct {
        const char* what;
        std::string stream;
        bool closed;
    } cases[] = {
        {"completed", delta + "event: response.completed\ndata: {\"type\":\"response.completed\"}\n\n", true},
        {"failed, CRLF", "event: response.failed\r\ndata: {}\r\n\r\n", true},
        {"incomplete", "event:response.incomplete\n\n", true},
        {"error by data only", "data: { \"type\" : \"error\", \"message\":\"overloaded\"}\n\n", true},
        {"chat's end", "data: {\"choices\":[]}\n\ndata: [DONE]\n\n", true},
        {"deltas only", delta + delta, false},
        {"a closing name inside a delta", "data: {\"type\":\"response.output_text.delta\",\"delta\":\"response.completed\"}\n", false},
        {"a closing line not ended yet", delta + "event: response.completed", false},
        {"created only", "event: response.created\ndata: {\"type\":\"response.created\"}\n\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamEnd whole;
        whole.feed(c.stream);
        EXPECT_EQ(whole.closed(), c.closed);
        StreamEnd bytewise;  // pieces can split anywhere
        // The view points at ch, which is gone after the iteration, so feed() has to copy whatever
        // it keeps for the next piece.
        for (const char ch : c.stream) bytewise.feed(std::string_view(&ch, 1));
        EXPECT_EQ(bytewise.closed(), c.closed);
    }
    EXPECT_TRUE(is_event_stream({{"Content-Type", "Text/Event-Stream; charset=utf-8"}}));
    EXPECT_FALSE(is_event_stream({{"content-type", "application/json"}}));
}

TEST(RouteRules, TheFirstEventAfterCreatedDecidesWhetherTheRelayAnswers) {
    const std::string created = "event: response.created\ndata: {\"type\":\"response.created\"}\n\n";
    // response.created is passed over and the next event decides, but only once its blank line has
    // come. Its type is read from the event line or, without one, from the data. The message may
    // sit at the top of the data, under error, or under response.error.
    const struct {
        const char* what;
        std::string stream;
        std::string type;  // of the deciding event; empty: not decided yet
        bool failure;
        std::string message;  // what the failure's message begins with
    } cases[] = {
        {"a delta", created + "event: response.output_text.delta\ndata: {\"delta\":\"hi\"}\n\n",
         "response.output_text.delta", false, ""},
        {"an error, CRLF", created + "event: error\r\ndata: {\"code\":\"x\",\"message\":\"busy for sk-abcdefghijklmnopqrstuvwx\"}\r\n\r\n",
         "error", true, "busy for "},
        {"failed, by its data's type", created + "data: {\"type\":\"response.failed\",\"response\":{\"error\":{\"message\":\"quota\"}}}\n\n",
         "response.failed", true, "quota"},
        {"an error under error", "event: error\ndata: {\"error\":{\"message\":\"nested\"}}\n\n", "error", true, "nested"},
        {"created only", created, "", false, ""},
        {"an event not ended yet", created + "event: error\ndata: {}\n", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FirstEvent whole;
        whole.feed(c.stream);
        FirstEvent bytewise;  // pieces can split anywhere
        for (const char ch : c.stream) bytewise.feed(std::string_view(&ch, 1));
        for (const FirstEvent* first : {&whole, &bytewise}) {
            // The ASSERT also guards the dereferences below, which need a decided event.
            ASSERT_EQ(first->decided().has_value(), !c.type.empty());
            if (c.type.empty()) continue;
            EXPECT_EQ(first->decided()->type, c.type);
            EXPECT_EQ(is_failure_event(*first->decided()), c.failure);
            if (c.failure) {
                const std::string message = failure_message(*first->decided());
                // A key inside the relay's message must not be passed on. Only the start of the
                // message is compared, which leaves open what text takes the key's place.
                EXPECT_EQ(message.find("sk-abcdefghijklmnopqrstuvwx"), std::string::npos);
                EXPECT_TRUE(message.starts_with(c.message)) << message;
            }
        }
    }

    // The event that ends a client's stream is a Responses error event Codex can read.
    const std::string ended = error_event("節點「A」在回覆途中斷線");
    ASSERT_TRUE(ended.starts_with("event: error\ndata: "));
    ASSERT_TRUE(ended.ends_with("\n\n"));
    // "event: error" with its newline is 13 bytes and "data: " is 6, so the JSON starts at 19; the
    // two final newlines bring the part to leave out to 21. The ASSERTs above prove both ends are
    // there before the cut.
    const ordered_json data = parse_json(ended.substr(19, ended.size() - 21));
    EXPECT_EQ(data["type"], "error");
    EXPECT_EQ(data["code"], "tollvane_relay_failed");
    EXPECT_EQ(data["message"], "節點「A」在回覆途中斷線");
}

}  // namespace
}  // namespace tollvane::router
