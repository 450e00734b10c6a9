/*
 * Finds release archive names in page text and picks the one with the highest version, comparing
 * versions as lists of numbers rather than as text. latest_zip_in moves forward through the page,
 * has zip_name_at test each candidate position, and gives the version found there to
 * version_newer, which parses both sides with parse_version. No state is kept between calls.
 */
#include "net/versions.h"

#include <algorithm>
#include <limits>

#include "util/strings.h"

namespace tollvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view text, std::size_t pos, std::string_view lower_word) {
    // The subtraction is unsigned, so `pos` must not exceed text.size(); a larger one would wrap
    // and let the loop read past the end.
    if (text.size() - pos < lower_word.size()) return false;
    for (std::size_t i = 0; i < lower_word.size(); ++i)
        if (lower(text[pos + i]) != lower_word[i]) return false;
    return true;
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    return pos;
}

// Length of an archive name starting at `pos`, 0 when none starts there. The version's digit runs are
// taken whole: a shorter run would be followed by a digit, never by the "." the rest needs.
std::size_t zip_name_at(std::string_view text, std::size_t pos, std::size_t& version_end) {
    constexpr std::string_view HEAD = "tollvane-v";
    if (!starts_with_nocase(text, pos, HEAD)) return 0;
    std::size_t i = pos + HEAD.size();
    const std::size_t first = skip_digits(text, i);
    if (first == i) return 0;
    i = first;
    int parts = 1;
    // A dot counts only with a digit after it, so in "1.10.zip" the loop stops at the second dot
    // and leaves ".zip" for the check below.
    while (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
        i = skip_digits(text, i + 1);
        ++parts;
    }
    if (parts < 2 || !starts_with_nocase(text, i, ".zip")) return 0;
    version_end = i;
    return i + 4 - pos;
}

}  // namespace

std::vector<std::uint64_t> parse_version(std::string_view text) {
    std::string t = trim(text);
    std::size_t start = 0;
    while (start < t.size() && (t[start] == 'v' || t[start] == 'V')) ++start;
    std::vector<std::uint64_t> out;
    for (const std::string& piece : split(std::string_view(t).substr(start), '.')) {
        std::uint64_t value = 0;
        constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t i = 0; i < piece.size() && is_digit(piece[i]); ++i) {
            const auto digit = static_cast<std::uint64_t>(piece[i] - '0');
            // Tests before multiplying, since the product could wrap. Once at MAX, the value stays
            // there for all further digits.
            value = value > (MAX - digit) / 10 ? MAX : value * 10 + digit;
        }
        out.push_back(value);
    }
    return out;
}

bool version_newer(std::string_view a, std::string_view b) {
    const std::vector<std::uint64_t> va = parse_version(a);
    const std::vector<std::uint64_t> vb = parse_version(b);
    const std::size_t n = std::max(va.size(), vb.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = i < va.size() ? va[i] : 0;
        const std::uint64_t y = i < vb.size() ? vb[i] : 0;
        // The first differing part decides: 1.10 beats 1.9 because 10 > 9.
        if (x != y) return x > y;
    }
    return false;
}

ZipMatch latest_zip_in(std::string_view page) {
    // Only the length is used, so it must stay as long as HEAD in zip_name_at.
    constexpr std::string_view PREFIX = "Tollvane-v";
    ZipMatch best;
    std::size_t pos = 0;
    while (pos < page.size()) {
        // Every match begins with "t" or "T"; jump between those.
        const std::size_t next = page.find_first_of("tT", pos);
        if (next == std::string_view::npos) break;
        std::size_t version_end = 0;
        const std::size_t length = zip_name_at(page, next, version_end);
        if (length == 0) {
            // Steps one character only, as a real name may start inside the failed candidate.
            pos = next + 1;
            continue;
        }
        const std::string_view version = page.substr(next + PREFIX.size(), version_end - next - PREFIX.size());
        if (best.file_name.empty() || version_newer(version, best.version)) {
            best.version = std::string(version);
            best.file_name = std::string(page.substr(next, length));
        }
        pos = next + length;
    }
    return best;
}

}  // namespace tollvane
