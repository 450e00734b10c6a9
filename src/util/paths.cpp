/*
 * Carries path text through char8_t strings in both directions, so that the filesystem library
 * treats it as UTF-8 whatever the platform's narrow encoding is; the native form is made on a
 * copy.
 */
#include "util/paths.h"

namespace tollvane {

std::filesystem::path path_from_utf8(std::string_view text) {
    std::u8string u8(text.size(), u8'\0');
    for (size_t i = 0; i < text.size(); ++i) u8[i] = static_cast<char8_t>(text[i]);
    return std::filesystem::path(u8);
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string native_path_text(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    p.make_preferred();
    return path_to_utf8(p);
}

}  // namespace tollvane
