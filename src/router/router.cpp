#include "router/router.h"

// Boost 1.74's Asio uses std::exchange in headers that do not include <utility> (fixed in later
// releases); GCC 12 in C++20 mode then fails to compile them.
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <deque>
#include <variant>

#include "files/atomic_write.h"
#include "platform/platform.h"
#include "secrets/secrets.h"
#include "util/errors.h"
#include "util/i18n.h"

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

const char* const CUT_BY_RELAY = TV_NOOP("router", "節點中途斷線");
const char* const NO_CLOSING_EVENT = TV_NOOP("router", "串流沒有結束事件就關閉了");
const char* const CLIENT_LEFT = TV_NOOP("router", "用戶端中途離開");

// The start of an event stream that is held back while it is still unknown whether the relay answers or
// fails; a relay that sends more than this before its first real event is taken as answering.
constexpr std::size_t HOLD_LIMIT_BYTES = 1024 * 1024;
// The health file is written at most this often.
constexpr auto HEALTH_WRITE_INTERVAL = std::chrono::milliseconds(500);

std::string chunk_of(const std::string& bytes) {
    char size[20];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

std::int64_t elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

}  // namespace

struct Router::Impl {
    Impl(RouteSource& s, Relay& r, RouteLog& l, std::filesystem::path h)
        : source(s), relay(r), log(l), health_file(std::move(h)), acceptor(io), signals(io), health_timer(io) {}

    void accept();
    // The store's view as it is now: its timing and keys reach the health (a changed key lets its
    // endpoint back in).
    std::shared_ptr<const RouteTable> table_now();
    // Something in the health changed: the file is written soon, at most once per interval.
    void health_changed();
    void write_health();

    RouteSource& source;
    Relay& relay;
    RouteLog& log;
    Health health;
    std::filesystem::path health_file;  // empty: none written
    std::uint64_t health_written = ~std::uint64_t{0};
    bool health_pending = false;
    // The relay side posts onto `io` from its own thread, possibly after the Router is gone; it holds
    // this only as long as it posts.
    std::weak_ptr<Impl> self;
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::signal_set signals;
    asio::steady_timer health_timer;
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
    bool taken = false;  // already acknowledged to the relay side (held back while deciding)
};
struct End {
    bool complete;
    std::string error;
    bool tls;
};
using Event = std::variant<Head, Piece, End>;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Router::Impl& router, tcp::socket socket)
        : router_(router), stream_(std::move(socket)), first_byte_timer_(router.io) {}

    ~Connection() {
        // Reached without finish when io is destroyed with handlers still pending; the relay call
        // must not run on for nobody.
        if (call_ && !finished_) call_->cancel();
    }

    void start() { read_head(); }

    // From the relay side, already on the listener's thread; reports of an earlier try are dropped.
    void relay_event(Event event, int attempt) {
        if (finished_ || attempt != attempt_) return;
        if (!committed_) return trial(std::move(event));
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
        arrived_ = Clock::now();
        const auto& request = parser_->get();
        entry_.method = std::string(request.method_string());
        entry_.target = std::string(request.target());
        if (ec == http::error::body_limit) {
            return refuse(Refusal{413, "body_too_large", tv_tr("router", "Tollvane 本機路由：要求的內容太大，不轉送。")});
        }
        if (ec) return close();
        stream_.expires_never();

        arrival_.method = entry_.method;
        arrival_.target = entry_.target;
        for (const auto& field : request) arrival_.headers.emplace_back(field.name_string(), field.value());
        arrival_.body = std::move(parser_->get().body());
        head_only_ = entry_.method == "HEAD";

        // The view at arrival stays with this request, whatever the store says later.
        table_ = router_.table_now();
        if (std::optional<Refusal> refusal = check_request(arrival_, *table_)) return refuse(*refusal);
        std::optional<Refusal> first_refusal;
        for (const std::size_t place : router_.health.order(table_->queue, Clock::now())) {
            std::optional<Refusal> refusal = endpoint_refusal(arrival_, table_->queue[place], router_.port);
            if (!refusal) {
                order_.push_back(place);
            } else if (!first_refusal) {
                first_refusal = std::move(refusal);
            }
        }
        if (order_.empty()) return refuse(*first_refusal);
        replayable_ = arrival_.body.size() <= REPLAY_LIMIT_BYTES;
        watch_client();
        next_try();
    }

    // Whether a failure of the current try may go on to the next endpoint: nothing has reached the
    // client, there is one left, and the body was small enough to keep.
    bool can_retry() {
        if (next_ >= order_.size()) return false;
        if (!replayable_) {
            if (!told_no_replay_)
                tried_.push_back(arg(tv_tr("router", "內容超過 %1 MB，不重送到下一個節點"),
                                     {std::to_string(REPLAY_LIMIT_BYTES / (1024 * 1024))}));
            told_no_replay_ = true;
            return false;
        }
        return true;
    }

    void next_try() {
        const RouteEndpoint& endpoint = table_->queue[order_[next_++]];
        std::variant<Refusal, Forward> decision = forward_to(arrival_, endpoint, router_.port);
        Forward& forward = std::get<Forward>(decision);  // endpoint_refusal said it takes the request
        current_ = endpoint;
        ++attempt_;
        holding_ = false;
        held_head_.reset();
        held_.clear();
        first_event_ = FirstEvent{};
        outcome_known_ = false;
        got_head_ = false;
        try_first_byte_ms_.reset();
        try_started_ = Clock::now();
        entry_.endpoint = forward.endpoint;
        router_.health.begin(endpoint, try_started_);
        router_.health_changed();
        call_ = router_.relay.start(forward, std::make_shared<Bridge>(weak_from_this(), router_.self, attempt_));
        first_byte_timer_.expires_after(std::chrono::seconds(table_->timing.first_byte_seconds));
        first_byte_timer_.async_wait([self = shared_from_this(), attempt = attempt_](beast::error_code ec) {
            if (ec || self->finished_ || self->attempt_ != attempt || self->got_head_) return;
            self->on_first_byte_timeout();
        });
    }

    // Gives up on the current try before anything of it reached the client.
    void drop_try() {
        first_byte_timer_.cancel();
        if (call_) call_->cancel();
        call_.reset();
    }

    void on_first_byte_timeout() {
        const std::string why =
            arg(tv_tr("router", "%1 秒內沒有回應"), {std::to_string(table_->timing.first_byte_seconds)});
        fail(Failure::timeout, why);
        drop_try();
        if (can_retry()) return next_try();
        refuse(Refusal{504, "relay_timeout",
                       arg(tv_tr("router", "Tollvane 本機路由：節點「%1」%2。"), {current_->name, why})});
    }

    // A report of the current try while nothing has gone to the client: it either moves the request to
    // the next endpoint or lets this try's reply through.
    void trial(Event event) {
        if (auto* head = std::get_if<Head>(&event)) {
            got_head_ = true;
            first_byte_timer_.cancel();
            try_first_byte_ms_ = elapsed_ms(try_started_);
            if (const std::optional<Failure> failure = status_failure(head->status)) {
                fail(*failure, "HTTP " + std::to_string(head->status));
                if (can_retry()) {
                    drop_try();
                    return next_try();
                }
                return commit(std::move(*head));
            }
            if (!head_only_ && head->status / 100 == 2 && is_event_stream(head->headers)) {
                // Held until the first event after response.created says whether the relay answers.
                holding_ = true;
                held_head_ = std::move(*head);
                return;
            }
            return commit(std::move(*head));
        }
        if (auto* piece = std::get_if<Piece>(&event)) {
            held_ += piece->bytes;
            const bool decided = first_event_.feed(piece->bytes);
            call_->more();
            if (decided && is_failure_event(*first_event_.decided())) {
                fail(Failure::stream_error, failure_message(*first_event_.decided()));
                if (can_retry()) {
                    drop_try();
                    return next_try();
                }
            }
            if (decided || held_.size() > HOLD_LIMIT_BYTES) commit_held();
            return;
        }
        const End& end = std::get<End>(event);
        first_byte_timer_.cancel();
        if (!holding_) {
            fail(end.tls ? Failure::tls : Failure::connect, end.error);
            call_.reset();
            if (can_retry()) return next_try();
            // No reply came at all: the client gets the reason instead of a dropped connection.
            return refuse(Refusal{502, "relay_unreachable",
                                  arg(tv_tr("router", "Tollvane 本機路由：節點「%1」沒有回應：%2"),
                                      {entry_.endpoint, end.error})});
        }
        // A last event without its blank line still counts once the stream is over.
        if (end.complete && first_event_.feed("\n\n")) {
            if (is_failure_event(*first_event_.decided())) {
                fail(Failure::stream_error, failure_message(*first_event_.decided()));
                if (can_retry()) return next_try();
            }
            commit_held();
            events_.push_back(std::move(event));
            return pump();
        }
        fail(Failure::cut, !end.error.empty() ? end.error : tv_tr("router", NO_CLOSING_EVENT));
        if (can_retry()) {
            drop_try();
            return next_try();
        }
        commit_held();
        events_.push_back(std::move(event));
        pump();
    }

    void commit(Head head) {
        committed_ = true;
        events_.emplace_back(std::move(head));
        pump();
    }

    void commit_held() {
        committed_ = true;
        holding_ = false;
        events_.emplace_back(std::move(*held_head_));
        if (!held_.empty()) events_.emplace_back(Piece{std::move(held_), true});
        pump();
    }

    // Counts a failure of the current try once, and keeps it for the log line.
    void fail(Failure failure, const std::string& text) {
        if (outcome_known_ || !current_) return;
        outcome_known_ = true;
        const std::string scrubbed = scrub_secrets(text, current_->key);  // relays like to echo a refused key
        router_.health.failed(*current_, failure, scrubbed, try_first_byte_ms_, Clock::now(), std::time(nullptr));
        router_.health_changed();
        tried_.push_back(arg(tv_tr("router", "%1：%2"),
                             {current_->name, scrubbed.empty() ? std::string(failure_name(failure)) : scrubbed}));
    }

    void succeed(std::optional<bool> completed) {
        if (outcome_known_ || !current_) return;
        outcome_known_ = true;
        router_.health.succeeded(*current_, try_first_byte_ms_, completed);
        router_.health_changed();
    }

    // Reads what the client might still send while the reply is under way. An end or an error there
    // means the client has gone.
    void watch_client() {
        stream_.async_read_some(asio::buffer(probe_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (self->finished_) return;
            if (!ec) return self->watch_client();
            self->entry_.note = tv_tr("router", CLIENT_LEFT);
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
        if (writing_ || events_.empty() || finished_) return;
        Event event = std::move(events_.front());
        events_.pop_front();
        if (auto* head = std::get_if<Head>(&event)) return write_head(*head);
        if (auto* piece = std::get_if<Piece>(&event)) return write_piece(std::move(piece->bytes), piece->taken);
        const End& end = std::get<End>(event);
        if (!end.complete || (event_stream_ && !stream_end_.closed())) {
            const std::string why = !end.error.empty() ? end.error
                                    : end.complete   ? tv_tr("router", NO_CLOSING_EVENT)
                                                     : std::string();
            entry_.note = why.empty() ? tv_tr("router", CUT_BY_RELAY)
                                      : arg(tv_tr("router", "節點中途斷線：%1"), {why});
            fail(Failure::cut, why.empty() ? tv_tr("router", CUT_BY_RELAY) : why);
            // An event stream gets a closing event that says what happened, so that Codex shows it and
            // retries (its retry is a new request, which goes elsewhere); any other reply ends
            // unfinished, so that the client cannot take it for a whole one.
            if (event_stream_ && chunked_) return write_last(chunk_of(error_event(cut_message(why))));
            return finish();
        }
        // Only response.completed (or the chat streams' [DONE]) is a reply Codex can use; an error,
        // response.failed or response.incomplete is a failure whatever the status said.
        const std::string& closing = stream_end_.closing();
        if (event_stream_ && closing != "response.completed" && closing != "[DONE]")
            fail(Failure::stream_error, arg(tv_tr("router", "串流以 %1 結束"), {closing}));
        else if (!(entry_.status >= 400 && status_failure(entry_.status)))  // those were counted at the head
            succeed(event_stream_ ? std::optional<bool>(closing == "response.completed") : std::nullopt);
        if (!chunked_) return finish();
        write_last("");
    }

    std::string cut_message(const std::string& why) const {
        return why.empty()
                   ? arg(tv_tr("router", "Tollvane 本機路由：節點「%1」在回覆途中斷線，這次的回覆不完整。"
                                         "重試時會改走佇列裡的下一個節點。"),
                         {entry_.endpoint})
                   : arg(tv_tr("router", "Tollvane 本機路由：節點「%1」在回覆途中斷線（%2），這次的回覆不完整。"
                                         "重試時會改走佇列裡的下一個節點。"),
                         {entry_.endpoint, why});
    }

    // The last bytes of a chunked reply (`before` first), then the end.
    void write_last(std::string before) {
        piece_ = std::move(before) + "0\r\n\r\n";
        writing_ = true;
        asio::async_write(stream_, asio::buffer(piece_), [self = shared_from_this()](beast::error_code, std::size_t) {
            self->writing_ = false;
            self->finish();
        });
    }

    void write_head(const Head& head) {
        head_sent_ = true;
        event_stream_ = is_event_stream(head.headers);
        entry_.status = head.status;
        response_.result(static_cast<unsigned>(head.status));
        for (const auto& [name, value] : reply_headers(head.headers)) response_.insert(name, value);
        response_.keep_alive(false);
        const bool no_body = head_only_ || head.status == 204 || head.status == 304 || head.status < 200;
        chunked_ = !no_body;
        if (chunked_) response_.chunked(true);
        serializer_.emplace(response_);
        writing_ = true;
        http::async_write_header(stream_, *serializer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            self->entry_.first_byte_ms = elapsed_ms(self->arrived_);
            if (ec) {
                self->entry_.note = tv_tr("router", CLIENT_LEFT);
                return self->finish();
            }
            self->pump();
        });
    }

    void write_piece(std::string bytes, bool taken) {
        if (!chunked_ || bytes.empty()) {
            if (!taken) call_->more();
            return pump();
        }
        if (event_stream_) stream_end_.feed(bytes);
        piece_ = std::move(bytes);
        writing_ = true;
        asio::async_write(stream_, http::make_chunk(asio::buffer(piece_)),
                          [self = shared_from_this(), taken](beast::error_code ec, std::size_t) {
                              self->writing_ = false;
                              if (ec) {
                                  self->entry_.note = tv_tr("router", CLIENT_LEFT);
                                  return self->finish();
                              }
                              self->entry_.bytes += self->piece_.size();
                              if (!taken) self->call_->more();
                              self->pump();
                          });
    }

    // Ends the exchange once: the relay request (if still running) is cancelled, the line logged, the
    // connection closed.
    void finish() {
        if (finished_) return;
        finished_ = true;
        first_byte_timer_.cancel();
        if (call_) call_->cancel();
        if (current_ && !outcome_known_) router_.health.abandoned(*current_);
        if (!tried_.empty()) {
            std::string list;
            for (std::size_t i = 0; i < tried_.size(); ++i) list += (i ? tv_tr("router", "；") : "") + tried_[i];
            const std::string failed = arg(tv_tr("router", "先前失敗：%1"), {list});
            entry_.note = entry_.note.empty() ? failed : entry_.note + "｜" + failed;
        }
        if (!entry_.method.empty()) router_.log.write(log_line(entry_, local_now()));
        router_.health_changed();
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
        Bridge(std::weak_ptr<Connection> connection, std::weak_ptr<Router::Impl> router, int attempt)
            : connection_(std::move(connection)), router_(std::move(router)), attempt_(attempt) {}
        void head(int status, Headers headers) override { send(Head{status, std::move(headers)}); }
        void data(std::string bytes) override { send(Piece{std::move(bytes)}); }
        void end(bool complete, std::string error, bool tls) override { send(End{complete, std::move(error), tls}); }

    private:
        void send(Event event) {
            const std::shared_ptr<Router::Impl> router = router_.lock();
            if (!router) return;
            asio::post(router->io, [connection = connection_, event = std::move(event), attempt = attempt_]() mutable {
                if (const auto alive = connection.lock()) alive->relay_event(std::move(event), attempt);
            });
        }
        std::weak_ptr<Connection> connection_;
        std::weak_ptr<Router::Impl> router_;
        int attempt_;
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

    // The tries: the request as it came (kept for another try), the view it arrived under, the places in
    // the queue to try in order, and what the current try has shown so far.
    Arrival arrival_;
    std::shared_ptr<const RouteTable> table_;
    std::vector<std::size_t> order_;
    std::size_t next_ = 0;
    bool replayable_ = true;
    bool told_no_replay_ = false;  // the log line already says the body was too large to send again
    std::optional<RouteEndpoint> current_;
    int attempt_ = 0;
    asio::steady_timer first_byte_timer_;
    Clock::time_point try_started_ = Clock::now();
    std::optional<std::int64_t> try_first_byte_ms_;
    bool got_head_ = false;
    bool committed_ = false;  // something of the current try is going to the client: no more tries
    bool holding_ = false;
    std::optional<Head> held_head_;
    std::string held_;
    FirstEvent first_event_;
    bool outcome_known_ = false;      // the current try's success or failure is counted
    std::vector<std::string> tried_;  // the failures before, for the log line
};

}  // namespace

void Router::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (!ec) std::make_shared<Connection>(*this, std::move(socket))->start();
        accept();
    });
}

std::shared_ptr<const RouteTable> Router::Impl::table_now() {
    std::shared_ptr<const RouteTable> table = source.current();
    health.set_timing(table->timing);
    const std::uint64_t before = health.version();
    health.keys_seen(table->queue);
    if (health.version() != before) health_changed();
    return table;
}

void Router::Impl::health_changed() {
    if (health_file.empty() || health_pending) return;
    health_pending = true;
    health_timer.expires_after(HEALTH_WRITE_INTERVAL);
    health_timer.async_wait([this](beast::error_code ec) {
        health_pending = false;
        if (!ec) write_health();
    });
}

void Router::Impl::write_health() {
    if (health_file.empty() || health.version() == health_written) return;
    const std::shared_ptr<const RouteTable> table = source.current();
    try {
        write_text_atomic(health_file,
                          health.to_json(table->queue, Clock::now(), std::time(nullptr)).dump(1, ' ') + "\n");
        health_written = health.version();
    } catch (const std::exception&) {
        // The health file is for the window to show; the router goes on without it and tries again in
        // a moment (the window may have held the file open for its read).
        health_changed();
    }
}

void Router::store_changed() {
    asio::post(impl_->io, [impl = std::weak_ptr<Impl>(impl_)] {
        if (const auto alive = impl.lock()) alive->table_now();
    });
}

Router::Router(int port, RouteSource& source, Relay& relay, RouteLog& log, std::filesystem::path health_file)
    : impl_(std::make_shared<Impl>(source, relay, log, std::move(health_file))) {
    impl_->self = impl_;
    const tcp::endpoint where(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    beast::error_code ec;
    impl_->acceptor.open(where.protocol(), ec);
    if (!ec && !platform::prepare_listening_socket(static_cast<std::uintptr_t>(impl_->acceptor.native_handle())))
        ec = asio::error::invalid_argument;
    if (!ec) impl_->acceptor.bind(where, ec);
    if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        const std::string place = "127.0.0.1:" + std::to_string(port);
        if (ec == asio::error::address_in_use || ec == asio::error::access_denied)
            throw OSError(arg(tv_tr("router", "連接埠 %1 已經有別的程式在用。"), {place}), ec.value());
        throw OSError(arg(tv_tr("router", "本機路由無法在 %1 上等候連線（錯誤 %2）。"), {place, std::to_string(ec.value())}),
                      ec.value());
    }
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->table_now();
    impl_->health_written = impl_->health.version() + 1;  // written once at the start: the queue
    impl_->write_health();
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
