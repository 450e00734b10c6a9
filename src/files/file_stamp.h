#pragma once

// What a file looked like when it was last looked at: enough to tell that another program wrote it
// since, without reading it.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tollvane {

struct FileStamp {
    bool exists = false;
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;

    bool operator==(const FileStamp&) const = default;
};

// Never throws: a file that cannot be looked at counts as absent.
FileStamp stamp_of(const std::filesystem::path& file);
std::vector<FileStamp> stamps_of(const std::vector<std::filesystem::path>& files);

}  // namespace tollvane
