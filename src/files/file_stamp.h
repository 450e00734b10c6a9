#pragma once

// What a file looked like when it was last looked at: enough to tell that another program wrote it
// since, without reading it.

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace tollvane {

struct FileStamp {
    // The file's identity, full-resolution write time and size; nullopt when it is absent or cannot
    // be examined. Whole seconds would miss a second write of the same size within one second.
    std::optional<platform::FileStamp> seen;

    bool operator==(const FileStamp&) const = default;
};

// Never throws: a file that cannot be looked at counts as absent.
FileStamp stamp_of(const std::filesystem::path& file);
std::vector<FileStamp> stamps_of(const std::vector<std::filesystem::path>& files);

}  // namespace tollvane
