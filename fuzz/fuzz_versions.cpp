// The download page is outside text of up to 2 MB: the archive scanner and version parsing must hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/url.h"
#include "net/versions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tollvane::ZipMatch m = tollvane::latest_zip_in(text);
    // A match has both fields or neither; the checks below rely on that.
    if (m.file_name.empty() != m.version.empty()) __builtin_trap();
    if (!m.file_name.empty()) {
        // The name must be a literal piece of the page, not something assembled.
        if (text.find(m.file_name) == std::string_view::npos) __builtin_trap();
        if (tollvane::parse_version(m.version).size() < 2) __builtin_trap();
        (void)tollvane::resolve_url("https://relay.example/dl/", m.file_name);
    }
    // Holds for empty input too: parsing gives at least one part.
    if (tollvane::parse_version(text).empty()) __builtin_trap();
    // Splits the input into two versions; 5 bytes give 2 and 3.
    const std::size_t half = size / 2;
    const bool ab = tollvane::version_newer(text.substr(0, half), text.substr(half));
    const bool ba = tollvane::version_newer(text.substr(half), text.substr(0, half));
    // Two versions cannot each be newer than the other.
    if (ab && ba) __builtin_trap();
    (void)tollvane::resolve_url(text.substr(0, half), text.substr(half));
    return 0;
}
