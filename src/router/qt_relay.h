#pragma once

// The relay side of the router over QtNetwork: TLS and proxies as the system has them (Schannel on
// Windows), on a thread of its own with its own event loop, so the listener never waits for Qt. Needs a
// QCoreApplication on the process while it lives, and must outlive the Router that uses it.

#include <memory>

#include "router/relay.h"

namespace tollvane::router {

class QtRelay : public Relay {
public:
    QtRelay();
    // Aborts every request still running and ends the thread.
    ~QtRelay() override;
    QtRelay(const QtRelay&) = delete;
    QtRelay& operator=(const QtRelay&) = delete;

    std::shared_ptr<RelayCall> start(const Forward& request, std::shared_ptr<Receiver> receiver) override;
    void watch(const std::filesystem::path& file, std::function<void()> changed) override;

    struct Side;

private:
    std::unique_ptr<Side> side_;
};

}  // namespace tollvane::router
