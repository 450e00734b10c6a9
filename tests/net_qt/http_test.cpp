/*
 * Runs the HTTP fetch functions and the update check against real loopback servers, whose handlers
 * pick a reply by request target. A test builds its server, fetches one of its URLs, checks the
 * returned value, text or error, and often reads the server's request log to see what was really
 * sent. JSON fetches carry a bearer key, and much of the code checks where that key may travel or
 * appear; text fetches carry none. Failures are compared as exact message text, so a change of
 * wording in the fetch code has to be matched here. A handler that refers to another server or to
 * a port needs it set before the first request arrives.
 */
#include "net_qt/http.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "environment/constants.h"
#include "net/update.h"
#include "net/usage_service.h"
#include "support/english.h"
#include "support/loopback_server.h"
#include "util/utf8.h"

namespace tollvane {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LoopbackServer;

// The key sent by most JSON tests. Those that make a server echo it also check that it does not
// come back in the error text.
const std::string KEY = "sk-test-0123456789abcdef";
// Expected for an HTML page, an empty body and a number outside a double's range alike: a
// successful status with a body that cannot be read as JSON.
const std::string NOT_JSON = "伺服器回應不是合法 JSON。";
// Follows a failed connection on a line of its own, for JSON fetches only; the text fetch reports
// the failure without it.
const std::string OFFLINE_HINT = "（請確認網路，校外可能需要連 VPN）";

// A port on which nothing listens: taken from a server that has since stopped.
int closed_port() {
    // The handler's answer is irrelevant, since no request is made while this server lives. The
    // port is read before the reset because the server object is gone afterwards.
    auto server = std::make_unique<LoopbackServer>([](const HttpRequest&) { return HttpReply::json("1"); });
    const int port = server->port();
    server.reset();
    return port;
}

TEST(HttpGetJson, SendsItsHeadersAndAcceptsEveryKindOfValue) {
    LoopbackServer server([](const HttpRequest& r) {
        if (r.target == "/object") return HttpReply::json(R"({"b":1,"a":[true,null]})");
        if (r.target == "/null") return HttpReply::json("null");
        if (r.target == "/array") return HttpReply::json("[1,2]");
        if (r.target == "/string") return HttpReply::json(R"("text")");
        return HttpReply::json("12.5");
    });
    // Expected values are compared through dump(), which also checks member order: "b" has to stay
    // ahead of "a" as it was sent. JSON null has to arrive as a value holding null, not as a
    // missing value.
    const struct {
        const char* path;
        ordered_json expected;
    } cases[] = {
        {"/object", ordered_json::parse(R"({"b":1,"a":[true,null]})")},
        {"/null", nullptr},
        {"/array", ordered_json::array({1, 2})},
        {"/string", "text"},
        {"/number", 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const JsonFetch got = http_get_json(server.url(c.path), KEY);
        EXPECT_EQ(got.error, "");
        ASSERT_TRUE(got.value.has_value());
        EXPECT_EQ(got.value->dump(), c.expected.dump());
    }
    // Only the first request, the one for /object, is inspected; the later ones differ in nothing
    // but their path.
    const HttpRequest first = server.requests().at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.header("authorization"), "Bearer " + KEY);
    EXPECT_EQ(first.header("accept"), "application/json");
    EXPECT_EQ(first.header("accept-encoding"), "identity");
    EXPECT_EQ(first.header("user-agent"), std::string("tollvane/") + APP_VERSION);
}

TEST(HttpGetText, SendsNoCredentialsAndReplacesUndecodableBytes) {
    LoopbackServer server([](const HttpRequest&) {
        // The lone byte 0xFF is never valid UTF-8. It has to come back as U+FFFD, the bytes EF BF
        // BD, while the markup around it stays as it was.
        return HttpReply::make(200, "OK", "<a href=\"Tollvane-v1.7.0.zip\">\xff</a>", "text/html");
    });
    const TextFetch got = http_get_text(server.url("/"));
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.text, "<a href=\"Tollvane-v1.7.0.zip\">\xEF\xBF\xBD</a>");
    const HttpRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_FALSE(request.has_header("authorization"));
    EXPECT_EQ(request.header("accept"), "text/html");
    EXPECT_EQ(request.header("accept-encoding"), "identity");
    EXPECT_EQ(request.header("user-agent"), std::string("tollvane/") + APP_VERSION);
}

TEST(HttpGetText, StatusErrorIsTheStatusLine) {
    LoopbackServer server([](const HttpRequest& r) {
        if (r.target == "/gone") return HttpReply::make(404, "Not Found", "nothing here", "text/html");
        // The expected text below still reads "Service Unavailable", so the client supplies the
        // standard phrase for a status that arrives without one.
        return HttpReply::make(503, "", "", "text/html");  // no reason phrase sent
    });
    EXPECT_EQ(http_get_text(server.url("/gone")).error, "HTTP 404 Not Found");
    EXPECT_EQ(http_get_text(server.url("/gone")).text, "");
    EXPECT_EQ(http_get_text(server.url("/busy")).error, "HTTP 503 Service Unavailable");
}

TEST(HttpGetJson, StatusErrorsReadInEnglish) {
    // The same errors are expected in Chinese by the other tests; this object has to exist before
    // the first fetch so that the messages are built in English.
    const test::EnglishTexts english;
    const struct {
        int status;
        const char* reason;
        std::string expected;
    } cases[] = {
        {401, "Unauthorized",
         "HTTP 401 Unauthorized. The API key is missing, is not a Bearer token, or does not exist."},
        {500, "Internal Server Error", "HTTP 500 Internal Server Error."},  // no hint: no dangling space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // One server per case, built inside the loop, because the handler refers to the current
        // case's status and reason.
        LoopbackServer server([&](const HttpRequest&) { return HttpReply::make(c.status, c.reason, ""); });
        EXPECT_EQ(http_get_json(server.url("/me/usage"), KEY).error, c.expected);
    }
    const std::string offline = http_get_json("http://127.0.0.1:" + std::to_string(closed_port()) + "/v1", KEY).error;
    const std::string hint = "\n(check the network; off campus you may need the VPN)";
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The middle of the message is left open and is printed if the check fails.
    EXPECT_EQ(offline.rfind("Connection failed: ", 0), 0u) << offline;
    // Stops the test if the message is shorter than the hint; the subtraction below would
    // otherwise wrap round and substr would throw.
    ASSERT_GT(offline.size(), hint.size());
    EXPECT_EQ(offline.substr(offline.size() - hint.size()), hint);
}

TEST(HttpGetJson, StatusErrorsCarryTheHintAndTheStartOfTheBody) {
    // The message is built as status line, hint for that status, then the body on a new line; an
    // empty body adds no line. 403 shows that a trailing newline is trimmed, 500 that a status may
    // have no hint, and 520, sent without a reason phrase, that the bare number is enough. The
    // second 401 adds an authentication challenge header, which must not cost the message its body
    // text.
    const struct {
        int status;
        const char* reason;
        std::string body;
        std::vector<std::string> headers;
        std::string expected;
    } cases[] = {
        {401, "Unauthorized", "", {}, "HTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。"},
        {401,
         "Unauthorized",
         R"({"error":"invalid key"})",
         {"WWW-Authenticate: Bearer realm=\"relay\""},
         "HTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。\n{\"error\":\"invalid key\"}"},
        {403,
         "Forbidden",
         "quota used up\n",
         {},
         "HTTP 403 Forbidden。模型未被允許、流量被限制，或 OpenAI token / USD 餘額已用完。\nquota used up"},
        {404, "Not Found", "", {}, "HTTP 404 Not Found。端點不支援。"},
        {429,
         "Too Many Requests",
         "slow down",
         {},
         "HTTP 429 Too Many Requests。請求過於頻繁，超過同時請求上限。\nslow down"},
        {500, "Internal Server Error", "", {}, "HTTP 500 Internal Server Error。"},
        {502, "Bad Gateway", "upstream \xff down", {}, "HTTP 502 Bad Gateway。\nupstream \xEF\xBF\xBD down"},
        {520, "", "origin down", {}, "HTTP 520。\norigin down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        LoopbackServer server([&](const HttpRequest&) {
            return HttpReply::make(c.status, c.reason, c.body, "application/json", c.headers);
        });
        const JsonFetch got = http_get_json(server.url("/me/usage"), KEY);
        EXPECT_FALSE(got.value.has_value());
        EXPECT_EQ(got.error, c.expected);
    }
}

TEST(HttpGetJson, ErrorDetailIsCutAt400CharactersAndNeverShowsTheKey) {
    std::string long_body;
    // Each character takes three bytes, so the body has 3,000 bytes. The expected 400 therefore
    // counts characters: a limit of 400 bytes would leave only 133 whole ones.
    for (int i = 0; i < 1000; ++i) long_body += "中";
    // Holds two keys: the one that was sent and another that was not. The second can only be
    // recognised by its form, so both ways of finding a key are exercised.
    const std::string echoed = "rejected: Bearer " + KEY + " and sk-proj-abcdefghijklmnopqrstuvwxyz0123456789";
    LoopbackServer server([&](const HttpRequest& r) {
        return HttpReply::make(400, "Bad Request", r.target == "/long" ? long_body : echoed);
    });

    const std::string long_error = http_get_json(server.url("/long"), KEY).error;
    const auto newline = long_error.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(long_error.substr(0, newline), "HTTP 400 Bad Request。");
    EXPECT_EQ(utf8_length(long_error.substr(newline + 1)), 400u);

    const std::string echo_error = http_get_json(server.url("/echo"), KEY).error;
    // The words before the key have to survive, which shows that the key alone is replaced and not
    // the whole body.
    EXPECT_EQ(echo_error.rfind("HTTP 400 Bad Request。\nrejected: ", 0), 0u) << echo_error;
    EXPECT_EQ(echo_error.find(KEY), std::string::npos) << echo_error;
    EXPECT_EQ(echo_error.find("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << echo_error;
}

// A relay's own key form, which no pattern knows: only the key that was sent tells it.
TEST(HttpGetJson, TheKeyThatWasSentIsMaskedWhereverTheReplyShowsIt) {
    const std::string key = "relay_0123456789abcdefXYZ";
    // The masked form is the first seven characters, an ellipsis, the last four and the full
    // length: 6 for "relay_", 10 digits, 6 letters and 3 more make 25.
    const std::string masked = "relay_0…fXYZ（25 字元）";
    std::string emoji;
    for (int i = 0; i < 397; ++i) emoji += "\xF0\x9F\x98\x80";  // 1,588 bytes: the key is cut at the 1,600th
    LoopbackServer server([&](const HttpRequest& r) {
        // The key appears as a whole string, inside a longer string and as a member name. All of
        // them have to be masked in a successful reply, not only in error text.
        if (r.target == "/echo")
            return HttpReply::json(R"({"whoami":")" + key + R"(","seen":["a )" + key + R"( b"],")" + key + R"(":1})");
        if (r.target == "/cut") return HttpReply::make(403, "Forbidden", emoji + key);
        // Here the server puts the key into the reason phrase as well, so the status line needs
        // masking just like the body.
        return HttpReply::make(401, key, "unknown key " + key);
    });

    const JsonFetch echo = http_get_json(server.url("/echo"), key);
    ASSERT_TRUE(echo.value.has_value()) << echo.error;
    EXPECT_EQ(*echo.value, ordered_json::parse(R"({"whoami":")" + masked + R"(","seen":["a )" + masked + R"( b"],")" +
                                               masked + R"(":1})"));

    const std::string rejected = http_get_json(server.url("/rejected"), key).error;
    EXPECT_EQ(rejected,
              "HTTP 401 " + masked + "。API Key 遺失、格式不是 Bearer token，或 key 不存在。\nunknown key " + masked);

    // Cut in two by the body limit, the start of the key is no longer the key.
    const std::string cut = http_get_json(server.url("/cut"), key).error;
    // After 1,588 bytes of emoji, 12 bytes of the key fit below the limit: "relay_012345". That
    // fragment no longer equals the key, so a plain search would miss it; the message has to end
    // with the last four-byte emoji instead.
    EXPECT_EQ(cut.substr(cut.size() - 4), "\xF0\x9F\x98\x80") << cut;
}

TEST(HttpGetJson, HostileBodiesEndInAMessageOrAValue) {
    // The two quotes count towards the size: 3,999,998 letters plus 2 make exactly 4,000,000
    // bytes, while the next body comes to 4,000,002.
    const std::string at_limit = "\"" + std::string(4'000'000 - 2, 'a') + "\"";
    const std::string over_limit = "\"" + std::string(4'000'000, 'a') + "\"";
    // 400,000 bytes in all, well below the size limit, so it is the nesting that has to be
    // refused. The test expects an error message where a parser recursing once per level could run
    // out of stack.
    const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
    LoopbackServer server([&](const HttpRequest& r) {
        if (r.target == "/html") return HttpReply::make(200, "OK", "<html>maintenance</html>", "text/html");
        if (r.target == "/empty") return HttpReply::json("");
        if (r.target == "/at-limit") return HttpReply::json(at_limit);
        if (r.target == "/over-limit") return HttpReply::json(over_limit);
        if (r.target == "/deep") return HttpReply::json(deep);
        if (r.target == "/huge-number") return HttpReply::json(R"({"quota":1e999,"used":1})");
        if (r.target == "/wide-number") return HttpReply::json(R"({"used":123456789012345678901234567890})");
        // 0xC3 opens a two-byte sequence, but 0x28 is "(" and cannot continue it. Only the first
        // byte is replaced; the bracket and the "z" are kept.
        if (r.target == "/bad-utf8") return HttpReply::json("{\"name\":\"a\xc3\x28z\"}");
        HttpReply endless = HttpReply{};
        // No Content-Length is given, so the client cannot learn the size beforehand and has to
        // stop by counting what it has received.
        endless.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[";
        endless.endless = true;
        return endless;
    });

    EXPECT_EQ(http_get_json(server.url("/html"), KEY).error, NOT_JSON);
    EXPECT_EQ(http_get_json(server.url("/empty"), KEY).error, NOT_JSON);
    // A body beyond the limit is too large, not broken; one that fits exactly is read.
    const std::string too_large = "伺服器回應太大（超過 4,000,000 位元組），不予讀取。";
    EXPECT_EQ(http_get_json(server.url("/over-limit"), KEY).error, too_large);
    EXPECT_EQ(http_get_json(server.url("/endless"), KEY).error, too_large);
    const JsonFetch fits = http_get_json(server.url("/at-limit"), KEY);
    ASSERT_TRUE(fits.value.has_value()) << fits.error;
    // The quotes belong to the JSON text and not to the string, hence two fewer than the body's
    // 4,000,000 bytes.
    EXPECT_EQ(fits.value->get<std::string>().size(), 4'000'000u - 2);

    const JsonFetch deep_got = http_get_json(server.url("/deep"), KEY);
    EXPECT_FALSE(deep_got.value.has_value());
    // Only the kind of error is fixed here; the rest of the message is not part of the
    // expectation.
    EXPECT_EQ(deep_got.error.rfind("ValueError: ", 0), 0u) << deep_got.error;

    // Beyond a double's range is not JSON a reader can hold; an integer beyond 64 bits becomes a double.
    const JsonFetch huge = http_get_json(server.url("/huge-number"), KEY);
    EXPECT_FALSE(huge.value.has_value());
    EXPECT_EQ(huge.error, NOT_JSON);
    const JsonFetch wide = http_get_json(server.url("/wide-number"), KEY);
    ASSERT_TRUE(wide.value.has_value()) << wide.error;
    EXPECT_DOUBLE_EQ((*wide.value)["used"].get<double>(), 1.2345678901234568e29);

    const JsonFetch bad_utf8 = http_get_json(server.url("/bad-utf8"), KEY);
    ASSERT_TRUE(bad_utf8.value.has_value()) << bad_utf8.error;
    EXPECT_EQ((*bad_utf8.value)["name"], "a\xEF\xBF\xBD(z");
}

// Unlike a JSON body, which is refused when too large, text is shortened and returned without an
// error. For 2,000,100 bytes sent, the first 2,000,000 come back, and an endless page ends at the
// same size.
TEST(HttpGetText, BodyIsCutAt2000000Bytes) {
    LoopbackServer server([](const HttpRequest& r) {
        if (r.target == "/big") return HttpReply::make(200, "OK", std::string(2'000'100, 'a'), "text/html");
        HttpReply endless;
        endless.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
        endless.endless = true;
        return endless;
    });
    const TextFetch big = http_get_text(server.url("/big"));
    EXPECT_EQ(big.error, "");
    EXPECT_EQ(big.text.size(), 2'000'000u);
    EXPECT_EQ(http_get_text(server.url("/endless")).text.size(), 2'000'000u);
}

TEST(HttpRedirect, AuthorizationIsDroppedForGoodWhenTheServerChanges) {
    LoopbackServer other([](const HttpRequest&) { return HttpReply::json(R"({"at":"other"})"); });
    // The handler needs the port of the server it belongs to, which is known only once that server
    // exists. It captures this variable by reference, and the value must be filled in before the
    // first request.
    int own_port = 0;
    LoopbackServer own([&](const HttpRequest& r) {
        if (r.target == "/cross") return HttpReply::redirect(302, other.url("/landing"));
        // A relative target stays on the same scheme, host and port, so this is the redirect on
        // which the key is expected to travel along.
        if (r.target == "/same") return HttpReply::redirect(307, "/final");
        if (r.target == "/by-name")
            return HttpReply::redirect(301, "http://localhost:" + std::to_string(own_port) + "/final3");
        return HttpReply::json(R"({"at":"own"})");
    });
    own_port = own.port();

    const JsonFetch cross = http_get_json(own.url("/cross"), KEY);
    EXPECT_EQ(cross.error, "");
    EXPECT_EQ(cross.value->dump(), R"({"at":"other"})");

    const JsonFetch same = http_get_json(own.url("/same"), KEY);
    EXPECT_EQ(same.value->dump(), R"({"at":"own"})");

    const JsonFetch by_name = http_get_json(own.url("/by-name"), KEY);
    EXPECT_EQ(by_name.error, "");

    // Gives the header of the first request for a target, "-" if that request had none, and "no
    // request" if it never came. The last keeps a redirect that was not followed from passing as a
    // dropped key.
    auto auth_at = [](const LoopbackServer& server, const std::string& target) {
        for (const HttpRequest& r : server.requests()) {
            if (r.target == target) return r.has_header("authorization") ? r.header("authorization") : std::string("-");
        }
        return std::string("no request");
    };
    EXPECT_EQ(auth_at(own, "/cross"), "Bearer " + KEY);
    EXPECT_EQ(auth_at(other, "/landing"), "-");
    EXPECT_EQ(auth_at(own, "/same"), "Bearer " + KEY);
    EXPECT_EQ(auth_at(own, "/final"), "Bearer " + KEY);
    // Another host name for the same address is another host.
    EXPECT_EQ(auth_at(own, "/final3"), "-");
}

// Every later request of this program trusts the TLS server's certificate.
void trust(const LoopbackServer& server) {
    // Starts from the current default so that the authorities already in it are kept, then
    // installs the extended copy for the whole process. A test calls this before its first https
    // request.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(QSslCertificate(QByteArray::fromStdString(server.certificate_pem())));
    QSslConfiguration::setDefaultConfiguration(config);
}

TEST(HttpRedirect, AMoveToHttpsOnTheSameHostSaysTheKeyStayedBehind) {
    if (!LoopbackServer::tls_available()) GTEST_SKIP() << "this build's loopback server has no TLS";
    LoopbackServer secure(
        [](const HttpRequest& r) {
            // If the key did arrive, this reply would be a success with an empty error, and the
            // comparison with the expected 401 message would fail.
            if (r.has_header("authorization")) return HttpReply::json("{}");
            return HttpReply::make(401, "Unauthorized", R"({"error":"no key"})");
        },
        LoopbackServer::Tls{});
    trust(secure);
    const std::string secure_port = std::to_string(secure.port());
    LoopbackServer plain([&](const HttpRequest& r) {
        if (r.target == "/same") return HttpReply::redirect(301, "https://127.0.0.1:" + secure_port + "/v1/models");
        return HttpReply::redirect(301, "https://localhost:" + secure_port + "/v1/models");
    });
    // On the same host the message opens with advice to store the https address and leaves out the
    // usual 401 hint, since the key was never presented. On another host name the ordinary 401
    // message is expected.
    const struct {
        const char* path;
        std::string error;
    } cases[] = {
        {"/same",
         "網址已轉到 https，為了安全，Key 沒有跟著送出。請把呼叫網址改存成 https:// 開頭的網址再試。\n"
         "HTTP 401 Unauthorized\n{\"error\":\"no key\"}"},
        // Another host is another server: the key stayed behind for that reason, and the hint stands.
        {"/other",
         "HTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。\n{\"error\":\"no key\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const JsonFetch got = http_get_json(plain.url(c.path), KEY);
        EXPECT_EQ(got.error, c.error);
    }
    EXPECT_EQ(quota_status(http_get_json(plain.url("/same"), KEY).error), QuotaStatus::error);  // not a rejected key
    EXPECT_EQ(plain.requests().at(0).header("authorization"), "Bearer " + KEY);
    // Two requests from the cases and one from the quota check; the count also shows that the loop
    // below has something to examine.
    ASSERT_EQ(secure.request_count(), 3u);
    for (const HttpRequest& r : secure.requests()) EXPECT_FALSE(r.has_header("authorization"));
}

TEST(HttpRedirect, OnceDroppedAuthorizationStaysDroppedOnTheWayBack) {
    // The two servers redirect to each other, so one must be named before it exists. The pointer
    // is empty until the next server is built, and the handler follows it only when a request
    // comes in.
    std::unique_ptr<LoopbackServer> own;
    LoopbackServer other([&](const HttpRequest&) { return HttpReply::redirect(302, own->url("/final")); });
    own = std::make_unique<LoopbackServer>([&](const HttpRequest& r) {
        if (r.target == "/chain") return HttpReply::redirect(302, other.url("/back"));
        return HttpReply::json(R"({"at":"own"})");
    });
    const JsonFetch got = http_get_json(own->url("/chain"), KEY);
    EXPECT_EQ(got.error, "");
    const std::vector<HttpRequest> seen = own->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("authorization"), "Bearer " + KEY);
    EXPECT_EQ(seen[1].target, "/final");
    // The chain is own, other, own again. Comparing only the current address with the first one
    // would bring the key back at this step; once dropped, it has to stay away.
    EXPECT_FALSE(seen[1].has_header("authorization"));
    EXPECT_FALSE(other.requests().at(0).has_header("authorization"));
}

TEST(HttpRedirect, TheTextFetchFollowsRedirectsAndALoopEndsInAMessage) {
    LoopbackServer target([](const HttpRequest&) { return HttpReply::make(200, "OK", "page", "text/html"); });
    LoopbackServer server([&](const HttpRequest& r) {
        if (r.target == "/moved") return HttpReply::redirect(301, target.url("/"));
        if (r.target == "/odd") return HttpReply::redirect(302, "file:///etc/passwd");
        // Any other target leads here, including /loop itself, so that fetch can end only through
        // the client's own limit.
        return HttpReply::redirect(302, "/loop");
    });
    EXPECT_EQ(http_get_text(server.url("/moved")).text, "page");

    const TextFetch loop_text = http_get_text(server.url("/loop"));
    EXPECT_EQ(loop_text.error, "TooManyRedirectsError: 轉址超過 10 次，已停止。");
    const JsonFetch loop_json = http_get_json(server.url("/loop"), KEY);
    EXPECT_EQ(loop_json.error, "TooManyRedirectsError: 轉址超過 10 次，已停止。");
    // Ten redirects are followed after the first request, making 11 requests per fetch; the text
    // and the JSON fetch together make 22.
    EXPECT_EQ(server.count_for("/loop"), 22u);

    // The refused target is named in the message, and the fetch ends with an error instead of
    // opening a local file.
    EXPECT_EQ(http_get_json(server.url("/odd"), KEY).error, "ValueError: 不允許轉址到：file:///etc/passwd");
}

TEST(HttpTimeout, EveryWaitEnds) {
    LoopbackServer server([](const HttpRequest& r) {
        HttpReply reply;
        if (r.target == "/silent") {
            reply.silent = true;
        } else {
            // The headers are complete here, so the wait that runs out is the one for the body.
            // That is why /trickle expects a different message from /silent, where no reply begins
            // at all.
            reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[";
            reply.trickle = true;
        }
        return reply;
    });
    // The short limit replaces the default to keep the test quick, and it reappears in the message
    // as given.
    EXPECT_EQ(http_get_json(server.url("/silent"), KEY, 0.5).error, "TimeoutError: 伺服器在 0.5 秒內沒有回應。");
    EXPECT_EQ(http_get_text(server.url("/silent"), 0.5).error, "TimeoutError: 伺服器在 0.5 秒內沒有回應。");
    EXPECT_EQ(http_get_json(server.url("/trickle"), KEY, 0.5).error, "TimeoutError: 讀取回應逾時（超過 0.5 秒）。");
    EXPECT_EQ(http_get_text(server.url("/trickle"), 0.5).error, "TimeoutError: 讀取回應逾時（超過 0.5 秒）。");
}

TEST(HttpConnection, RefusedConnectionsSayConnectionFailed) {
    const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/me/usage";
    const std::string json_error = http_get_json(url, KEY).error;
    EXPECT_EQ(json_error.rfind("連線失敗：", 0), 0u) << json_error;
    const std::string suffix = "\n" + OFFLINE_HINT;
    ASSERT_GT(json_error.size(), suffix.size());
    EXPECT_EQ(json_error.substr(json_error.size() - suffix.size()), suffix);
    // Exactly one line break: the reason from the network layer stays on one line and the hint
    // takes the second.
    EXPECT_EQ(std::count(json_error.begin(), json_error.end(), '\n'), 1);

    const std::string text_error = http_get_text(url).error;
    EXPECT_EQ(text_error.rfind("連線失敗：", 0), 0u) << text_error;
    EXPECT_EQ(text_error.find('\n'), std::string::npos);
}

TEST(HttpGetJson, AKeyAHeaderCannotCarryIsNeverSentNorShown) {
    LoopbackServer server([](const HttpRequest&) { return HttpReply::json("{}"); });
    // A line break would let the rest of the key start a header of its own. The second key is
    // built with its length, 10, because construction from a plain literal would stop at the NUL
    // and leave a valid "sk-abc". The others hold the control character DEL and letters outside
    // ASCII.
    const std::string keys[] = {"sk-abc\r\nX-Evil: 1", std::string("sk-abc\0def", 10), "sk-abc\x7f", "sk-ключ"};
    for (const std::string& key : keys) {
        const JsonFetch got = http_get_json(server.url("/me/usage"), key);
        EXPECT_EQ(got.error, "Key 的格式不正確（含有不允許的字元），請重新貼上 Key。");
        EXPECT_FALSE(got.value.has_value());
    }
    // The refusal has to come before any connection: the server has seen nothing, not even a
    // request without the key.
    EXPECT_EQ(server.request_count(), 0u);
}

TEST(Http, UnusableAddressesGiveKindAndMessageWithoutTheKey) {
    const struct {
        std::string url;
        std::string expected;
    } cases[] = {
        {"ftp://127.0.0.1/file", "ValueError: 網址無法使用：ftp://127.0.0.1/file"},
        {"", "ValueError: 網址無法使用："},
        {"127.0.0.1/me/usage", "ValueError: 網址無法使用：127.0.0.1/me/usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(http_get_text(c.url).error, c.expected);
        EXPECT_EQ(http_get_json(c.url, KEY).error, c.expected);
    }
    // The message for an unusable address quotes that address, so a key inside it has to be masked
    // there too. It differs from the key passed as an argument and can be recognised only by its
    // form.
    const std::string with_key = "nowhere?key=sk-proj-abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string error = http_get_json(with_key, KEY).error;
    EXPECT_EQ(error.rfind("ValueError: ", 0), 0u);
    EXPECT_EQ(error.find("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << error;
}

TEST(Http, RequestsRunOnSeveralWorkerThreadsAtOnce) {
    LoopbackServer server([](const HttpRequest& r) {
        HttpReply reply = HttpReply::json("{\"path\":\"" + r.target + "\"}");
        // The delay keeps the replies pending long enough for the six requests to overlap.
        reply.delay_ms = 200;
        return reply;
    });
    // Sized before the threads start, so no element moves while they run. Each thread writes only
    // its own slot and the results are read after all joins, which is why no lock is needed.
    std::vector<JsonFetch> results(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value; by reference, a thread could see it after the loop had
        // moved on.
        threads.emplace_back([&, i] { results[i] = http_get_json(server.url("/n" + std::to_string(i)), KEY); });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i].value.has_value()) << results[i].error;
        // Each reply repeats its request's path, so an answer handed to the wrong thread would
        // show up here.
        EXPECT_EQ((*results[i].value)["path"], "/n" + std::to_string(i));
    }
}

TEST(CheckForUpdate, ReadsTheDownloadPageOverHttp) {
    LoopbackServer server([](const HttpRequest& r) {
        if (r.target == "/down/") return HttpReply::make(500, "Internal Server Error", "", "text/html");
        // The running version is listed ahead of the newer one, so taking the first link found
        // would not pass.
        return HttpReply::make(200, "OK", "<a href=\"Tollvane-v1.6.3.zip\"></a><a href=\"Tollvane-v1.7.1.zip\"></a>",
                               "text/html");
    });
    const UpdateResult found = check_for_update("1.6.3", server.url("/releases/"));
    EXPECT_EQ(found.version, "1.7.1");
    // The page's link is relative and is resolved against the page address, whose closing slash
    // keeps "releases" in the result.
    EXPECT_EQ(found.url, server.url("/releases/Tollvane-v1.7.1.zip"));
    EXPECT_EQ(found.error, "");
    // The status line of the text fetch comes through unchanged as the update check's error.
    EXPECT_EQ(check_for_update("1.6.3", server.url("/down/")).error, "HTTP 500 Internal Server Error");
}

}  // namespace
}  // namespace tollvane
