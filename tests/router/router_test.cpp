// The router end to end: a client on a socket of its own, the listener, the relay side over QtNetwork,
// and relays on the loopback address that speak the Responses stream and record what they got.

#include "router/router.h"

#include <gtest/gtest.h>

#include <utility>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <thread>

#include "router/health.h"
#include "router/qt_relay.h"
#include "store/store.h"
#include "support/child_process.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "util/json_util.h"

namespace tollvane::router {
namespace {
namespace fs = std::filesystem;
namespace asio = boost::asio;
using asio::ip::tcp;
using test::Gate;
using test::HttpReply;
using test::HttpRequest;
using test::LoopbackServer;

const std::string MACHINE = "PC1|alice";

// Frames bytes as one HTTP chunk with the size in hex: 26 bytes give "1a", a line end, the bytes
// and a line end. Empty input would give "0" and two line ends, which is the mark for the end of
// the body, so callers pass at least one byte.
std::string chunk(const std::string& bytes) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", bytes.size());
    return std::string(size) + "\r\n" + bytes + "\r\n";
}

// `data` is spliced in straight after the type's closing quote, so it must be empty or begin with
// a comma. For type "error" and data `,"code":"x"` the data line reads
// {"type":"error","code":"x"}.
std::string event(const std::string& type, const std::string& data) {
    return "event: " + type + "\ndata: {\"type\":\"" + type + "\"" + data + "}\n\n";
}

// A relay's Responses stream: created, the deltas, the item done, completed; each event its own chunk.
// `gate` holds back everything after the first delta; `cut` drops the connection there instead.
HttpReply responses_stream(const std::string& text, std::shared_ptr<Gate> gate = nullptr, bool cut = false) {
    HttpReply reply;
    // The head promises a chunked body, so every step must hold whole chunks, and the final zero
    // chunk is what tells a finished stream from a broken one.
    reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
                "x-request-id: req-1\r\nConnection: close\r\n\r\n";
    reply.steps.push_back({chunk(event("response.created", ",\"response\":{\"id\":\"r1\"}")), nullptr});
    reply.steps.push_back({chunk(event("response.output_text.delta", ",\"delta\":\"" + text + "\"")), nullptr});
    if (cut) {
        // Returns without the zero chunk, so whoever reads this reply can tell that the body is
        // incomplete.
        reply.cut = true;
        return reply;
    }
    reply.steps.push_back({chunk(event("response.output_text.delta", ",\"delta\":\"!\"")), gate});
    reply.steps.push_back({chunk(event("response.output_item.done", ",\"item\":{\"type\":\"message\"}")), nullptr});
    reply.steps.push_back({chunk(event("response.completed", ",\"response\":{\"id\":\"r1\"}")) + "0\r\n\r\n", nullptr});
    return reply;
}

// The client's side: a plain socket, so the test sees exactly what the router sends and when.
class Client {
public:
    explicit Client(int port) : socket_(io_) {
        socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)));
    }
    void send(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }
    // Reads until `marker` has arrived or the router closed; what arrived so far.
    const std::string& read_until(const std::string& marker) {
        while (received_.find(marker) == std::string::npos && !closed_) read_some();
        // Refers to the growing buffer with everything since the connection was made, head
        // included, not just what this call read.
        return received_;
    }
    // Waits for a NUL byte, which these replies do not contain, so only the router's closing ends
    // the loop. The string is built with a length because the literal "\0" would convert to an
    // empty string, which is found at once.
    const std::string& read_to_end() { return read_until(std::string(1, '\0')); }
    // Like read_to_end, resting after every read as a client busy with what it got.
    const std::string& read_slowly_to_end() {
        // At 4096 bytes a read and 200 microseconds of rest, a megabyte takes 256 reads and at
        // least 51 milliseconds.
        while (!closed_) {
            read_some();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return received_;
    }
    bool closed() const { return closed_; }
    void close() { socket_.close(); }

private:
    // Blocks until something arrives. Bytes are appended before the error is looked at, and any
    // error counts as closed, whether an orderly end or a reset; tests that care about the
    // difference look for the final zero chunk.
    void read_some() {
        char buffer[4096];
        boost::system::error_code ec;
        const std::size_t n = socket_.read_some(asio::buffer(buffer), ec);
        received_.append(buffer, n);
        if (ec) closed_ = true;
    }
    // Must stay declared before socket_, which is constructed from it and has to be destroyed
    // first.
    asio::io_context io_;
    tcp::socket socket_;
    std::string received_;
    bool closed_ = false;
};

// An empty token leaves the header out altogether, which is how the missing-token case is made.
// `extra` goes in among the headers as it is, so it must consist of whole lines, each with its own
// line end.
std::string request(const std::string& token, const std::string& body = R"({"model":"gpt-5","stream":true,"reasoning":{"effort":"low"},"input":"hi"})",
                    const std::string& extra = "") {
    std::string text = "POST /v1/responses HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                       "Accept: text/event-stream\r\n";
    if (!token.empty()) text += "X-Tollvane-Token: " + token + "\r\n";
    text += extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

// In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11. A reply of 12 characters or fewer, such
// as an empty one from a closed connection, gives 0.
int status_of(const std::string& reply) { return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0; }

// The body of a reply with Content-Length (the router's own answers).
ordered_json json_of(const std::string& reply) { return parse_json(reply.substr(reply.find("\r\n\r\n") + 4)); }

// The body of a chunked reply, its framing taken out; what is left after a framing fault is dropped.
std::string dechunk(const std::string& reply) {
    std::string body;
    std::size_t at = reply.find("\r\n\r\n");
    // Without the end of a head there is no body to take apart, so the result is empty.
    if (at == std::string::npos) return body;
    at += 4;
    while (true) {
        const std::size_t line_end = reply.find("\r\n", at);
        if (line_end == std::string::npos) break;
        const std::size_t size = std::stoul(reply.substr(at, line_end - at), nullptr, 16);
        // Stops at the zero chunk, and also at a chunk that has not arrived whole, which is
        // dropped rather than given in part.
        if (size == 0 || line_end + 2 + size > reply.size()) break;
        body.append(reply, line_end + 2, size);
        // Skips the size line's end, the bytes and the chunk's own line end. For "5", line end,
        // "hello", line end: the size line ends at offset 1, the bytes start at 3, and the next
        // size line is at 10.
        at = line_end + 2 + size + 2;
    }
    return body;
}

// Waits (bounded) for something another thread brings about.
template <typename F>
bool eventually(F condition) {
    // About ten seconds at most: 1000 rounds of 10 milliseconds. The condition is asked once more
    // after the loop, so it must bear being repeated after it has come true.
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// Runs a router on its own thread between a raw-socket client and two loopback relays, with A
// routed at first. A test steers it from outside in two ways: by editing the store file, which the
// router follows, or by replacing reply_a, which is called for each request relay A gets.
class RouterTest : public test::TempDirTest {
protected:
    RouterTest()
        : relay_a([this](const HttpRequest&) { return reply_a(); }),
          relay_b([this](const HttpRequest&) { return responses_stream("from B"); }) {
        Store store(file(), MACHINE);
        Endpoint a;
        a.id = "a";
        a.name = "Relay A";
        a.base_url = relay_a.url("/a/v1");
        a.model = "model-a";
        Endpoint b;
        b.id = "b";
        b.name = "Relay B";
        // Ends in a slash, unlike A's address; the target relay B records must still be
        // /b/v1/responses with no doubled slash.
        b.base_url = relay_b.url("/b/v1/");
        b.model = "model-b";
        // Only B sets an effort, so one relay shows the client's value kept and the other shows it
        // replaced.
        b.effort = "xhigh";
        store.save_endpoints({a, b});
        store.set_endpoint_key("a", "sk-key-a");
        store.set_endpoint_key("b", "sk-key-b");
        token = store.ensure_router_token();
        store.set_routed_endpoint("a");

        // The callback uses `log`, which its member initializer has filled before this body runs,
        // so a note made while the source is being built has somewhere to go.
        source = std::make_unique<RouteSource>(file(), MACHINE, [this](const std::string& line) { log->note(line); });
        // Port 0 lets the system pick a free port; tests ask router->port() for the one chosen, so
        // several runs can go on side by side.
        router = std::make_unique<Router>(0, *source, relay, *log);
        relay.watch(file(), [this] { source->reload(); });
        // Started last, once the source, the relay side and the log that the router refers to all
        // exist.
        serving = std::thread([this] { router->run(); });
    }
    // The order matters: run() has to be told to stop before the join, or the join would wait for
    // ever, and the router goes only after its thread has ended. A thread still joinable when
    // destroyed would end the whole test program.
    ~RouterTest() override {
        router->stop();
        serving.join();
        router.reset();
    }

    fs::path file() const { return dir.path() / "profiles.json"; }

    // Writes through a Store of its own, as another program would. Nothing waits afterwards, so
    // tests that send at once require the very next request to follow the change, whether or not
    // the file watch has fired by then.
    void route_to(const std::string& id) {
        Store store(file(), MACHINE);
        store.set_routed_endpoint(id);
    }

    std::string exchange(const std::string& bytes) {
        Client client(router->port());
        client.send(bytes);
        // Copied into the returned string before the local client, which owns the buffer, goes
        // away.
        return client.read_to_end();
    }

    // Declared before relay_a, whose handler calls it, so it is there first and outlives the
    // server. Tests replace it before they send, not while a request is being served.
    std::function<HttpReply()> reply_a = [] { return responses_stream("from A"); };
    LoopbackServer relay_a;
    LoopbackServer relay_b;
    std::string token;
    std::unique_ptr<RouteLog> log = std::make_unique<RouteLog>(dir.path() / "profiles.router.log");
    std::unique_ptr<RouteSource> source;
    // Destroyed before `source`, which the callback given to watch() dereferences.
    QtRelay relay;
    std::unique_ptr<Router> router;
    std::thread serving;
};

TEST_F(RouterTest, OnlyTheRightTokenIsForwardedAndTheRelayGetsItsKeyAndModel) {
    // The wrong token drops the first character and adds one at the end, so its length is right
    // and only the content can give it away.
    const struct {
        std::string label, token;
        int status;
        std::string code;
    } refused[] = {{"missing", "", 401, "missing_token"}, {"wrong", token.substr(1) + "0", 401, "wrong_token"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        const std::string reply = exchange(request(c.token));
        EXPECT_EQ(status_of(reply), c.status);
        EXPECT_EQ(json_of(reply)["error"]["code"], c.code);
    }
    // Both refusals were answered by the router itself, before any relay was contacted.
    EXPECT_EQ(relay_a.request_count(), 0u);

    const std::string reply = exchange(request(token));
    EXPECT_EQ(status_of(reply), 200);
    EXPECT_NE(reply.find("text/event-stream"), std::string::npos);
    EXPECT_NE(reply.find("x-request-id: req-1"), std::string::npos);
    EXPECT_NE(reply.find("response.completed"), std::string::npos);
    EXPECT_TRUE(reply.ends_with("0\r\n\r\n"));  // the stream ended properly

    ASSERT_EQ(relay_a.request_count(), 1u);
    const HttpRequest got = relay_a.requests()[0];
    EXPECT_EQ(got.target, "/a/v1/responses");
    EXPECT_EQ(got.header("authorization"), "Bearer sk-key-a");
    EXPECT_FALSE(got.has_header("x-tollvane-token"));
    // This mark is how a request that finds its way back is recognised; the loop test below sends
    // it by hand.
    EXPECT_EQ(got.header("x-tollvane-hop"), "1");
    // Relay A names no effort: the one Codex sent stays.
    EXPECT_EQ(parse_json(got.body), parse_json(R"({"model":"model-a","stream":true,"reasoning":{"effort":"low"},"input":"hi"})"));
}

TEST_F(RouterTest, ASwitchBetweenTwoRequestsMovesTheNextOneToTheOtherRelay) {
    EXPECT_NE(exchange(request(token)).find("from A"), std::string::npos);
    route_to("b");
    const std::string reply = exchange(request(token));
    EXPECT_NE(reply.find("from B"), std::string::npos);
    EXPECT_NE(reply.find("response.completed"), std::string::npos);

    ASSERT_EQ(relay_b.request_count(), 1u);
    const HttpRequest got = relay_b.requests()[0];
    EXPECT_EQ(got.target, "/b/v1/responses");
    EXPECT_EQ(got.header("authorization"), "Bearer sk-key-b");
    EXPECT_EQ(parse_json(got.body), parse_json(R"({"model":"model-b","stream":true,"reasoning":{"effort":"xhigh"},"input":"hi"})"));
    EXPECT_EQ(relay_a.request_count(), 1u);

    // One line per request, with the endpoint and never a key or the token.
    const std::string written = test::read_file(log->path());
    EXPECT_NE(written.find("| Relay A | POST /v1/responses | 200 |"), std::string::npos);
    EXPECT_NE(written.find("| Relay B | POST /v1/responses | 200 |"), std::string::npos);
    for (const std::string& secret : {std::string("sk-key-a"), std::string("sk-key-b"), token})
        EXPECT_EQ(written.find(secret), std::string::npos);
}

TEST_F(RouterTest, AStreamUnderWayFinishesOnItsRelayAfterASwitch) {
    auto gate = std::make_shared<Gate>();
    reply_a = [gate] { return responses_stream("from A", gate); };
    Client first(router->port());
    first.send(request(token));
    // Also makes sure the request is already bound to relay A before the switch; without the wait
    // it might be routed after it.
    first.read_until("from A");  // each event reaches the client as the relay sends it

    route_to("b");
    // Completes while the first stream is still held at the gate, so one open stream must not
    // block another request.
    EXPECT_NE(exchange(request(token)).find("from B"), std::string::npos);

    gate->open();
    const std::string rest = first.read_to_end();
    EXPECT_NE(rest.find("response.output_item.done"), std::string::npos);
    EXPECT_NE(rest.find("response.completed"), std::string::npos);
    EXPECT_EQ(rest.find("from B"), std::string::npos);
    EXPECT_EQ(relay_a.request_count(), 1u);
    EXPECT_EQ(relay_b.request_count(), 1u);
}

TEST_F(RouterTest, RequestsThatWouldComeBackToTheRouterAreRefused) {
    Store store(file(), MACHINE);
    Endpoint self;
    self.id = "self";
    self.name = "Loop";
    // Names the host as "localhost" while the client connects to the loopback address, so the loop
    // has to be seen through the name as well.
    self.base_url = "http://localhost:" + std::to_string(router->port()) + "/v1";
    // save_endpoints is given the whole list, so the new endpoint is added to the one read back,
    // which keeps "a" there for route_to below.
    EndpointList list = store.endpoint_list();
    list.push_back(self);
    store.save_endpoints(list);
    store.set_endpoint_key("self", "sk-self");
    store.set_routed_endpoint("self");

    std::string reply = exchange(request(token));
    EXPECT_EQ(status_of(reply), 508);
    EXPECT_EQ(json_of(reply)["error"]["code"], "loop_detected");

    route_to("a");
    // The route is a good one this time; the hop header alone is enough for the refusal.
    reply = exchange(request(token, "{}", "X-Tollvane-Hop: 1\r\n"));
    EXPECT_EQ(status_of(reply), 508);
    EXPECT_EQ(relay_a.request_count(), 0u);
}

TEST_F(RouterTest, ARelayThatClosesMidStreamEndsTheClientsStream) {
    reply_a = [] { return responses_stream("from A", nullptr, true); };
    Client client(router->port());
    client.send(request(token));
    const std::string got = client.read_to_end();
    EXPECT_TRUE(client.closed());
    EXPECT_NE(got.find("from A"), std::string::npos);
    EXPECT_EQ(got.find("response.completed"), std::string::npos);
    // Output had reached the client, so no second try: the stream ends with one error event that Codex
    // reads as a broken stream, never with a bare reset.
    ASSERT_TRUE(got.ends_with("0\r\n\r\n"));
    const std::string body = dechunk(got);
    EXPECT_TRUE(body.ends_with("\n\n"));
    // Takes the first line of the last event, from "event: " up to its line end.
    const std::size_t last = body.rfind("event: ");
    EXPECT_EQ(body.substr(last, body.find('\n', last) - last), "event: error");
    EXPECT_EQ(relay_b.request_count(), 0u);
    // The log line is written on the router's side and may come after the client has seen the end,
    // hence the wait.
    EXPECT_TRUE(eventually([&] { return test::read_file(log->path()).find("節點中途斷線") != std::string::npos; }));
}

TEST_F(RouterTest, ASlowClientGetsEveryEventInOrder) {
    // Far more than the sockets hold between them, so the relay side must wait for the client.
    constexpr int EVENTS = 600;
    // 600 events of a little over 8000 bytes make roughly 4.8 MB.
    const std::string filler(8000, 'x');
    reply_a = [&] {
        HttpReply reply = responses_stream("unused");
        reply.steps.resize(1);  // keep response.created
        for (int i = 0; i < EVENTS; ++i)
            reply.steps.push_back(
                {chunk(event("response.output_text.delta", ",\"delta\":\"" + std::to_string(i) + ":" + filler + "\"")),
                 nullptr});
        reply.steps.push_back({chunk(event("response.completed", "")) + "0\r\n\r\n", nullptr});
        return reply;
    };
    Client client(router->port());
    client.send(request(token));
    // Once this event is here the relay has certainly begun to answer, so the pause that follows
    // is spent with the stream running and nobody reading.
    client.read_until("response.created");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the relay meanwhile fills every buffer
    const std::string got = client.read_slowly_to_end();
    ASSERT_TRUE(got.ends_with("0\r\n\r\n"));
    const std::string body = dechunk(got);
    std::size_t at = 0;
    for (int i = 0; i < EVENTS; ++i) {
        // Each search starts where the previous event was found, so an event that came too early
        // is not found and the order is checked along with the presence. The filler is matched
        // too, which catches bytes lost or mixed up inside an event.
        at = body.find("\"delta\":\"" + std::to_string(i) + ":" + filler + "\"", at);
        ASSERT_NE(at, std::string::npos) << "event " << i;
    }
    EXPECT_NE(body.find("response.completed", at), std::string::npos);
}

TEST_F(RouterTest, AClientThatLeavesMidStreamCancelsTheRelayRequest) {
    auto gate = std::make_shared<Gate>();  // never opened: only the client's leaving ends this
    reply_a = [gate] { return responses_stream("from A", gate); };
    Client client(router->port());
    client.send(request(token));
    client.read_until("from A");
    client.close();
    // With the gate shut the relay has nothing to send, so it can learn of the client's leaving
    // only if the router drops its own connection to the relay.
    EXPECT_TRUE(eventually([&] { return relay_a.abandoned() == 1; }));
    EXPECT_TRUE(eventually([&] { return test::read_file(log->path()).find("用戶端中途離開") != std::string::npos; }));
}

TEST_F(RouterTest, AnUnreadableStoreKeepsTheLastGoodEndpointAndAnUnreachableRelayGetsA502) {
    const std::string good = test::read_file(file());
    test::write_file(file(), "{ not json");
    // Both the token check and the route have to come from the last good view, since the file
    // offers neither now.
    EXPECT_NE(exchange(request(token)).find("from A"), std::string::npos);
    EXPECT_TRUE(eventually([&] { return test::read_file(log->path()).find("繼續用上次讀到的設定") != std::string::npos; }));

    // Put back before the Store below edits the file, because the endpoint list is read from it
    // and saved again.
    test::write_file(file(), good);
    Store store(file(), MACHINE);
    Endpoint gone;
    gone.id = "gone";
    {
        // Started only to obtain an address: the server is gone at the end of the block, and
        // connecting to its port should then be refused.
        LoopbackServer closed([](const HttpRequest&) { return HttpReply::json("{}"); });
        gone.base_url = closed.url("/v1");
    }  // nothing listens there any more
    EndpointList list = store.endpoint_list();
    list.push_back(gone);
    store.save_endpoints(list);
    store.set_endpoint_key("gone", "sk-gone");
    store.set_routed_endpoint("gone");
    const std::string reply = exchange(request(token));
    // Nothing had been sent to the client yet, so the failure can still be a plain status with a
    // JSON body instead of an event in a stream.
    EXPECT_EQ(status_of(reply), 502);
    EXPECT_EQ(json_of(reply)["error"]["code"], "relay_unreachable");
}

// A relay stream that opens with response.created and then has `events` (each a whole event), then ends
// the chunked body properly.
HttpReply stream_of(const std::vector<std::string>& events, bool end = true) {
    HttpReply reply = responses_stream("unused");
    // Keeps the head and response.created, and drops the deltas and the ending that
    // responses_stream adds.
    reply.steps.resize(1);
    for (const std::string& e : events) reply.steps.push_back({chunk(e), nullptr});
    if (end) reply.steps.push_back({"0\r\n\r\n", nullptr});
    return reply;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Moves on by the length of the match, so overlapping matches are not counted and `part` must
    // not be empty, or the loop would not advance.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The type of the last event in a stream's body.
std::string last_event(const std::string& body) {
    const std::size_t at = body.rfind("event: ");
    if (at == std::string::npos) return {};
    // "event: " has 7 characters, so for "event: error" followed by a line end the length comes to
    // 12 - 7 = 5 and the result is "error".
    return body.substr(at + 7, body.find('\n', at) - at - 7);
}

// A queue of two relays behind a router of its own: A answers as a case says, B is healthy.
class Queue {
public:
    // Decides which address the store holds for A: a working server, a port just given up, or a
    // TLS server whose certificate the router has no reason to accept.
    enum class Reach { served, nothing_listens, untrusted_tls };

    // `reply_a` is called as it is and so must not be empty when A is served, whereas an empty
    // `reply_b` falls back to the healthy stream.
    Queue(std::function<HttpReply()> reply_a, Reach reach = Reach::served, LoopbackServer::Handler reply_b = nullptr,
          int first_byte_s = 10)
        : relay_a_([reply_a](const HttpRequest&) { return reply_a(); }),
          relay_b(reply_b ? reply_b : [](const HttpRequest&) { return responses_stream("from B"); }) {
        Store store(file(), MACHINE);
        Endpoint a;
        a.id = "a";
        a.name = "Relay A";
        a.base_url = relay_a_.url("/a/v1");
        a.model = "model-a";
        if (reach == Reach::nothing_listens) {
            LoopbackServer closed([](const HttpRequest&) { return HttpReply::json("{}"); });
            a.base_url = closed.url("/a/v1");
        } else if (reach == Reach::untrusted_tls) {
            // Would answer "from A" if the handshake went through, so a wrongly accepted
            // certificate would show in the client's stream.
            tls_.emplace([](const HttpRequest&) { return responses_stream("from A"); }, LoopbackServer::Tls{});
            a.base_url = tls_->url("/a/v1");
        }
        Endpoint b;
        b.id = "b";
        b.name = "Relay B";
        b.base_url = relay_b.url("/b/v1");
        b.model = "model-b";
        store.save_endpoints({a, b});
        store.set_endpoint_key("a", "sk-key-a");
        store.set_endpoint_key("b", "sk-key-b");
        token = store.ensure_router_token();
        store.set_router_queue({"a", "b"});
        // The timeout is put into the JSON directly. This comes after the last write through the
        // Store and before the RouteSource first reads the file, so the router starts with it.
        ordered_json doc = parse_json(test::read_file(file()));
        doc["router"]["first_byte_timeout_s"] = first_byte_s;
        test::write_file(file(), doc.dump(2));

        // No file watch is set up here, unlike in RouterTest, so a changed key has to be noticed
        // when the next request comes in.
        source_ = std::make_unique<RouteSource>(file(), MACHINE, [this](const std::string& line) { log_.note(line); });
        // Also gets a path for the health file, which RouterTest leaves out; health_when reads the
        // counts from there.
        router_ = std::make_unique<Router>(0, *source_, relay_, log_, health_file());
        serving_ = std::thread([this] { router_->run(); });
    }
    // Stops and joins before the members go, since the thread uses the router, the source and the
    // log until run() returns.
    ~Queue() {
        router_->stop();
        serving_.join();
    }

    fs::path file() const { return dir_.path() / "profiles.json"; }
    fs::path health_file() const { return dir_.path() / "profiles.router.health.json"; }
    std::string log_text() const { return test::read_file(log_.path()); }
    int port() const { return router_->port(); }

    // The health rows once `ready` holds for them (the file is written a moment after a change).
    std::vector<HealthRow> health_when(const std::function<bool(const std::vector<HealthRow>&)>& ready) const {
        // When the wait runs out the rows last read are returned as they are, possibly none, so
        // callers must still check them; a failure then shows the real state.
        std::vector<HealthRow> rows;
        eventually([&] {
            std::error_code ec;
            if (!fs::exists(health_file(), ec)) return false;
            rows = parse_health(test::read_file(health_file()), std::time(nullptr));
            return ready(rows);
        });
        return rows;
    }

private:
    // The first member, so it is made before log_ needs its path and removed only after the
    // servers, the router and the log are gone.
    test::TempDir dir_;
    LoopbackServer relay_a_;
    // Filled only for untrusted_tls; it has to live as long as the router, or the case would turn
    // into a refused connection.
    std::optional<LoopbackServer> tls_;

public:
    LoopbackServer relay_b;
    std::string token;

private:
    RouteLog log_{dir_.path() / "profiles.router.log"};
    std::unique_ptr<RouteSource> source_;
    QtRelay relay_;
    std::unique_ptr<Router> router_;
    std::thread serving_;
};

// The pointer leads into `rows`, so it holds only while that vector lives unchanged. Null when no
// row has the id.
const HealthRow* row_of(const std::vector<HealthRow>& rows, const std::string& id) {
    for (const HealthRow& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

TEST(FailoverTest, EachFailureKindMovesOnOrEndsTheStreamProperlyAndIsCounted) {
    test::bypass_proxy_for_loopback();
    // Makes a reply function for one status code; the inner lambda copies the code, so it stays
    // valid after this call returns.
    const auto status = [](int code) {
        return [code] {
            return HttpReply::make(code, "Nope", R"({"error":{"message":"try later","type":"server_error"}})");
        };
    };
    const std::string delta = event("response.output_text.delta", ",\"delta\":\"from A\"");
    const struct {
        std::string what;
        std::function<HttpReply()> reply_a;
        Queue::Reach reach;
        std::string kind;   // what A's failure is counted as
        std::string state;  // A's state afterwards
        bool moved;         // B's stream reached the client
    } cases[] = {
        {"nothing listens", nullptr, Queue::Reach::nothing_listens, "connect", "failing", true},
        {"untrusted TLS", nullptr, Queue::Reach::untrusted_tls, "tls", "failing", true},
        {"no first byte in time",
         [] {
             HttpReply r;
             // The connection is accepted but nothing is ever sent, so only the first-byte timeout
             // can end the try.
             r.silent = true;
             return r;
         },
         Queue::Reach::served, "timeout", "failing", true},
        {"408", status(408), Queue::Reach::served, "status", "failing", true},
        {"429", status(429), Queue::Reach::served, "status", "failing", true},
        {"500", status(500), Queue::Reach::served, "status", "failing", true},
        {"502", status(502), Queue::Reach::served, "status", "failing", true},
        {"503", status(503), Queue::Reach::served, "status", "failing", true},
        {"504", status(504), Queue::Reach::served, "status", "failing", true},
        {"401", status(401), Queue::Reach::served, "bad_key", "bad_key", true},
        {"403", status(403), Queue::Reach::served, "bad_key", "bad_key", true},
        {"error first in a 200 stream",
         [] { return stream_of({event("error", R"(,"code":"server_error","message":"overloaded for sk-key-a")")}); },
         Queue::Reach::served, "stream_error", "failing", true},
        {"response.failed first",
         [] { return stream_of({event("response.failed", R"(,"response":{"error":{"message":"quota gone"}})")}); },
         Queue::Reach::served, "stream_error", "failing", true},
        {"cut before any output",
         [] {
             // response.created alone is not output: the router can still discard it and ask B,
             // unlike in the cases below where a delta came first.
             HttpReply r = stream_of({}, false);
             r.cut = true;
             return r;
         },
         Queue::Reach::served, "cut", "failing", true},
        {"cut after output", [] { return responses_stream("from A", nullptr, true); }, Queue::Reach::served, "cut",
         "failing", false},
        {"ended without response.completed", [&] { return stream_of({delta}); }, Queue::Reach::served, "cut", "failing",
         false},
        {"response.failed after output",
         [&] {
             // The failure is itself a closing event, so the client's stream may end with it
             // instead of with an error event added by the router.
             return stream_of({delta, event("response.failed", R"(,"response":{"error":{"message":"gone"}})")});
         },
         Queue::Reach::served, "stream_error", "failing", false},
    };
    // Every case gets a fresh Queue, so request counts and health start from zero and no failure
    // carries over to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reach == Queue::Reach::untrusted_tls && !LoopbackServer::tls_available()) continue;
        // A second for the silent relay; the others have longer, since a refused connection takes a
        // moment on Windows.
        Queue queue(
            c.reply_a ? c.reply_a : [] { return HttpReply::json("{}"); }, c.reach, nullptr,
            c.kind == "timeout" ? 1 : 10);
        Client client(queue.port());
        client.send(request(queue.token));
        const std::string got = client.read_to_end();
        // Holds for every case, even where A answered 401 or 503: the client sees either B's
        // stream or one that had already started with 200.
        ASSERT_EQ(status_of(got), 200);
        ASSERT_TRUE(got.ends_with("0\r\n\r\n"));  // never a bare reset
        const std::string body = dechunk(got);
        EXPECT_EQ(count_of(body, "event: response.created"), 1u);  // A's held-back start never leaked
        if (c.moved) {
            EXPECT_NE(body.find("from B"), std::string::npos);
            EXPECT_EQ(body.find("from A"), std::string::npos);
            EXPECT_EQ(last_event(body), "response.completed");
            ASSERT_EQ(queue.relay_b.request_count(), 1u);
            // The second try must carry B's model and key, not the request as it had been adapted
            // for A.
            EXPECT_EQ(parse_json(queue.relay_b.requests()[0].body)["model"], "model-b");
            EXPECT_EQ(queue.relay_b.requests()[0].header("authorization"), "Bearer sk-key-b");
            EXPECT_TRUE(eventually([&] { return queue.log_text().find("先前失敗：Relay A") != std::string::npos; }));
        } else {
            EXPECT_NE(body.find("from A"), std::string::npos);
            EXPECT_EQ(body.find("response.completed"), std::string::npos);
            const std::string last = last_event(body);
            // Either the router's own error event or the relay's response.failed passed on,
            // depending on how A failed.
            EXPECT_TRUE(last == "error" || last == "response.failed") << last;
            EXPECT_TRUE(body.ends_with("\n\n"));
            EXPECT_EQ(queue.relay_b.request_count(), 0u);
        }

        // Waits until both relays are accounted for. After a move B must show 1 request and 1
        // success; otherwise its row must still exist, with 0 of each.
        const std::vector<HealthRow> rows = queue.health_when([&](const std::vector<HealthRow>& r) {
            const HealthRow* a = row_of(r, "a");
            const HealthRow* b = row_of(r, "b");
            return a && b && a->failures.count(c.kind) && b->requests == (c.moved ? 1u : 0u) &&
                   b->successes == b->requests;
        });
        const HealthRow* a = row_of(rows, "a");
        const HealthRow* b = row_of(rows, "b");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->requests, 1u);
        EXPECT_EQ(a->successes, 0u);
        // Compares the whole map, so a failure counted twice or under a second kind as well would
        // be caught.
        EXPECT_EQ(a->failures, (std::map<std::string, std::uint64_t>{{c.kind, 1}}));
        EXPECT_EQ(a->state, c.state);
        EXPECT_EQ(a->completed, false);
        // In one case the relay repeats A's key in its error message, so the text kept for display
        // must have the key taken out while still saying something.
        EXPECT_EQ(a->last_error.find("sk-key-a"), std::string::npos);
        EXPECT_FALSE(a->last_error.empty());
        if (c.moved) {
            EXPECT_EQ(b->successes, 1u);
            EXPECT_EQ(b->completed, true);
            EXPECT_TRUE(b->first_byte_ms);
            EXPECT_EQ(b->state, "ok");
        }
    }
}

TEST(FailoverTest, ARefusedKeyIsSkippedUntilItChangesAndAStreamOverTheCapIsNotReplayed) {
    test::bypass_proxy_for_loopback();
    // Counts down with each request to A: 1 gives one 401, and from 0 on A answers normally.
    // Setting it to 1 again later brings one more refusal. Declared before the queue because A's
    // handler uses it until the queue is gone.
    std::atomic<int> refusals{1};
    Queue queue([&] {
        if (refusals-- > 0) return HttpReply::make(401, "Unauthorized", R"({"error":{"message":"bad key"}})");
        return responses_stream("from A");
    });
    const auto send = [&](const std::string& body = R"({"model":"gpt-5","stream":true,"input":"hi"})") {
        Client client(queue.port());
        client.send(request(queue.token, body));
        return client.read_to_end();
    };
    EXPECT_NE(dechunk(send()).find("from B"), std::string::npos);
    EXPECT_NE(dechunk(send()).find("from B"), std::string::npos);  // A is not asked again
    // A would have answered the second request normally, its one refusal being spent, so B's
    // second reply shows that A was passed over.
    EXPECT_EQ(queue.relay_b.request_count(), 2u);

    Store store(queue.file(), MACHINE);
    // Only the key changes. That alone must bring A back to the front, with no restart and no
    // waiting time.
    store.set_endpoint_key("a", "sk-key-a2");
    EXPECT_NE(dechunk(send()).find("from A"), std::string::npos);
    EXPECT_EQ(queue.relay_b.request_count(), 2u);

    // A body too large to keep goes to one endpoint only; its failure reaches the client as it came, and
    // the log says why there was no second try.
    refusals = 1;
    // The filler alone is as long as the limit, so with the JSON around it the body is certain to
    // be over.
    const std::string big =
        R"({"model":"gpt-5","stream":true,"input":")" + std::string(REPLAY_LIMIT_BYTES, 'x') + "\"}";
    const std::string got = send(big);
    // This is A's own refusal passed through. B stays at two requests although it is healthy and
    // next in the queue.
    EXPECT_EQ(status_of(got), 401);
    EXPECT_EQ(queue.relay_b.request_count(), 2u);
    EXPECT_TRUE(eventually([&] { return queue.log_text().find("不重送到下一個節點") != std::string::npos; }));
}

TEST(FailoverTest, TheNextRequestAfterAFailureGoesToTheHealthyEndpointFirst) {
    test::bypass_proxy_for_loopback();
    std::atomic<int> asked{0};
    Queue queue([&] {
        ++asked;
        return HttpReply::make(503, "Service Unavailable", R"({"error":{"message":"overloaded"}})");
    });
    for (int i = 0; i < 3; ++i) {
        Client client(queue.port());
        client.send(request(queue.token));
        EXPECT_NE(dechunk(client.read_to_end()).find("from B"), std::string::npos);
    }
    // The first request tries A, gets 503 and moves to B; the second and third start at B. That
    // makes one request for A and three for B.
    EXPECT_EQ(asked, 1);  // Codex's retries do not go back to the relay that just failed
    EXPECT_EQ(queue.relay_b.request_count(), 3u);
}

#if !defined(_WIN32)
// The Codex CLI on PATH (or TOLLVANE_CODEX); empty when it is not installed.
fs::path codex_cli() {
    // A path given this way wins over PATH and is taken without checking that it exists; an empty
    // value counts as not set.
    if (const char* given = std::getenv("TOLLVANE_CODEX"); given && *given) return given;
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        // For "/usr/bin:/bin" the first round tries /usr/bin/codex and leaves "/bin". The next
        // finds no colon, takes the whole rest and leaves it empty, which ends the loop.
        const std::size_t colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / "codex";
        std::error_code ec;
        // The error code overload keeps an unreadable or missing PATH entry from throwing; the
        // search just goes on.
        if (fs::is_regular_file(candidate, ec)) return candidate;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return {};
}

// A whole Responses reply as Codex reads it: the message item with its text, then completed with usage.
HttpReply codex_reply(const std::string& text) {
    // Used both for the finished item and inside response.completed, so the two agree. `text` goes
    // into the JSON unescaped and must hold no quotes, backslashes or control characters.
    const std::string item =
        R"({"type":"message","role":"assistant","id":"msg_b","content":[{"type":"output_text","text":")" + text +
        R"(","annotations":[]}]})";
    HttpReply reply = responses_stream("unused");
    // Only the head of the borrowed reply is kept; the events below replace all of its steps.
    reply.steps.clear();
    reply.steps.push_back({chunk(event("response.created", R"(,"response":{"id":"resp_b"})")), nullptr});
    reply.steps.push_back(
        {chunk(event("response.output_item.added",
                     R"(,"output_index":0,"item":{"type":"message","role":"assistant","id":"msg_b","content":[]})")),
         nullptr});
    reply.steps.push_back(
        {chunk(event("response.output_text.delta",
                     R"(,"item_id":"msg_b","output_index":0,"content_index":0,"delta":")" + text + "\"")),
         nullptr});
    reply.steps.push_back({chunk(event("response.output_item.done", R"(,"output_index":0,"item":)" + item)), nullptr});
    reply.steps.push_back(
        {chunk(event(
             "response.completed",
             R"(,"response":{"id":"resp_b","status":"completed","output":[)" + item +
                 R"(],"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":5,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":15}})")) +
             "0\r\n\r\n",
         nullptr});
    return reply;
}

TEST(FailoverTest, TheRealCodexCliGetsTheSecondRelaysReplyWhenTheFirstFailsBeforeOutput) {
    const fs::path codex = codex_cli();
    if (codex.empty()) GTEST_SKIP() << "the Codex CLI is not installed (not on PATH, TOLLVANE_CODEX not set)";
    test::bypass_proxy_for_loopback();
    Queue queue([] { return HttpReply::make(503, "Service Unavailable", R"({"error":{"message":"overloaded"}})"); },
                Queue::Reach::served,
                [](const HttpRequest& request) {
                    // Whatever else the CLI asks for gets a 404, so only a Responses request can
                    // bring back the text looked for below.
                    if (request.target.find("/responses") == std::string::npos)
                        return HttpReply::make(404, "Not Found", R"({"error":{"message":"no such path"}})");
                    return codex_reply("reply from relay B");
                });
    // A home of its own, so the test depends on the configuration written here and not on that of
    // whoever runs it.
    test::TempDir home;
    const fs::path codex_home = home / ".codex";
    fs::create_directories(codex_home);
    // The provider points at the router's port and sends the token as a fixed header, which is
    // what the router checks before it forwards.
    test::write_file(
        codex_home / "config.toml",
        "model = \"gpt-5\"\nmodel_provider = \"tollvane\"\n\n[model_providers.tollvane]\nname = \"Tollvane\"\n"
        "base_url = \"http://127.0.0.1:" +
            std::to_string(queue.port()) +
            "/v1\"\nwire_api = \"responses\"\n"
            "requires_openai_auth = false\n\n[model_providers.tollvane.http_headers]\nX-Tollvane-Token = \"" +
            queue.token + "\"\n");
    test::ChildRun run;
    run.args = {"exec", "--skip-git-repo-check", "say hi"};
    // PATH is handed on, with a plain default when it is unset. The proxy exception is given in
    // both spellings, as programs differ in which one they read, and keeps loopback requests away
    // from a proxy.
    run.env = {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
               "HOME=" + home.path().string(), "CODEX_HOME=" + codex_home.string(), "NO_PROXY=127.0.0.1,localhost",
               "no_proxy=127.0.0.1,localhost"};
    run.timeout_ms = 90000;
    const test::ChildResult result = test::run_child(codex, run);
    // Prints both outputs of the CLI on failure, since the exit code alone would not say what went
    // wrong.
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("reply from relay B"), std::string::npos) << result.out;
    // At least one and not exactly one, as the CLI decides for itself how many requests a run
    // takes.
    ASSERT_GE(queue.relay_b.count_for("/b/v1/responses"), 1u);
    for (const HttpRequest& got : queue.relay_b.requests()) {
        // Requests to other paths were answered with 404 and need not have a JSON body, so they
        // are not parsed.
        if (got.target == "/b/v1/responses") {
            EXPECT_EQ(parse_json(got.body)["model"], "model-b");
        }
    }
}
#endif

}  // namespace
}  // namespace tollvane::router
