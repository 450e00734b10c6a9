#pragma once

// The seam between the listener and the side that talks to the relays. The listener is plain C++ over
// Asio; the relays are reached through QtNetwork (system TLS and proxies, Schannel on Windows), which
// implements this in router/qt_relay.*. Every call of a Receiver comes from the relay side's own
// thread; the listener moves it onto its own.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "router/route_rules.h"

namespace tollvane::router {

class Receiver {
public:
    virtual ~Receiver() = default;
    // The relay's status and headers, once, before any body.
    virtual void head(int status, Headers headers) = 0;
    // The next piece of the body as it arrived. No further piece comes before RelayCall::more().
    virtual void data(std::string bytes) = 0;
    // The end, after the last piece was taken. `complete` is false when the reply was cut or never
    // came; `error` then says why (never a key), and `tls` whether it was the TLS handshake. Nothing is
    // called after it.
    virtual void end(bool complete, std::string error, bool tls) = 0;
};

class RelayCall {
public:
    virtual ~RelayCall() = default;
    // The last piece is written: the next may come.
    virtual void more() = 0;
    // The client has gone: the request to the relay is aborted and the receiver hears nothing more.
    virtual void cancel() = 0;
};

class Relay {
public:
    virtual ~Relay() = default;
    // Sends `request` and reports through `receiver`, which the relay side keeps until end() or cancel().
    virtual std::shared_ptr<RelayCall> start(const Forward& request, std::shared_ptr<Receiver> receiver) = 0;
    // Calls `changed` (on the relay side's thread) whenever `file` or the folder it is in changes, until
    // the relay is destroyed.
    virtual void watch(const std::filesystem::path& file, std::function<void()> changed) = 0;
};

}  // namespace tollvane::router
