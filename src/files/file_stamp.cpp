/*
 * Stamps files through the platform layer, singly or as a list.
 */
#include "files/file_stamp.h"

namespace fs = std::filesystem;

namespace tollvane {

FileStamp stamp_of(const fs::path& file) {
    try {
        return {platform::file_stamp(file)};
    } catch (const std::exception&) {
        // Empty stamps compare equal, so a file that stays unreadable looks unchanged.
        return {};
    }
}

std::vector<FileStamp> stamps_of(const std::vector<fs::path>& files) {
    std::vector<FileStamp> stamps;
    stamps.reserve(files.size());
    // A failed file still gets an entry, so positions match `files`.
    for (const fs::path& file : files) stamps.push_back(stamp_of(file));
    return stamps;
}

}  // namespace tollvane
