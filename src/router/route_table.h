#pragma once

// The router's view of the profile store, read without ever writing the file, and kept current: each
// request looks whether the file changed since it was read (its identity, time and size), and a watcher
// can ask for a new reading at once. A file that cannot be read leaves the last good view in place.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "router/route_rules.h"

namespace tollvane {
class Store;
}

namespace tollvane::router {

// The view of an open store: its token and the endpoint it routes to, key decrypted.
RouteTable route_table(const Store& store);

class RouteSource {
public:
    // `note` receives one line for each change of what the router forwards to, and for each reading
    // that failed (the last good view is kept then). It may be called on any thread.
    RouteSource(std::filesystem::path store_file, std::string machine, std::function<void(const std::string&)> note);

    // The view for a request arriving now: read again first when the file's time or size changed.
    std::shared_ptr<const RouteTable> current();
    // Reads the file again whatever its time says (a watcher saw it change).
    void reload();

    const std::filesystem::path& store_file() const { return file_; }

private:
    using Stamp = std::optional<platform::FileStamp>;  // nullopt: no file to read
    void read(const Stamp& seen);

    std::filesystem::path file_;
    std::string machine_;
    std::function<void(const std::string&)> note_;
    std::mutex mutex_;
    std::shared_ptr<const RouteTable> table_;
    std::optional<Stamp> read_at_;
    std::string last_problem_;
};

}  // namespace tollvane::router
