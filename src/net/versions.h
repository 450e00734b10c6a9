#pragma once

// Release versions and the archive names on the operator's download page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

// File name of a release archive, matched without regard to letter case; group 1 is the version,
// which needs at least two numeric parts. latest_zip_in implements it with a direct scanner, since
// the page can be 2 MB; the text is kept for messages and documentation.
inline constexpr std::string_view UPDATE_ZIP_RE = R"(Tollvane-v(\d+(?:\.\d+)+)\.zip)";

// "v1.7rc2" -> {1, 7}: surrounding whitespace and leading "v"/"V" dropped, split at ".", each part the
// number formed by its leading digits (0 without any). Never empty. Parts too large for 64 bits are
// held at the largest value.
std::vector<std::uint64_t> parse_version(std::string_view text);

// True when a is newer than b; missing trailing parts count as 0, so 1.6 and 1.6.0 are equal.
bool version_newer(std::string_view a, std::string_view b);

struct ZipMatch {
    std::string version;    // group 1, e.g. "1.10.0"
    std::string file_name;  // the whole match as written on the page
};

// The newest release archive named on a page: the first match, replaced only by a newer version.
// Both texts are empty when the page names none.
ZipMatch latest_zip_in(std::string_view page);

}  // namespace tollvane
