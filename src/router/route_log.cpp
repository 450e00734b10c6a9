/*
 * Writes and reads the router's log and names the files that lie beside a store. RouteLog::write()
 * does the writing under a mutex: it echoes the line, moves a full file aside and appends.
 * log_tail() works from the path alone, without that mutex, and reads backwards from the file's
 * end.
 */
#include "router/route_log.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/platform.h"

namespace tollvane::router {
namespace fs = std::filesystem;

fs::path log_path_for(const fs::path& store_file) {
    // The store "a.json" gives "a.router.log" in the same folder.
    fs::path name = store_file.stem();
    name += ".router.log";
    return store_file.parent_path() / name;
}

fs::path health_path_for(const fs::path& store_file) {
    fs::path name = store_file.stem();
    name += ".router.health.json";
    return store_file.parent_path() / name;
}

fs::path router_lock_path(const fs::path& store_file) {
    fs::path name = store_file.stem();
    name += ".router.lock";
    return store_file.parent_path() / name;
}

bool router_running(const fs::path& store_file) {
    try {
        // Null means that someone else holds the lock. A lock obtained here is a temporary and is
        // gone when the statement ends.
        return platform::try_lock_file(router_lock_path(store_file)) == nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> log_tail(const fs::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    if (!in || count == 0) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Lines are short (one request each); the end of the file holds more than enough of them.
    const std::streamoff window = std::min<std::streamoff>(size, static_cast<std::streamoff>(count) * 1024);
    // For 50 lines at most 51200 bytes are read; a smaller file is read whole.
    in.seekg(size - window);
    std::string text(static_cast<std::size_t>(window), '\0');
    in.read(text.data(), window);
    text.resize(static_cast<std::size_t>(in.gcount()));

    std::vector<std::string> lines;
    std::size_t end = text.size();
    // `end` sits just behind the line to take next. In "a\nb\n" it goes from 4 to 3, the newline
    // before is at 1, "b" is taken and `end` becomes 2.
    while (end > 0 && lines.size() < count) {
        if (text[end - 1] == '\n') --end;
        if (end == 0) break;
        const std::size_t start = text.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        // A line cut by the window's start is no whole line.
        if (start == std::string::npos && window < size) break;
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        end = from;
    }
    return {lines.rbegin(), lines.rend()};
}

std::tm local_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A time that cannot be converted gives all fields zero.
    return platform::local_time(seconds).value_or(std::tm{});
}

std::string local_stamp() {
    const std::tm now = local_now();
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &now);
    return std::string(text, n);
}

RouteLog::RouteLog(fs::path file, std::uintmax_t limit, std::function<void(const std::string&)> echo)
    : file_(std::move(file)), limit_(limit), echo_(std::move(echo)) {}

void RouteLog::write(const std::string& line) {
    std::lock_guard lock(mutex_);
    // Runs with the mutex held, so an echo that writes to this same log would deadlock.
    if (echo_) echo_(line);
    std::error_code ec;
    // For a missing file file_size() returns the largest value, which passes the limit; the check
    // of `ec` keeps that from counting as full. The size is taken before the append, so a file can
    // pass the limit by its last line.
    if (fs::file_size(file_, ec) >= limit_ && !ec) {
        fs::path older = file_;
        older += ".1";
        try {
            platform::replace_file(file_, older);
        } catch (const std::exception&) {
            // Another program holds the old file open (Windows): start over in place instead.
            fs::resize_file(file_, 0, ec);
        }
    }
    // Opened anew for each line, so after a rename the line lands in a new file. If opening fails,
    // the output below does nothing.
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out << line << (platform::is_windows() ? "\r\n" : "\n");
}

void RouteLog::note(const std::string& text) { write(local_stamp() + " | " + text); }

}  // namespace tollvane::router
