/*
 * Listens on the loopback address and carries each accepted connection through one request and its
 * reply. Connection reads the request, lets decide judge it, and either answers a refusal itself
 * or starts a relay call. The relay side reports through Bridge, which posts each report onto io;
 * relay_event queues it and pump writes the queue one event at a time, until finish cancels the
 * call, writes the log line and closes. Connection state has no lock, so io must be run by one
 * thread only. A connection lives through the shared pointers its pending handlers hold.
 */
#include "router/router.h"

// Boost 1.74's Asio uses std::exchange in headers that do not include <utility> (fixed in later
// releases); GCC 12 in C++20 mode then fails to compile them.
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <deque>
#include <variant>

#include "platform/platform.h"
#include "util/errors.h"

namespace tollvane::router {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Set once before the head is read, so it covers head and body together, not each of them.
constexpr auto REQUEST_TIME_LIMIT = std::chrono::seconds(60);
constexpr std::uint32_t HEADER_LIMIT_BYTES = 64 * 1024;

const char* const CUT_BY_RELAY = "節點中途斷線";
const char* const NO_CLOSING_EVENT = "串流沒有結束事件就關閉了";
const char* const CLIENT_LEFT = "用戶端中途離開";

std::int64_t elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

}  // namespace

struct Router::Impl {
    Impl(RouteSource& s, Relay& r, RouteLog& l) : source(s), relay(r), log(l), acceptor(io), signals(io) {}

    void accept();

    RouteSource& source;
    Relay& relay;
    RouteLog& log;
    // The relay side posts onto `io` from its own thread, possibly after the Router is gone; it holds
    // this only as long as it posts.
    std::weak_ptr<Impl> self;
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    int port = 0;
};

namespace {

// What the relay side reported, waiting to be written in order.
struct Head {
    int status;
    Headers headers;
};
struct Piece {
    std::string bytes;
};
struct End {
    bool complete;
    std::string error;
};
using Event = std::variant<Head, Piece, End>;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Router::Impl& router, tcp::socket socket) : router_(router), stream_(std::move(socket)) {}

    ~Connection() {
        // Reached without finish when io is destroyed with handlers still pending; the relay call
        // must not run on for nobody.
        if (call_ && !finished_) call_->cancel();
    }

    void start() { read_head(); }

    // From the relay side, already on the listener's thread.
    void relay_event(Event event) {
        if (finished_) return;
        events_.push_back(std::move(event));
        pump();
    }

private:
    void read_head() {
        parser_.emplace();
        parser_->body_limit(BODY_LIMIT_BYTES);
        parser_->header_limit(HEADER_LIMIT_BYTES);
        stream_.expires_after(REQUEST_TIME_LIMIT);
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->on_head(ec);
        });
    }

    void on_head(beast::error_code ec) {
        if (ec) return close();
        const auto expect = parser_->get()[http::field::expect];
        if (expect.size() == 12 && beast::iequals(expect, "100-continue")) {
            // A client that waits for leave to send its body (curl does past 1 MB) gets it at once.
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            // The body is read only once this is written. The buffer merely refers to CONTINUE,
            // which is static so that it outlasts the write.
            asio::async_write(stream_, asio::buffer(CONTINUE), [self = shared_from_this()](beast::error_code e, std::size_t) {
                if (e) return self->close();
                self->read_body();
            });
            return;
        }
        read_body();
    }

    void read_body() {
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->on_request(ec);
        });
    }

    void on_request(beast::error_code ec) {
        // Counted from here, first_byte_ms leaves out the time the client took to send its body.
        arrived_ = Clock::now();
        const auto& request = parser_->get();
        entry_.method = std::string(request.method_string());
        entry_.target = std::string(request.target());
        // Tested before the general error, so that a limit hit while the body is read gets a 413
        // and a log line, where other errors just close the connection.
        if (ec == http::error::body_limit) {
            return refuse(Refusal{413, "body_too_large", "Tollvane 本機路由：要求的內容太大，不轉送。"});
        }
        if (ec) return close();
        // Without this the request deadline would also cut off a reply that takes longer.
        stream_.expires_never();

        Arrival arrival;
        arrival.method = entry_.method;
        arrival.target = entry_.target;
        for (const auto& field : request) arrival.headers.emplace_back(field.name_string(), field.value());
        arrival.body = std::move(parser_->get().body());

        // The view at arrival stays with this request, whatever the store says later.
        const std::shared_ptr<const RouteTable> table = router_.source.current();
        std::variant<Refusal, Forward> decision = decide(arrival, *table, router_.port);
        if (auto* refusal = std::get_if<Refusal>(&decision)) return refuse(*refusal);

        Forward& forward = std::get<Forward>(decision);
        entry_.endpoint = forward.endpoint;
        head_only_ = entry_.method == "HEAD";
        // The bridge holds weak pointers, so a relay call does not keep the connection alive. Its
        // reports are posted, not run inside start, so call_ is set before the first one is
        // handled.
        call_ = router_.relay.start(forward, std::make_shared<Bridge>(weak_from_this(), router_.self));
        watch_client();
    }

    // Reads what the client might still send while the reply is under way. An end or an error there
    // means the client has gone.
    void watch_client() {
        // This pending read also keeps the connection alive while nothing is being written and the
        // relay is silent. What it reads is thrown away: a connection serves one request.
        stream_.async_read_some(asio::buffer(probe_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // finish closes the socket, which ends this read too; that must not be taken for the
            // client leaving.
            if (self->finished_) return;
            if (!ec) return self->watch_client();
            self->entry_.note = CLIENT_LEFT;
            self->finish();
        });
    }

    void refuse(const Refusal& refusal) {
        // Shared with the handler because async_write only refers to the response, which has to
        // last until the write is done.
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(refusal.status), 11, error_body(refusal));
        response->set(http::field::content_type, "application/json");
        response->keep_alive(false);
        response->prepare_payload();
        entry_.status = refusal.status;
        entry_.first_byte_ms = elapsed_ms(arrived_);
        entry_.bytes = response->body().size();
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code, std::size_t) {
            self->finish();
        });
    }

    void pump() {
        // One write at a time: Asio does not allow two overlapping writes on a stream. The
        // handlers for head and piece clear writing_ and call pump again, which keeps the events
        // in order.
        if (writing_ || events_.empty() || finished_) return;
        Event event = std::move(events_.front());
        events_.pop_front();
        if (auto* head = std::get_if<Head>(&event)) return write_head(*head);
        if (auto* piece = std::get_if<Piece>(&event)) return write_piece(std::move(piece->bytes));
        const End& end = std::get<End>(event);
        if (!head_sent_) {
            // No reply came at all: the client gets the reason instead of a dropped connection.
            return refuse(Refusal{502, "relay_unreachable",
                                  "Tollvane 本機路由：節點「" + entry_.endpoint + "」沒有回應：" + end.error});
        }
        if (!end.complete || (event_stream_ && !stream_end_.closed())) {
            // Closed without the last chunk or the closing event: the client sees the reply end
            // unfinished, not a hang and not a whole reply.
            const std::string why = !end.error.empty() ? end.error : end.complete ? NO_CLOSING_EVENT : "";
            // The relay's own reason comes first. A reply reported complete but without a closing
            // event gets NO_CLOSING_EVENT, and a cut with no reason leaves CUT_BY_RELAY alone.
            entry_.note = CUT_BY_RELAY + (why.empty() ? std::string() : "：" + why);
            return finish();
        }
        if (!chunked_) return finish();
        writing_ = true;
        asio::async_write(stream_, http::make_chunk_last(), [self = shared_from_this()](beast::error_code, std::size_t) {
            self->writing_ = false;
            self->finish();
        });
    }

    void write_head(const Head& head) {
        head_sent_ = true;
        event_stream_ = is_event_stream(head.headers);
        entry_.status = head.status;
        response_.result(static_cast<unsigned>(head.status));
        // insert keeps repeated headers such as Set-Cookie, where set would leave only the last.
        for (const auto& [name, value] : reply_headers(head.headers)) response_.insert(name, value);
        response_.keep_alive(false);
        // HTTP gives these replies no body, so chunked framing stays off and write_piece drops
        // what comes. For the others reply_headers has removed the length, hence chunks.
        const bool no_body = head_only_ || head.status == 204 || head.status == 304 || head.status < 200;
        chunked_ = !no_body;
        if (chunked_) response_.chunked(true);
        serializer_.emplace(response_);
        writing_ = true;
        http::async_write_header(stream_, *serializer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            self->entry_.first_byte_ms = elapsed_ms(self->arrived_);
            if (ec) {
                self->entry_.note = CLIENT_LEFT;
                return self->finish();
            }
            self->pump();
        });
    }

    void write_piece(std::string bytes) {
        // An empty chunk would mark the end of the body, so it is not written. more is still
        // called, since the relay side is told of each piece that has been dealt with.
        if (!chunked_ || bytes.empty()) {
            call_->more();
            return pump();
        }
        if (event_stream_) stream_end_.feed(bytes);
        // make_chunk does not copy the bytes, so they must stay in place until the handler runs.
        piece_ = std::move(bytes);
        writing_ = true;
        asio::async_write(stream_, http::make_chunk(asio::buffer(piece_)), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            if (ec) {
                self->entry_.note = CLIENT_LEFT;
                return self->finish();
            }
            self->entry_.bytes += self->piece_.size();
            // Called only after the write, so that the client's pace can hold the relay back
            // instead of letting events_ fill up.
            self->call_->more();
            self->pump();
        });
    }

    // Ends the exchange once: the relay request (if still running) is cancelled, the line logged, the
    // connection closed.
    void finish() {
        if (finished_) return;
        // Set before the rest, so that reports and the probe read completing later do nothing.
        finished_ = true;
        if (call_) call_->cancel();
        if (!entry_.method.empty()) router_.log.write(log_line(entry_, local_now()));
        close();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    // The relay side's reports, carried onto the listener's thread; dropped once the connection is gone.
    class Bridge : public Receiver {
    public:
        Bridge(std::weak_ptr<Connection> connection, std::weak_ptr<Router::Impl> router)
            : connection_(std::move(connection)), router_(std::move(router)) {}
        void head(int status, Headers headers) override { send(Head{status, std::move(headers)}); }
        void data(std::string bytes) override { send(Piece{std::move(bytes)}); }
        void end(bool complete, std::string error) override { send(End{complete, std::move(error)}); }

    private:
        void send(Event event) {
            // Held until the post is done, so that io cannot vanish under it; null once Impl is
            // gone.
            const std::shared_ptr<Router::Impl> router = router_.lock();
            if (!router) return;
            asio::post(router->io, [connection = connection_, event = std::move(event)]() mutable {
                // Locked here, on the listener's thread, and not in send, so that the relay's
                // thread takes no part in owning the connection.
                if (const auto alive = connection.lock()) alive->relay_event(std::move(event));
            });
        }
        std::weak_ptr<Connection> connection_;
        std::weak_ptr<Router::Impl> router_;
    };

    Router::Impl& router_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Clock::time_point arrived_ = Clock::now();
    LogEntry entry_;
    std::shared_ptr<RelayCall> call_;
    std::deque<Event> events_;
    http::response<http::empty_body> response_;
    std::optional<http::response_serializer<http::empty_body>> serializer_;
    std::string piece_;
    char probe_[512];
    bool head_only_ = false;
    bool head_sent_ = false;
    bool chunked_ = false;
    bool writing_ = false;
    bool finished_ = false;
    bool event_stream_ = false;
    StreamEnd stream_end_;
};

}  // namespace

void Router::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (!ec) std::make_shared<Connection>(*this, std::move(socket))->start();
        accept();
    });
}

Router::Router(int port, RouteSource& source, Relay& relay, RouteLog& log)
    : impl_(std::make_shared<Impl>(source, relay, log)) {
    // Cannot be done in Impl's constructor, where no shared pointer exists yet, and must precede
    // accept, since each Bridge gets a copy.
    impl_->self = impl_;
    const tcp::endpoint where(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    beast::error_code ec;
    impl_->acceptor.open(where.protocol(), ec);
    // Runs between open and bind. Each step is skipped once ec is set, so the first error is the
    // one reported.
    if (!ec && !platform::prepare_listening_socket(static_cast<std::uintptr_t>(impl_->acceptor.native_handle())))
        ec = asio::error::invalid_argument;
    if (!ec) impl_->acceptor.bind(where, ec);
    if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        const std::string place = "127.0.0.1:" + std::to_string(port);
        if (ec == asio::error::address_in_use || ec == asio::error::access_denied)
            throw OSError("連接埠 " + place + " 已經有別的程式在用。", ec.value());
        throw OSError("本機路由無法在 " + place + " 上等候連線（錯誤 " + std::to_string(ec.value()) + "）。", ec.value());
    }
    // With port 0 the system picks one; decide needs the real number to recognise the router's own
    // address.
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->accept();
}

Router::~Router() {
    stop();
    beast::error_code ignored;
    // A bridge may keep Impl alive a little longer, so the port is given up here and not left to
    // Impl's end.
    impl_->acceptor.close(ignored);
}

int Router::port() const { return impl_->port; }

void Router::run() { impl_->io.run(); }

// Handlers still queued do not run, so exchanges under way end without a log line.
void Router::stop() { impl_->io.stop(); }

void Router::stop_on_signals() {
    impl_->signals.add(SIGINT);
    impl_->signals.add(SIGTERM);
    impl_->signals.async_wait([impl = impl_.get()](beast::error_code ec, int) {
        if (!ec) impl->io.stop();
    });
}

}  // namespace tollvane::router
