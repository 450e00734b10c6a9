/*
 * Small text functions that keep no state and leave their input as it was. Trimming decodes to
 * code points first, because blanks such as U+3000 take several bytes in UTF-8. The other
 * functions on text compare and copy bytes.
 */
#include "util/strings.h"

#include "util/utf8.h"

namespace tollvane {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string trim(std::string_view text) {
    // Bytes that are not valid UTF-8 come back as U+FFFD, even from the middle of the text.
    std::u32string u = utf8_to_u32(text);
    size_t b = 0, e = u.size();
    while (b < e && is_unicode_space(u[b])) ++b;
    while (e > b && is_unicode_space(u[e - 1])) --e;
    return u32_to_utf8(std::u32string_view(u).substr(b, e - b));
}

std::string rstrip_slashes(std::string_view text) {
    size_t e = text.size();
    while (e > 0 && text[e - 1] == '/') --e;
    return std::string(text.substr(0, e));
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // Always gives at least one part: an empty text gives one empty string, and "a," split at the
    // comma gives "a" and "".
    while (true) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string group_thousands(long long value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    // The sign is cut from the text because negating the smallest long long would overflow.
    if (negative) digits.erase(0, 1);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three:
        // 15353 has n = 5, so only i = 2 gets one.
        if (i && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string crlf_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace tollvane
