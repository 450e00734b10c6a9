#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

std::string to_lower_ascii(std::string_view text);
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);

// The Unicode white space characters: U+0009-000D, U+001C-0020, U+0085, U+00A0, U+1680, U+2000-200A,
// U+2028, U+2029, U+202F, U+205F, U+3000. Not U+200B (zero width space).
bool is_unicode_space(char32_t c);

// Removes leading and trailing whitespace: ASCII whitespace and the Unicode white space characters.
std::string trim(std::string_view text);

// Removes every trailing "/" (and only those).
std::string rstrip_slashes(std::string_view text);

std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::vector<std::string> split(std::string_view text, char separator);

// Decimal digits grouped by three with commas: 15353 -> "15,353".
std::string group_thousands(long long value);

// Windows line ends: a "\r" before every "\n" of a text written with bare LF.
std::string crlf_line_ends(std::string_view text);

}  // namespace tollvane
