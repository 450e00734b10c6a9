#include "router/route_log.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/platform.h"

namespace tollvane::router {
namespace fs = std::filesystem;

fs::path log_path_for(const fs::path& store_file) {
    fs::path name = store_file.stem();
    name += ".router.log";
    return store_file.parent_path() / name;
}

fs::path router_lock_path(const fs::path& store_file) {
    fs::path name = store_file.stem();
    name += ".router.lock";
    return store_file.parent_path() / name;
}

std::tm local_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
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
    if (echo_) echo_(line);
    std::error_code ec;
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
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out << line << (platform::is_windows() ? "\r\n" : "\n");
}

void RouteLog::note(const std::string& text) { write(local_stamp() + " | " + text); }

}  // namespace tollvane::router
