/*
 * Fetches a page or a JSON document with one blocking GET per call, and turns each outcome into a
 * text or an error message. http_get_text and http_get_json both go through fetch, which checks
 * the URL, sets one deadline for the whole call and runs exchange once per hop. exchange drives
 * Qt's asynchronous reply with a local event loop and sorts the end into an Outcome. fetch
 * consumes redirect outcomes itself, so its callers see a body, an offline state or another
 * failure. The one state that calls share is the shutdown flag, and once set it makes running and
 * later requests end as cancelled.
 */
#include "net_qt/http.h"

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>

#include "environment/constants.h"
#include "secrets/secrets.h"
#include "util/i18n.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace {

// Atomic because http_shutdown may set it on one thread while requests on others read it. Nothing
// here sets it back to false.
std::atomic<bool> g_shutting_down{false};

// The two body limits end differently: http_get_text uses what was read up to the limit, while
// http_get_json turns a longer body into an error.
constexpr qint64 TEXT_BODY_LIMIT = 2'000'000;
constexpr qint64 JSON_BODY_LIMIT = 4'000'000;
// An error reply is only read for its first 400 characters; 4 bytes each at most.
constexpr qint64 ERROR_BODY_LIMIT = 1600;
constexpr int ERROR_DETAIL_CHARS = 400;
// Redirects followed, not requests made: hop counts from 0, so ten redirects mean up to eleven
// requests, and a redirect in the eleventh answer ends the fetch.
constexpr int MAX_REDIRECTS = 10;

const char* const KEY_HEADER_MESSAGE = TV_NOOP("net_qt", "Key 的格式不正確（含有不允許的字元），請重新貼上 Key。");
const char* const CANCELLED_MESSAGE = TV_NOOP("net_qt", "程式正在結束，請求已取消。");
const char* const MOVED_TO_HTTPS_MESSAGE =
    TV_NOOP("net_qt", "網址已轉到 https，為了安全，Key 沒有跟著送出。請把呼叫網址改存成 https:// 開頭的網址再試。");

std::string ss(const QString& text) { return text.toStdString(); }

// Proxies as the system configures them, for this manager only (the process-wide switch is left alone).
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

enum class Outcome {
    body,      // a status line and (part of) a body arrived
    redirect,  // a redirect status with a usable Location
    offline,   // no connection: refused, unknown host, TLS failure, time-out while connecting
    other,     // any other failure; kind and message set
};

// Result of one hop. The default is a failure, so an early return in exchange only fills in kind
// and message; status, reason and body are meant for Outcome::body, and location for
// Outcome::redirect.
struct Exchange {
    Outcome outcome = Outcome::other;
    int status = 0;
    QString reason;
    QByteArray body;
    bool cut = false;  // a successful body went on past the limit; `body` holds the limit's worth
    QUrl location;
    std::string kind;
    std::string message;
};

// 300 and 304 are left out on purpose of the loop in fetch: they end as a body outcome with a
// status outside 200-299, which both callers report as an error.
bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString standard_reason(int status) {
    // HTTP/2 carries no reason phrase; the status line still reads like HTTP/1.1.
    switch (status) {
        case 300:
            return QStringLiteral("Multiple Choices");
        case 301:
            return QStringLiteral("Moved Permanently");
        case 302:
            return QStringLiteral("Found");
        case 303:
            return QStringLiteral("See Other");
        case 304:
            return QStringLiteral("Not Modified");
        case 307:
            return QStringLiteral("Temporary Redirect");
        case 308:
            return QStringLiteral("Permanent Redirect");
        case 400:
            return QStringLiteral("Bad Request");
        case 401:
            return QStringLiteral("Unauthorized");
        case 402:
            return QStringLiteral("Payment Required");
        case 403:
            return QStringLiteral("Forbidden");
        case 404:
            return QStringLiteral("Not Found");
        case 405:
            return QStringLiteral("Method Not Allowed");
        case 407:
            return QStringLiteral("Proxy Authentication Required");
        case 408:
            return QStringLiteral("Request Timeout");
        case 409:
            return QStringLiteral("Conflict");
        case 410:
            return QStringLiteral("Gone");
        case 413:
            return QStringLiteral("Content Too Large");
        case 418:
            return QStringLiteral("I'm a teapot");
        case 422:
            return QStringLiteral("Unprocessable Content");
        case 429:
            return QStringLiteral("Too Many Requests");
        case 500:
            return QStringLiteral("Internal Server Error");
        case 501:
            return QStringLiteral("Not Implemented");
        case 502:
            return QStringLiteral("Bad Gateway");
        case 503:
            return QStringLiteral("Service Unavailable");
        case 504:
            return QStringLiteral("Gateway Timeout");
        default:
            return {};
    }
}

// The enumerator's own name, such as "RemoteHostClosedError", serves as the error kind; valueToKey
// gives null for a value the enum does not list.
std::string error_enum_name(QNetworkReply::NetworkError code) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return key != nullptr ? std::string(key) : std::string("NetworkError");
}

bool is_transport_error(QNetworkReply::NetworkError code) {
    // 1-199: the connection or the proxy; 200 and up are derived from the reply's status or content.
    return code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied;
}

// Applied to the caller's URL and to each redirect target, so a Location with another scheme, such
// as file:, ends the fetch instead of reaching the manager.
bool usable_url(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int effective_port(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool same_origin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effective_port(a) == effective_port(b);
}

std::string seconds_text(double seconds) {
    if (seconds == std::floor(seconds) && seconds < 1e9) return std::to_string(static_cast<long long>(seconds));
    std::string text = std::to_string(seconds);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

struct Headers {
    QByteArray accept;
    // Empty when no credentials are sent. fetch resets it at the first hop to another origin, and
    // works on its own copy of the struct.
    std::optional<QByteArray> authorization;
};

// One GET without following redirects. Reads at most `body_limit` bytes of a successful body (one more
// to tell a body that fits from one that is cut) and a short prefix of an error body; the whole exchange
// ends by `deadline` at the latest.
Exchange exchange(QNetworkAccessManager& manager, const QUrl& url, const Headers& headers, qint64 body_limit,
                  std::chrono::steady_clock::time_point deadline, double timeout_seconds) {
    QNetworkRequest request(url);
    // Redirects come back as ordinary replies, so that fetch can check the target and drop
    // Authorization before the next request leaves.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Cookies are neither sent nor stored, so one set by a redirecting server does not travel to
    // the next hop.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", headers.accept);
    // Set by us, so Qt neither asks for nor unpacks compressed bodies: the limit counts real bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("User-Agent", QByteArray("tollvane/") + QByteArray(APP_VERSION));
    if (headers.authorization) request.setRawHeader("Authorization", *headers.authorization);

    Exchange result;
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    // Set once the request has gone out. It separates "never got through" (offline) from
    // "connected, but no answer" when no status arrives.
    bool sent = false;
    bool have_status = false;
    bool timed_out = false;
    bool cancelled = false;
    bool enough = false;  // we stopped reading on purpose
    // One byte more than allowed: with a limit of 2,000,000, reading 2,000,001 bytes proves that
    // the body is too long, while a body of exactly 2,000,000 never reaches the limit.
    qint64 limit = body_limit + 1;

    // Runs before the first read, because the status decides how much of the body is wanted. The
    // attribute stays invalid until the response headers are in, so it may be called early and
    // often.
    auto take_status = [&] {
        if (have_status) return;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!code.isValid()) return;
        have_status = true;
        result.status = code.toInt();
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        if (result.reason.isEmpty()) result.reason = standard_reason(result.status);
        if (is_redirect(result.status) || result.status < 200) {
            // With no room at all, drain finds 0 >= 0 and aborts at once: the body of a redirect
            // is not waited for.
            limit = 0;
        } else if (result.status >= 300) {
            limit = ERROR_BODY_LIMIT;
        }
    };
    // Connected to both data signals and called once more after the loop. Each call reads no more
    // than the room left under the limit.
    auto drain = [&] {
        take_status();
        if (!have_status || enough) return;
        const qint64 room = limit - result.body.size();
        if (room > 0 && reply->isOpen()) result.body += reply->read(room);
        if (result.body.size() >= limit) {
            // Set before abort(), which can emit signals while it runs: a nested drain then
            // returns at once, and the code after the loop can tell this abort from a real
            // failure.
            enough = true;
            reply->abort();
        }
    };

    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { sent = true; });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, drain);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer deadline_timer;
    deadline_timer.setSingleShot(true);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The deadline is shared by all hops: if the first took 4 of 10 seconds, the second gets about
    // 6. A deadline already passed would give a negative interval, so at least 1 ms is set and the
    // time-out still takes its normal path.
    deadline_timer.setInterval(static_cast<int>(std::clamp<long long>(left.count(), 1, INT_MAX)));
    QObject::connect(&deadline_timer, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    // http_shutdown only sets a flag and touches no object of this thread; this timer notices it
    // and aborts the reply on the thread that owns it.
    QTimer shutdown_poll;
    shutdown_poll.setInterval(50);
    QObject::connect(&shutdown_poll, &QTimer::timeout, &loop, [&] {
        if (!g_shutting_down.load()) return;
        cancelled = true;
        reply->abort();
    });

    // A reply that is finished already may have emitted its signal, and the loop would then wait
    // for a quit that does not come.
    if (!reply->isFinished()) {
        deadline_timer.start();
        shutdown_poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Picks up the status and any bytes that no signal has delivered yet. After an abort it adds
    // nothing, since the reply is closed by then.
    drain();
    // Everything needed later is copied out here, before the reply is deleted. The manager does
    // not delete replies itself, as fetch turns that off.
    const QNetworkReply::NetworkError error = reply->error();
    const QString error_text = reply->errorString();
    const QUrl reply_url = reply->url();
    const QByteArray location = reply->rawHeader("Location");
    // Disconnected first, so that nothing emitted during destruction runs the lambdas above.
    reply->disconnect();
    delete reply;

    // Checked before all else: a shutdown overrides even a status or a partial body that has
    // already arrived.
    if (cancelled) {
        result.kind = "OperationCanceledError";
        result.message = tv_tr("net_qt", CANCELLED_MESSAGE);
        return result;
    }
    // No answer at all. A time-out before the request was sent counts as offline, one after it as
    // TimeoutError.
    if (!have_status) {
        if (timed_out) {
            if (sent) {
                result.kind = "TimeoutError";
                result.message = arg(tv_tr("net_qt", "伺服器在 %1 秒內沒有回應。"), {seconds_text(timeout_seconds)});
            } else {
                result.outcome = Outcome::offline;
                result.message = arg(tv_tr("net_qt", "連線逾時（%1 秒）"), {seconds_text(timeout_seconds)});
            }
            return result;
        }
        // Once the request is sent, a broken connection is no longer "offline": it falls through
        // and is reported under its own error name.
        if (!sent && is_transport_error(error)) {
            result.outcome = Outcome::offline;
            result.message = ss(error_text);
            return result;
        }
        result.kind = error_enum_name(error);
        result.message = ss(error_text);
        return result;
    }
    // A redirect status without a Location cannot be followed; it drops through to Outcome::body
    // and is shown as a plain status error.
    if (is_redirect(result.status) && !location.isEmpty()) {
        result.location = reply_url.resolved(QUrl::fromEncoded(location));
        result.outcome = Outcome::redirect;
        return result;
    }
    // `enough` must be excluded: our own abort leaves OperationCanceledError on the reply, which
    // is_transport_error would take for a lost connection although the read went as planned.
    if (result.status >= 200 && result.status < 300 && !enough) {
        if (timed_out) {
            result.kind = "TimeoutError";
            result.message = arg(tv_tr("net_qt", "讀取回應逾時（超過 %1 秒）。"), {seconds_text(timeout_seconds)});
            return result;
        }
        if (is_transport_error(error)) {
            result.kind = error_enum_name(error);
            result.message = ss(error_text);
            return result;
        }
    }
    // The extra byte has served its purpose: 2,000,001 bytes read are trimmed to 2,000,000 and
    // marked as cut.
    if (result.status >= 200 && result.status < 300 && result.body.size() > body_limit) {
        result.cut = true;
        result.body.truncate(body_limit);
    }
    // An error body cut short by the clock or the connection still gives its status line.
    result.outcome = Outcome::body;
    return result;
}

struct Fetched {
    Outcome outcome = Outcome::other;
    int status = 0;
    QString reason;
    QByteArray body;
    bool cut = false;
    std::string kind;
    std::string message;
    bool moved_to_https = false;  // Authorization was dropped at a hop from http to https on the same host
};

// Ports are not compared, since the move from http to https normally changes the default port from
// 80 to 443 as well.
bool upgrades_to_https(const QUrl& from, const QUrl& to) {
    return from.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
           to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           from.host().compare(to.host(), Qt::CaseInsensitive) == 0;
}

// Follows redirects hop by hop. With `keep_auth_same_origin`, the Authorization header goes only to
// hops on the scheme, host and port of the hop before; once dropped it stays dropped.
Fetched fetch(const std::string& url_text, Headers headers, qint64 body_limit, double timeout_seconds) {
    Fetched fetched;
    // Strict parsing leaves a malformed address invalid, to be refused below, where the tolerant
    // mode would try to correct it.
    QUrl url(QString::fromStdString(url_text), QUrl::StrictMode);
    if (!usable_url(url)) {
        fetched.kind = "ValueError";
        fetched.message = arg(tv_tr("net_qt", "網址無法使用：%1"), {url_text});
        return fetched;
    }
    if (g_shutting_down.load()) {
        fetched.kind = "OperationCanceledError";
        fetched.message = tv_tr("net_qt", CANCELLED_MESSAGE);
        return fetched;
    }
    double seconds = timeout_seconds;
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(seconds > 0)) seconds = 0.001;
    // One day at most, 86,400,000 ms, which fits the int interval of the deadline timer.
    seconds = std::min(seconds, 86400.0);
    // Rounded up, so a fraction of a millisecond does not become zero. The steady clock is not
    // moved by changes to the system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));

    // A manager belongs to the thread that created it; one per call lets several worker threads
    // fetch at the same time. It outlives the hops, so they can share connections.
    QNetworkAccessManager manager;
    // The manager takes ownership of the factory and deletes it.
    manager.setProxyFactory(new SystemProxies);
    manager.setAutoDeleteReplies(false);
    // With it on, Qt could turn http into https by itself, and the origin check below would
    // compare addresses that were not the ones used.
    manager.setStrictTransportSecurityEnabled(false);

    for (int hop = 0;; ++hop) {
        Exchange ex = exchange(manager, url, headers, body_limit, deadline, seconds);
        if (ex.outcome != Outcome::redirect) {
            fetched.outcome = ex.outcome;
            fetched.status = ex.status;
            fetched.reason = ex.reason;
            fetched.body = std::move(ex.body);
            fetched.cut = ex.cut;
            fetched.kind = std::move(ex.kind);
            fetched.message = std::move(ex.message);
            return fetched;
        }
        if (hop >= MAX_REDIRECTS) {
            fetched.kind = "TooManyRedirectsError";
            fetched.message = arg(tv_tr("net_qt", "轉址超過 %1 次，已停止。"), {std::to_string(MAX_REDIRECTS)});
            return fetched;
        }
        if (!usable_url(ex.location)) {
            fetched.kind = "ValueError";
            fetched.message = arg(tv_tr("net_qt", "不允許轉址到：%1"), {ss(ex.location.toString())});
            return fetched;
        }
        if (headers.authorization && !same_origin(url, ex.location)) {
            headers.authorization.reset();
            fetched.moved_to_https = upgrades_to_https(url, ex.location);
        }
        url = ex.location;
    }
}

// Gives "HTTP 404 Not Found", or just "HTTP 599" when neither the server nor standard_reason
// supplies a phrase.
std::string status_line(const Fetched& fetched) {
    // HTTP/2 and unlisted codes come without a reason phrase.
    const std::string reason = ss(fetched.reason);
    return "HTTP " + std::to_string(fetched.status) + (reason.empty() ? "" : " " + reason);
}

// Advice for the statuses that have a known cause; empty for the rest, and http_get_json then
// shows the status without a hint.
std::string status_hint(int status) {
    switch (status) {
        case 401:
            return tv_tr("net_qt", "API Key 遺失、格式不是 Bearer token，或 key 不存在。");
        case 403:
            return tv_tr("net_qt", "模型未被允許、流量被限制，或 OpenAI token / USD 餘額已用完。");
        case 404:
            return tv_tr("net_qt", "端點不支援。");
        case 429:
            return tv_tr("net_qt", "請求過於頻繁，超過同時請求上限。");
        default:
            return {};
    }
}

// Counts UTF-8 characters, not bytes, stepping by the length each lead byte announces; the text
// must therefore be valid UTF-8. For "é12" and a count of 2, pos goes 0, 2, 3 and the result is
// "é1". The final min covers a sequence that runs past the end.
std::string first_chars(const std::string& text, int count) {
    std::size_t pos = 0;
    for (int n = 0; n < count && pos < text.size(); ++n) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        pos += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    return text.substr(0, std::min(pos, text.size()));
}

// A body cut at its limit may end in the first characters of the key.
std::string without_key_start(std::string text, std::string_view key) {
    if (key.empty()) return text;
    // Longest candidate first, so that the whole fragment goes. With the key "sk-abc" and a text
    // ending in "sk-a", lengths 5 and then 4 are tried, and four bytes are removed. The full key
    // is not tried here, as scrubbing has already run.
    for (std::size_t n = std::min(text.size(), key.size() - 1); n > 0; --n) {
        if (text.ends_with(key.substr(0, n))) {
            text.resize(text.size() - n);
            break;
        }
    }
    return text;
}

// Printable ASCII only. A line break in the key would end the header line and start another. The
// cast matters where char is signed: bytes from 0x80 up would otherwise compare as negative. An
// empty key passes.
bool key_fits_header(std::string_view key) {
    return std::all_of(key.begin(), key.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
}

}  // namespace

// Returns at once without waiting for the requests; each one notices the flag at its next 50 ms
// poll, or in fetch before it starts.
void http_shutdown() { g_shutting_down.store(true); }

// Fills either text or error. `cut` is not looked at: a page beyond the limit yields its
// beginning, which can still name what the caller searches for.
TextFetch http_get_text(const std::string& url, double timeout_seconds) {
    Headers headers;
    headers.accept = "text/html";
    const Fetched fetched = fetch(url, headers, TEXT_BODY_LIMIT, timeout_seconds);
    TextFetch result;
    switch (fetched.outcome) {
        case Outcome::body:
            if (fetched.status >= 200 && fetched.status < 300) {
                result.text = decode_utf8_replace(std::string_view(fetched.body.constData(), fetched.body.size()));
            } else {
                result.error = status_line(fetched);
            }
            break;
        case Outcome::offline:
            result.error = arg(tv_tr("net_qt", "連線失敗：%1"), {fetched.message});
            break;
        // Covers Outcome::other. A redirect does not get here, since fetch follows it or ends with
        // an error of its own.
        default:
            result.error = fetched.kind + ": " + fetched.message;
            break;
    }
    return result;
}

// The key is checked before any request is made. From then on, each error text that can carry
// words from the server or the network layer passes through scrub_secrets with the key.
JsonFetch http_get_json(const std::string& url, const std::string& key, double timeout_seconds) {
    JsonFetch result;
    if (!key_fits_header(key)) {
        result.error = tv_tr("net_qt", KEY_HEADER_MESSAGE);
        return result;
    }
    Headers headers;
    headers.accept = "application/json";
    headers.authorization = QByteArray("Bearer ") + QByteArray::fromStdString(key);
    const Fetched fetched = fetch(url, headers, JSON_BODY_LIMIT, timeout_seconds);
    switch (fetched.outcome) {
        case Outcome::body: {
            // Only a successful body is cut; its start alone is no JSON.
            if (fetched.cut) {
                result.error = arg(tv_tr("net_qt", "伺服器回應太大（超過 %1 位元組），不予讀取。"),
                                   {group_thousands(JSON_BODY_LIMIT)});
                break;
            }
            const std::string text =
                decode_utf8_replace(std::string_view(fetched.body.constData(), fetched.body.size()));
            if (fetched.status < 200 || fetched.status >= 300) {
                // Scrubbed before it is cut: a key cut in two would no longer be found.
                std::string detail = scrub_secrets(text, key);
                // A body this long was stopped at the limit, so a key at its end may be incomplete
                // and escape the scrubber, which has to see it whole.
                if (fetched.body.size() >= ERROR_BODY_LIMIT) detail = without_key_start(detail, key);
                detail = first_chars(detail, ERROR_DETAIL_CHARS);
                // The reason phrase comes from the server too and could repeat the key.
                const std::string status = scrub_secrets(status_line(fetched), key);
                if (fetched.moved_to_https) {
                    // The server answered a request without the key, and the status's own hint would blame
                    // the key. The move comes first: the log shows the first line, and the badge takes a 401
                    // there for a rejected key.
                    result.error = trim(tv_tr("net_qt", MOVED_TO_HTTPS_MESSAGE) + "\n" + status + "\n" + detail);
                    break;
                }
                // The hint is our own text and says "Bearer token", which the scrubber would take for a
                // token: only what the server sent goes through it.
                const std::string hint = status_hint(fetched.status);
                const std::string head = hint.empty() ? arg(tv_tr("net_qt", "%1。"), {status})
                                                      : arg(tv_tr("net_qt", "%1。%2"), {status, hint});
                // trim removes the line break left over when the server sent no detail.
                result.error = trim(head + "\n" + detail);
                break;
            }
            result = read_json_reply(text, key);
            break;
        }
        case Outcome::offline:
            result.error = scrub_secrets(
                arg(tv_tr("net_qt", "連線失敗：%1\n（請確認網路，校外可能需要連 VPN）"), {fetched.message}), key);
            break;
        default:
            // The message can quote a redirect target, and a server may have put the key into that
            // address.
            result.error = scrub_secrets(fetched.kind + ": " + fetched.message, key);
            break;
    }
    return result;
}

}  // namespace tollvane
