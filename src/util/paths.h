#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tollvane {

// The only two conversions between UTF-8 text and paths. A path built from a narrow std::string
// uses the ANSI code page on Windows, which breaks Chinese user names.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// The path in the platform's native form (backslashes on Windows), as UTF-8.
std::string native_path_text(const std::filesystem::path& path);

}  // namespace tollvane
