// The local router between a client and a loopback relay that streams a Responses reply: the time to
// the first byte through the router minus direct (p50, p99), 100 streams at once (errors, memory per
// open stream), and a 1 MB request body forwarded whole.

#include <benchmark/benchmark.h>

#include <utility>  // before Asio: see src/router/router.cpp

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "router/qt_relay.h"
#include "router/router.h"
#include "store/store.h"
#include "support/loopback_server.h"

namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using namespace tollvane;
using Clock = std::chrono::steady_clock;

const std::string MACHINE = "bench|me";

// Frames the bytes as one HTTP chunk, with the length in hexadecimal: 12 bytes get the size line
// "c". Empty input would give "0\r\n\r\n", which ends the whole body.
std::string chunk(const std::string& bytes) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", bytes.size());
    return std::string(size) + "\r\n" + bytes + "\r\n";
}

// `data` is pasted in behind the type, so it must be empty or start with a comma. The blank line
// at the end is what closes a server-sent event.
std::string event(const std::string& type, const std::string& data) {
    return "event: " + type + "\ndata: {\"type\":\"" + type + "\"" + data + "}\n\n";
}

// Without a gate the reply runs straight through. With one, the gate sits on the second delta (i
// == 1), so the first still goes out and a client can see that its stream is open before it is
// held.
test::HttpReply responses_stream(std::shared_ptr<test::Gate> gate = nullptr) {
    test::HttpReply reply;
    reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
                "Connection: close\r\n\r\n";
    reply.steps.push_back({chunk(event("response.created", ",\"response\":{\"id\":\"r1\"}")), nullptr});
    for (int i = 0; i < 20; ++i)
        reply.steps.push_back({chunk(event("response.output_text.delta", ",\"delta\":\"word \"")), i == 1 ? gate : nullptr});
    reply.steps.push_back({chunk(event("response.output_item.done", ",\"item\":{\"type\":\"message\"}")), nullptr});
    // The zero-length chunk travels with the last event and ends the chunked body.
    reply.steps.push_back({chunk(event("response.completed", ",\"response\":{\"id\":\"r1\"}")) + "0\r\n\r\n", nullptr});
    return reply;
}

struct Exchange {
    double first_byte_us = 0;
    std::string reply;
};

// One request on a fresh connection: the time until the first byte of the reply, and the whole reply.
Exchange exchange(int port, const std::string& token, const std::string& target, const std::string& body,
                  std::atomic<int>* first_seen = nullptr) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    // An empty token leaves the token header out, which is how the direct requests to the relay
    // are made.
    const std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                                (token.empty() ? std::string() : "X-Tollvane-Token: " + token + "\r\n") +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    Exchange out;
    // The clock starts before the connect, so the first-byte time covers connecting, sending the
    // whole body and waiting for the reply.
    const auto start = Clock::now();
    socket.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)});
    asio::write(socket, asio::buffer(request));
    char buffer[16384];
    boost::system::error_code ec;
    std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    out.first_byte_us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    out.reply.append(buffer, n);
    // Searches all text gathered so far, because the event name may be split between two reads.
    // The counter also goes up when the stream ends early; otherwise the thread waiting for all
    // streams would never go on.
    if (first_seen) {
        while (!ec && out.reply.find("output_text.delta") == std::string::npos) {
            n = socket.read_some(asio::buffer(buffer), ec);
            out.reply.append(buffer, n);
        }
        ++*first_seen;
    }
    // Only an error code ends this loop, and end of file is the normal one, so the peer has to
    // close the connection after its reply.
    while (!ec) {
        n = socket.read_some(asio::buffer(buffer), ec);
        out.reply.append(buffer, n);
    }
    return out;
}

// Sorts its own copy and truncates the index to p * (n - 1), without interpolation: of 300 values,
// p = 0.99 gives 296.01 and picks index 296, p = 0.5 picks index 149. Needs at least one value.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Reads the resident size from Linux's /proc; std::stol skips the blanks after the label and stops
// before the unit. Returns 0 if the line is not found.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// A store routing to `relay`, a router over it on a free port, serving on a thread of its own.
class Bench {
public:
    // Fills the store file first, since the route source is then given the same path and machine
    // string. The folder is named after the process alone, so only one Bench may exist at a time.
    explicit Bench(const std::string& relay_url)
        : dir_(fs::temp_directory_path() / ("tollvane_router_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        Store store(dir_ / "profiles.json", MACHINE);
        Endpoint relay;
        relay.id = "relay";
        relay.name = "Relay";
        relay.base_url = relay_url;
        relay.model = "relay-model";
        store.save_endpoints({relay});
        store.set_endpoint_key("relay", "sk-bench-0123456789");
        token = store.ensure_router_token();
        store.set_routed_endpoint("relay");
        log_ = std::make_unique<router::RouteLog>(dir_ / "profiles.router.log");
        source_ = std::make_unique<router::RouteSource>(dir_ / "profiles.json", MACHINE, nullptr);
        router_ = std::make_unique<router::Router>(0, *source_, relay_side_, *log_);
        serving_ = std::thread([this] { router_->run(); });
    }
    // The thread must be joined before the router it runs is destroyed, and the folder goes after
    // the router. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    ~Bench() {
        router_->stop();
        serving_.join();
        router_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    int port() const { return router_->port(); }
    std::string token;

private:
    // Order matters: the router is handed references to the log, the source and the relay side, so
    // they are declared before it and destroyed after it.
    fs::path dir_;
    std::unique_ptr<router::RouteLog> log_;
    std::unique_ptr<router::RouteSource> source_;
    router::QtRelay relay_side_;
    std::unique_ptr<router::Router> router_;
    std::thread serving_;
};

const std::string BODY = R"({"model":"gpt-5","stream":true,"input":"hi"})";

void BM_FirstByteThroughRouterMinusDirect(benchmark::State& state) {
    test::LoopbackServer relay([](const test::HttpRequest&) { return responses_stream(); });
    Bench bench(relay.url("/v1"));
    std::vector<double> direct, routed;
    for (auto _ : state) {
        // Direct and routed requests alternate, so a change in machine load falls on both series.
        // Each exchange reads its reply to the end before the next one starts.
        direct.push_back(exchange(relay.port(), "", "/v1/responses", BODY).first_byte_us);
        routed.push_back(exchange(bench.port(), bench.token, "/v1/responses", BODY).first_byte_us);
    }
    state.counters["direct_p50_us"] = percentile(direct, 0.5);
    state.counters["routed_p50_us"] = percentile(routed, 0.5);
    // The difference of two percentiles, not the percentile of the paired differences.
    state.counters["overhead_p50_us"] = percentile(routed, 0.5) - percentile(direct, 0.5);
    state.counters["overhead_p99_us"] = percentile(routed, 0.99) - percentile(direct, 0.99);
}
BENCHMARK(BM_FirstByteThroughRouterMinusDirect)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_HundredStreamsAtOnce(benchmark::State& state) {
    constexpr int STREAMS = 100;
    for (auto _ : state) {
        auto gate = std::make_shared<test::Gate>();
        test::LoopbackServer relay([gate](const test::HttpRequest&) { return responses_stream(gate); });
        Bench bench(relay.url("/v1"));
        // Taken once the relay and router are up, so their fixed cost drops out. The client
        // threads live in this process too, and their memory is part of the result.
        const long before = resident_kib();
        std::atomic<int> open{0};
        // Sized in advance so that each thread writes only its own slot and needs no lock; the
        // slots are read after the joins.
        std::vector<Exchange> results(STREAMS);
        std::vector<std::thread> clients;
        for (int i = 0; i < STREAMS; ++i)
            clients.emplace_back(
                [&, i] { results[static_cast<std::size_t>(i)] = exchange(bench.port(), bench.token, "/v1/responses", BODY, &open); });
        // Every stream open and held at its first delta: what they cost together.
        while (open < STREAMS) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Must be read before the gate opens, while all the streams are still held.
        const long held = resident_kib();
        gate->open();
        for (std::thread& client : clients) client.join();
        // A stream counts as one error at most, whether it lacks the final event, the 200 status
        // or both.
        int errors = 0;
        for (const Exchange& result : results)
            errors += result.reply.find("response.completed") == std::string::npos ||
                      result.reply.rfind("HTTP/1.1 200", 0) != 0;
        state.counters["errors"] = errors;
        state.counters["KiB_per_open_stream"] = static_cast<double>(held - before) / STREAMS;
    }
}
BENCHMARK(BM_HundredStreamsAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneMegabyteBody(benchmark::State& state) {
    // Atomic because the relay's handler writes it while this thread reads it.
    std::atomic<std::size_t> received{0};
    test::LoopbackServer relay([&](const test::HttpRequest& request) {
        received = request.body.size();
        return responses_stream();
    });
    Bench bench(relay.url("/v1"));
    const std::string input(1024 * 1024, 'x');
    const std::string body = R"({"model":"gpt-5","input":")" + input + "\"}";
    // The router is expected to put the endpoint's model in place of the client's: "gpt-5" to
    // "relay-model" adds 6 bytes, so 1,048,604 bytes sent should arrive as 1,048,610.
    const std::size_t expected = body.size() - std::string("gpt-5").size() + std::string("relay-model").size();
    bool whole = true;
    for (auto _ : state) {
        const Exchange result = exchange(bench.port(), bench.token, "/v1/responses", body);
        // Stays false after a single mismatch. The handler stores the size before it returns its
        // reply, so the size is in place once the reply has been read.
        whole = whole && received == expected && result.reply.find("response.completed") != std::string::npos;
    }
    state.counters["forwarded_whole"] = whole ? 1 : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_OneMegabyteBody)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The relay side needs an application object on the process.
int main(int argc, char** argv) {
    test::bypass_proxy_for_loopback();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
