#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tollvane::test {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim_blanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Sends everything unless the client has gone or the server stops; false then.
bool send_all(int socket, const char* data, std::size_t size, const std::atomic<bool>& stopping) {
    while (size > 0) {
        if (stopping) return false;
        pollfd p{socket, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// True when the client closed its side (or the socket failed) within `ms`.
bool client_left(int socket, int ms) {
    pollfd p{socket, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

}  // namespace

void bypass_proxy_for_loopback() {
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* old = std::getenv(name);
        std::string value = old && *old ? std::string(old) + "," : std::string();
        value += "127.0.0.1,localhost,::1";
        ::setenv(name, value.c_str(), 1);
    }
}

std::string HttpRequest::header(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

HttpReply HttpReply::make(int status, const std::string& reason, const std::string& body,
                          const std::string& content_type, const std::vector<std::string>& extra_headers) {
    HttpReply reply;
    reply.raw = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    if (!content_type.empty()) reply.raw += "Content-Type: " + content_type + "\r\n";
    for (const std::string& header : extra_headers) reply.raw += header + "\r\n";
    reply.raw += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

HttpReply HttpReply::redirect(int status, const std::string& location) {
    return make(status, status == 301 ? "Moved Permanently" : "Found", "", "text/plain", {"Location: " + location});
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("socket() failed");
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0) {
        ::close(listener_);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(connections_);
    }
    for (std::thread& t : threads) t.join();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::request_count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::size_t LoopbackServer::count_for(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const HttpRequest& r : requests_) n += r.target.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

void LoopbackServer::accept_loop() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, socket] {
            serve(socket);
            ::close(socket);
        });
    }
}

void LoopbackServer::serve(int socket) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        if (stopping_) return;
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > 1 << 20) return;
    }
    HttpRequest request;
    const std::string head = data.substr(0, data.find("\r\n\r\n"));
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const auto space1 = first.find(' ');
    const auto space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    while (line_end != std::string::npos) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line =
            head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[lower(line.substr(0, colon))] = trim_blanks(line.substr(colon + 1));
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const HttpReply reply = handler_(request);
    for (int waited = 0; waited < reply.delay_ms; waited += 10) {
        if (stopping_ || client_left(socket, 10)) return;
    }
    if (reply.silent) {
        while (!stopping_ && !client_left(socket, 20)) {
        }
        return;
    }
    if (!send_all(socket, reply.raw.data(), reply.raw.size(), stopping_)) return;
    if (reply.trickle) {
        while (!stopping_ && !client_left(socket, 100)) {
            if (!send_all(socket, " ", 1, stopping_)) return;
        }
    } else if (reply.endless) {
        const std::string chunk(64 * 1024, ' ');
        while (!stopping_ && send_all(socket, chunk.data(), chunk.size(), stopping_)) {
        }
    }
    ::shutdown(socket, SHUT_WR);
    // Let the client read to the end before the socket closes.
    for (int i = 0; i < 100 && !stopping_ && !client_left(socket, 20); ++i) {
    }
}

}  // namespace tollvane::test
