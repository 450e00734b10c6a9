#pragma once

// The local router's listener: HTTP/1.1 on 127.0.0.1 only (Boost.Beast over Asio), one connection per
// request. Each request is decided under the store's view at its arrival (route_rules.h) and either
// answered here or handed to the relay side, whose reply goes back to the client piece by piece as it
// comes, never gathered first. A client that leaves cancels the request to the relay; a relay that
// stops in the middle ends the client's response at once. Each request writes one log line.
//
// Failover: a request goes to the first endpoint of the queue the health lets through (health.h), and
// on to the next while nothing has reached the client: no connection, no answer in time, a status that
// blames the relay or its key, or an event stream whose first event after response.created is an error
// (response.created is held back until then). Once bytes have gone to the client there is no second
// try: an event stream that fails then ends with a response.failed event, so that Codex retries.

#include <filesystem>
#include <memory>

#include "router/health.h"
#include "router/relay.h"
#include "router/route_log.h"
#include "router/route_table.h"

namespace tollvane::router {

// A request body beyond this is refused (413) without being forwarded.
inline constexpr std::size_t BODY_LIMIT_BYTES = 64 * 1024 * 1024;

class Router {
public:
    // Binds 127.0.0.1:`port` (0: a free port) at once. Throws OSError when that fails; a port another
    // program holds gives a message that says so.
    // The health of the endpoints goes to `health_file` (none when empty) whenever it changes, at most
    // twice a second, written whole each time.
    Router(int port, RouteSource& source, Relay& relay, RouteLog& log, std::filesystem::path health_file = {});
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    int port() const;
    // Serves on the calling thread until stop(), or until Ctrl+C or SIGTERM after stop_on_signals().
    void run();
    // From any thread: run() returns soon after; open connections are dropped.
    void stop();
    void stop_on_signals();
    // From any thread: the store was read again (a watcher saw it change); a key changed since it was
    // refused lets its endpoint back in at once.
    void store_changed();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tollvane::router
