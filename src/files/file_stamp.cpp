#include "files/file_stamp.h"

#include <system_error>

namespace fs = std::filesystem;

namespace tollvane {

FileStamp stamp_of(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) return {};
    FileStamp stamp;
    stamp.modified = fs::last_write_time(file, ec);
    if (ec) return {};
    stamp.size = fs::file_size(file, ec);
    if (ec) return {};
    stamp.exists = true;
    return stamp;
}

std::vector<FileStamp> stamps_of(const std::vector<fs::path>& files) {
    std::vector<FileStamp> stamps;
    stamps.reserve(files.size());
    for (const fs::path& file : files) stamps.push_back(stamp_of(file));
    return stamps;
}

}  // namespace tollvane
