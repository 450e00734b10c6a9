#include "support/loopback_server.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#if TOLLVANE_LOOPBACK_TLS
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#endif

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace tollvane::test {

namespace {

std::string lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // may be, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim_blanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    // For " gzip " first is 1 and last is 4, so four characters are kept.
    return text.substr(first, last - first + 1);
}

#if defined(_WIN32)
using Socket = SOCKET;
constexpr int SEND_FLAGS = 0;  // Winsock raises no SIGPIPE
constexpr int PEEK_FLAGS = MSG_PEEK;
constexpr int SHUT_SENDING = SD_SEND;
int poll_sockets(pollfd* p, int n, int ms) { return ::WSAPoll(p, static_cast<ULONG>(n), ms); }
void close_socket(Socket s) { ::closesocket(s); }
bool would_block() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }
#else
using Socket = int;
// MSG_NOSIGNAL turns a send to a departed client into an error instead of a SIGPIPE that would end
// the test program. MSG_DONTWAIT is needed because plain sockets stay in blocking mode, where a
// large send could block past the stop flag.
constexpr int SEND_FLAGS = MSG_NOSIGNAL | MSG_DONTWAIT;
constexpr int PEEK_FLAGS = MSG_PEEK | MSG_DONTWAIT;
constexpr int SHUT_SENDING = SHUT_WR;
int poll_sockets(pollfd* p, int n, int ms) { return ::poll(p, static_cast<nfds_t>(n), ms); }
void close_socket(Socket s) { ::close(s); }
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }
#endif

// Also true on an error or hang-up, which poll reports unasked; the socket call that follows then
// returns the failure. A timeout and a failed poll both give false.
bool wait_for(Socket socket, short events, int ms) {
    pollfd p{socket, events, 0};
    return poll_sockets(&p, 1, ms) > 0;
}

#if TOLLVANE_LOOPBACK_TLS
// The free function is a template argument, so a unique_ptr can be built from the raw pointer
// alone, with no deleter passed in.
template <typename T, void (*Free)(T*)>
struct Freed {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freed<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freed<X509, X509_free>>;

// A self-signed certificate for 127.0.0.1 and localhost, valid for a day. Each one gets its own name,
// so that a client trusting several finds the right one.
std::pair<Key, Certificate> make_certificate() {
    // Shared by all servers of the process and atomic, so servers made at the same time on
    // different threads still get different numbers.
    static std::atomic<int> serial{0};
    Key key(EVP_EC_gen("P-256"));
    Certificate cert(X509_new());
    if (!key || !cert) throw std::runtime_error("no key for the TLS loopback server");
    const int number = ++serial;
    // X.509 counts versions from zero: 2 means version 3, the one that allows the extensions added
    // below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), number);
    // Backdated by an hour, so that a client whose clock runs a little behind does not find the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    const std::string name = "tollvane loopback " + std::to_string(::getpid()) + "-" + std::to_string(number);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    // Issuer and subject are the same and the certificate's own key signs it below, which makes it
    // self-signed. The subject pointer belongs to the certificate and must not be freed.
    X509_set_issuer_name(cert.get(), subject);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert.get(), cert.get(), nullptr, nullptr, 0);
    // The address has to be an IP entry, since clients do not match a numeric host against DNS
    // names. CA:TRUE lets a client that is given this certificate use it as a trust root.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        if (!extension) throw std::runtime_error("certificate extension refused");
        X509_add_ext(cert.get(), extension, -1);
        // X509_add_ext stored a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("certificate not signed");
    return {std::move(key), std::move(cert)};
}

std::string pem_of(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the bytes must be copied before BIO_free.
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

#endif

}  // namespace

#if TOLLVANE_LOOPBACK_TLS
// Owns the SSL_CTX. SSL_CTX_free accepts null, so a context that could not be created is destroyed
// without harm.
struct LoopbackServer::TlsContext {
    SSL_CTX* ctx = nullptr;
    ~TlsContext() { SSL_CTX_free(ctx); }
};
#else
// Without TLS the context is empty, and the stubs after it let the connection code compile
// unchanged.
struct LoopbackServer::TlsContext {};
struct ssl_st;
using SSL = ssl_st;
namespace {
// Never called without TLS: no connection gets an SSL object then.
void SSL_free(SSL*) {}
int SSL_get_error(const SSL*, int) { return 0; }
int SSL_accept(SSL*) { return -1; }
int SSL_read(SSL*, void*, int) { return -1; }
int SSL_write(SSL*, const void*, int) { return -1; }
int SSL_shutdown(SSL*) { return 0; }
constexpr int SSL_ERROR_WANT_READ = 2;
constexpr int SSL_ERROR_WANT_WRITE = 3;
}  // namespace
#endif

// One accepted connection, plain or TLS; every wait is short so that a stopping server is never held.
struct LoopbackServer::Connection {
    // Closed by the thread that made the connection, not by this object.
    Socket socket;
    // Null for a plain connection; the methods choose between TLS and plain calls by it.
    SSL* ssl = nullptr;

    ~Connection() { SSL_free(ssl); }

    // Waits for what a TLS call asked for; false when it failed for good.
    bool tls_wait(int result, int ms) {
        const int error = SSL_get_error(ssl, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
        // A TLS read may have to write and a TLS write may have to read, so the direction comes
        // from the error and not from the caller. The result of the wait is ignored: true means
        // "try the call again", not that the socket is ready.
        wait_for(socket, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, ms);
        return true;
    }

    bool handshake(const std::atomic<bool>& stopping) {
        // 250 rounds of 20 ms give a slow client about five seconds in all.
        for (int waits = 0; waits < 250 && !stopping; ++waits) {  // 20 ms each at most
            const int result = SSL_accept(ssl);
            if (result == 1) return true;
            if (!tls_wait(result, 20)) return false;
        }
        return false;
    }

    // Bytes that arrived within 20 ms: their count, 0 for none yet, -1 when the client left.
    long receive(char* buffer, std::size_t size) {
        if (ssl) {
            // The read comes before any wait, because decrypted bytes may already sit inside the
            // SSL object, where polling the socket would not show them.
            const int n = SSL_read(ssl, buffer, static_cast<int>(size));
            if (n > 0) return n;
            return tls_wait(n, 20) ? 0 : -1;
        }
        if (!wait_for(socket, POLLIN, 20)) return 0;
        const auto n = ::recv(socket, buffer, static_cast<int>(size), 0);
        return n > 0 ? static_cast<long>(n) : -1;
    }

    // Sends everything unless the client has gone or the server stops; false then.
    bool send_all(const char* data, std::size_t size, const std::atomic<bool>& stopping) {
        while (size > 0) {
            if (stopping) return false;
            if (ssl) {
                const int n = SSL_write(ssl, data, static_cast<int>(size));
                if (n <= 0) {
                    if (!tls_wait(n, 20)) return false;
                    // data and size are unchanged here, as OpenSSL wants an unfinished SSL_write
                    // repeated with the same arguments.
                    continue;
                }
                data += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (!wait_for(socket, POLLOUT, 20)) continue;
            const auto n = ::send(socket, data, static_cast<int>(size), SEND_FLAGS);
            // The socket can fill up again between the poll and the send; that is no failure, so
            // the loop waits once more.
            if (n < 0 && would_block()) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // True when the client closed its side (or the connection failed) within `ms`. What it still sends
    // is read and dropped.
    bool client_left(int ms) {
        if (ssl) {
            char scratch[256];
            const int n = SSL_read(ssl, scratch, sizeof scratch);
            // Bytes that were read mean the client is still there. Otherwise tls_wait spends up to
            // ms and returns false only for a close or a failure; a close that arrives during that
            // wait is noticed by the next call.
            return n <= 0 && !tls_wait(n, ms);
        }
        if (!wait_for(socket, POLLIN, ms)) return false;
        char byte;
        // Zero means the client closed its side, a negative value that the connection failed.
        return ::recv(socket, &byte, 1, PEEK_FLAGS) <= 0;
    }

    void finish_sending() {
        // Sends the TLS close_notify, by which the client tells a complete end from a broken one.
        // It must come before the socket's sending side is shut, or it could not go out.
        if (ssl) SSL_shutdown(ssl);
        ::shutdown(socket, SHUT_SENDING);
    }
};

void bypass_proxy_for_loopback() {
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* old = std::getenv(name);
        std::string value = old && *old ? std::string(old) + "," : std::string();
        value += "127.0.0.1,localhost,::1";
#if defined(_WIN32)
        ::_putenv_s(name, value.c_str());
#else
        ::setenv(name, value.c_str(), 1);
#endif
    }
}

void Gate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    // Notified after the lock is released, so that woken threads do not at once block on it again.
    opened_.notify_all();
}

bool Gate::wait(int ms) {
    std::unique_lock lock(mutex_);
    // The predicate deals with spurious wake-ups and with a gate opened before the wait began,
    // which returns true at once. False means the time ran out with the gate still closed.
    return opened_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open_; });
}

// Matches in any case, because serve stores the names in lower case. A missing header and an empty
// one both give an empty string.
std::string HttpRequest::header(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

// Extra headers are passed without a line end, which is added here. "Connection: close" is part of
// the reply because serve handles one request per connection.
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

// listen must come last, as it starts the thread that leads to handler_.
LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) { listen(); }

bool LoopbackServer::tls_available() { return TOLLVANE_LOOPBACK_TLS != 0; }

LoopbackServer::LoopbackServer(Handler handler, Tls) : handler_(std::move(handler)) {
#if !TOLLVANE_LOOPBACK_TLS
    throw std::runtime_error("this build of the loopback server has no TLS");
#else
    // OpenSSL writes with plain write(): a client that left would end the test program by SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    auto [key, cert] = make_certificate();
    tls_ = std::make_shared<TlsContext>();
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, so both may be released
    // when the constructor ends.
    if (!tls_->ctx || SSL_CTX_use_certificate(tls_->ctx, cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls_->ctx, key.get()) != 1)
        throw std::runtime_error("TLS set-up of the loopback server failed");
    certificate_pem_ = pem_of(cert.get());
    listen();
#endif
}

void LoopbackServer::listen() {
#if defined(_WIN32)
    // Winsock is started once per process, by the first server; later ones reuse the stored
    // result.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw std::runtime_error("WSAStartup failed");
    const Socket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener == INVALID_SOCKET) throw std::runtime_error("socket() failed");
#else
    const Socket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) throw std::runtime_error("socket() failed");
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    listener_ = static_cast<SocketHandle>(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system pick a free port, so several servers can run side by side;
    // getsockname reads the choice back below.
    address.sin_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
        close_socket(listener);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    // The accept thread has to end first: after that nothing polls the listener, which can then be
    // closed, and no new thread can enter connections_.
    acceptor_.join();
    close_socket(static_cast<Socket>(listener_));
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Moved out so that the joins run without the lock. A connection thread takes mutex_ to
        // record its request, and joining it with the mutex held would deadlock.
        threads.swap(connections_);
    }
    for (std::thread& t : threads) t.join();
}

std::string LoopbackServer::url(const std::string& path) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

std::vector<HttpRequest> LoopbackServer::requests() const {
    // The caller gets a copy made under the lock and can walk it while connections add more.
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
    // rfind from position 0 matches at the start only: "/a" counts "/a/b" but not "/x/a".
    for (const HttpRequest& r : requests_) n += r.target.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

void LoopbackServer::accept_loop() {
    while (!stopping_) {
        // accept could block for as long as no client comes, so it is called only once the poll
        // reports something.
        if (!wait_for(static_cast<Socket>(listener_), POLLIN, 20)) continue;
        const Socket socket = ::accept(static_cast<Socket>(listener_), nullptr, nullptr);
#if defined(_WIN32)
        if (socket == INVALID_SOCKET) continue;
#else
        if (socket < 0) continue;
#endif
        std::lock_guard lock(mutex_);
        // A thread that has finished stays in the list until the destructor joins it.
        connections_.emplace_back([this, socket] {
            {
                Connection connection{socket};
#if TOLLVANE_LOOPBACK_TLS
                // TLS sockets are made non-blocking, so that an SSL call returns a want-read or
                // want-write error for tls_wait instead of blocking past the stop flag.
                if (tls_) {
                    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
                    connection.ssl = SSL_new(tls_->ctx);
                    SSL_set_fd(connection.ssl, socket);
                }
#endif
                if (!connection.ssl || connection.handshake(stopping_)) serve(connection);
            }
            // The inner block has ended by now, so the SSL object that refers to this descriptor
            // is freed before the descriptor is closed.
            close_socket(socket);
        });
    }
}

// Returning early at any point makes the caller close the socket, so the client then sees the
// connection end without a complete reply.
void LoopbackServer::serve(Connection& connection) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        if (stopping_) return;
        const long n = connection.receive(buffer, sizeof buffer);
        if (n < 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
        // Gives up once more than 1 MiB (1 << 20 bytes) has come in; body bytes that arrive along
        // with the head count too.
        if (data.size() > 1 << 20) return;
    }
    HttpRequest request;
    const std::string head = data.substr(0, data.find("\r\n\r\n"));
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    const auto space1 = first.find(' ');
    const auto space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 6 - 3 - 1 = 2
    // characters from position 4.
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    // line_end marks the CRLF before the next header and becomes npos on the last one, which is
    // still stored before the loop ends. A line without a colon is skipped, and a repeated name
    // keeps its last value.
    while (line_end != std::string::npos) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line =
            head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[lower(line.substr(0, colon))] = trim_blanks(line.substr(colon + 1));
    }
    // The 4 is the blank line's CRLF CRLF. What remains is the start of the body, which may have
    // arrived in the same read as the head.
    data.erase(0, head.size() + 4);
    const std::string length = request.header("content-length");
    // A request without Content-Length is taken to have no body.
    const std::size_t wanted = length.empty() ? 0 : std::stoul(length);
    while (data.size() < wanted) {
        if (stopping_) return;
        const long n = connection.receive(buffer, sizeof buffer);
        if (n < 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    request.body = data.substr(0, wanted);
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so a test can see a request whose reply is still held
        // back. The lock is gone by the handler call, so a handler may ask this server for its
        // requests.
        requests_.push_back(request);
    }
    // Runs on the connection's own thread: with several clients the handler can be running more
    // than once at a time, and state it shares needs its own lock.
    const HttpReply reply = handler_(request);
    // client_left does the waiting, so the delay ends early when the client goes. A delay of 25
    // takes three steps, with waited at 0, 10 and 20.
    for (int waited = 0; waited < reply.delay_ms; waited += 10) {
        if (stopping_ || connection.client_left(10)) return;
    }
    // Sends no byte and holds the connection open, so that it is the client that has to give up.
    if (reply.silent) {
        while (!stopping_ && !connection.client_left(20)) {
        }
        return;
    }
    if (!connection.send_all(reply.raw.data(), reply.raw.size(), stopping_)) return;
    for (const HttpReply::Step& step : reply.steps) {
        bool left = false;
        // A step without a gate goes out at once. Otherwise short waits on the gate alternate with
        // a look at the client that takes no time, so a client leaving while the gate is closed is
        // noticed.
        while (step.gate && !step.gate->wait(20)) {
            if (stopping_ || (left = connection.client_left(0))) break;
        }
        if (left || stopping_ || !connection.send_all(step.bytes.data(), step.bytes.size(), stopping_)) {
            // Counts replies whose client went away during the steps; an end caused by stopping
            // the server is not counted.
            if (!stopping_) ++abandoned_;
            return;
        }
    }
    // Skips finish_sending, so over TLS the client gets no close_notify and the stream just ends.
    if (reply.cut) return;
    if (reply.trickle) {
        // One space about every 100 ms: the client keeps receiving data, yet the reply does not
        // end until the client leaves or the server stops.
        while (!stopping_ && !connection.client_left(100)) {
            if (!connection.send_all(" ", 1, stopping_)) return;
        }
    } else if (reply.endless) {
        // Sent in 64 KiB pieces with no limit on the total; only a departed client or a stopping
        // server ends it.
        const std::string chunk(64 * 1024, ' ');
        while (!stopping_ && connection.send_all(chunk.data(), chunk.size(), stopping_)) {
        }
    }
    // Closes the sending side only. The client then has up to 100 waits of 20 ms, about two
    // seconds, to read the rest and close, since closing the socket with unread input can reset
    // the connection and lose the reply's tail.
    connection.finish_sending();
    // Let the client read to the end before the socket closes.
    for (int i = 0; i < 100 && !stopping_ && !connection.client_left(20); ++i) {
    }
}

}  // namespace tollvane::test
