/*
 * Reads whole files as raw bytes or as text, which is decoded strictly before its line ends are
 * normalised.
 */
#include "environment/text_file.h"

#include "platform/platform.h"
#include "util/utf8.h"

namespace tollvane {

std::string read_bytes(const std::filesystem::path& path) { return platform::read_file(path); }

std::string read_text(const std::filesystem::path& path) {
    return normalize_newlines(decode_utf8_strict(platform::read_file(path)));
}

}  // namespace tollvane
