#pragma once

// The router's log: one line per request and a line for each change of what it forwards to, in a
// file beside the store. When the file passes its size limit it becomes "<name>.1" (replacing the one
// before) and a new file begins, so the log never grows without end. Safe to use from several threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tollvane::router {

inline constexpr std::uintmax_t LOG_LIMIT_BYTES = 1024 * 1024;

// "<store name without extension>.router.log" beside the store: one log per store.
std::filesystem::path log_path_for(const std::filesystem::path& store_file);
// "<store name without extension>.router.health.json" beside the store: what the router has seen of
// each endpoint, for the window.
std::filesystem::path health_path_for(const std::filesystem::path& store_file);
// "<store name without extension>.router.lock" beside the store: held while its router runs.
std::filesystem::path router_lock_path(const std::filesystem::path& store_file);
// Whether a router runs for this store: its lock is held. Takes the lock and lets go of it at once;
// a lock file that cannot be opened counts as no router.
bool router_running(const std::filesystem::path& store_file);
// The last `count` lines of the log (fewer when it has fewer), oldest first; none when it is missing.
// Reads only the file's end, however large it has grown.
std::vector<std::string> log_tail(const std::filesystem::path& file, std::size_t count);

class RouteLog {
public:
    // `echo` (may be empty) also gets every line, e.g. for a terminal.
    explicit RouteLog(std::filesystem::path file, std::uintmax_t limit = LOG_LIMIT_BYTES,
                      std::function<void(const std::string&)> echo = {});

    // Appends the line and a line end. A failing write is dropped: the log must never stop a request.
    void write(const std::string& line);
    // A line with the local time in front, for events that are not requests.
    void note(const std::string& text);

    const std::filesystem::path& path() const { return file_; }

private:
    std::filesystem::path file_;
    std::uintmax_t limit_;
    std::function<void(const std::string&)> echo_;
    std::mutex mutex_;
};

// "YYYY-MM-DD HH:MM:SS" of now in local time.
std::string local_stamp();
// The calendar fields of now in local time.
std::tm local_now();

}  // namespace tollvane::router
