#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

std::string to_lower_ascii(std::string_view text);
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);

// Removes leading and trailing whitespace: ASCII whitespace and the Unicode white space characters.
std::string trim(std::string_view text);

// Removes every trailing "/" (and only those).
std::string rstrip_slashes(std::string_view text);

std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::vector<std::string> split(std::string_view text, char separator);

// Decimal digits grouped by three with commas: 15353 -> "15,353".
std::string group_thousands(long long value);

}  // namespace tollvane
