#pragma once

#include <filesystem>
#include <string>

namespace tollvane {

// The file's bytes; throws the OSError kinds.
std::string read_bytes(const std::filesystem::path& path);

// The file as UTF-8 text (strict; UnicodeDecodeError otherwise) with every CR LF and lone CR turned
// into LF.
std::string read_text(const std::filesystem::path& path);

}  // namespace tollvane
