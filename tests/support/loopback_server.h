#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the network code: one thread per connection, one
// request per connection, every request recorded with its body (when it has a Content-Length). Each
// reply is chosen by the test's handler and may be delayed, never sent, followed by a body that never
// ends, or sent in steps, each after a gate the test opens (a stream of events). POSIX sockets or
// Winsock. On request it speaks HTTPS instead, with a certificate made for it when it starts.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tollvane::test {

// Adds the loopback addresses to no_proxy / NO_PROXY, so that a proxy set on the machine does not carry
// the requests meant for a loopback server. Call before the first request.
void bypass_proxy_for_loopback();

struct HttpRequest {
    std::string method;
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                            // as many bytes as Content-Length said
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
};

// Held shut until the test opens it; a reply step waits for it.
class Gate {
public:
    void open();
    // True once open; false when `ms` passed first.
    bool wait(int ms);

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

struct HttpReply {
    // A part of the reply sent after its gate (if any) opened.
    struct Step {
        std::string bytes;
        std::shared_ptr<Gate> gate;
    };

    std::string raw;       // status line, headers and body exactly as sent
    int delay_ms = 0;      // wait this long before sending
    bool silent = false;   // never send anything; hold the connection until the client leaves
    bool trickle = false;  // after `raw`, send one byte every 100 ms until the client leaves
    bool endless = false;  // after `raw`, send bytes as fast as the client reads until it leaves
    std::vector<Step> steps;  // after `raw`, in order
    bool cut = false;         // after the steps, drop the connection instead of ending the reply

    // A complete reply with Content-Length and "Connection: close".
    static HttpReply make(int status, const std::string& reason, const std::string& body,
                          const std::string& content_type = "application/json",
                          const std::vector<std::string>& extra_headers = {});
    static HttpReply json(const std::string& body) { return make(200, "OK", body); }
    static HttpReply redirect(int status, const std::string& location);
};

class LoopbackServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    struct Tls {};
    // Whether this build can serve HTTPS (it needs OpenSSL, which the Windows build does not have).
    static bool tls_available();

    explicit LoopbackServer(Handler handler);
    // HTTPS with a self-signed certificate for 127.0.0.1 and localhost that a client must be told to
    // trust (certificate_pem). Throws where tls_available() is false.
    LoopbackServer(Handler handler, Tls);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:{port}{path}", "https://" for a TLS server
    std::string url(const std::string& path = "/") const;
    // The TLS server's certificate (PEM); empty for a plain one.
    const std::string& certificate_pem() const { return certificate_pem_; }

    std::vector<HttpRequest> requests() const;
    std::size_t request_count() const;
    // Requests whose target begins with `prefix`.
    std::size_t count_for(const std::string& prefix) const;
    // Replies whose client left before the last step was sent.
    std::size_t abandoned() const { return abandoned_; }

private:
    struct TlsContext;
    struct Connection;

    void listen();
    void accept_loop();
    void serve(Connection& connection);

    Handler handler_;
    std::shared_ptr<TlsContext> tls_;
    std::string certificate_pem_;
#if defined(_WIN32)
    using SocketHandle = std::uintptr_t;  // Winsock's SOCKET
#else
    using SocketHandle = int;
#endif
    SocketHandle listener_ = static_cast<SocketHandle>(-1);
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> abandoned_{0};
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace tollvane::test
