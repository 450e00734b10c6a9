#pragma once

// Reading decimal numbers from text and writing them for people, without the locale.

#include <optional>
#include <string>
#include <string_view>

namespace tollvane {

// A decimal number as written in a text: [+-]digits[.digits][e[+-]digits], at least one digit before
// or after the point. Underflow gives 0; overflow, "inf" and "nan" give nothing.
std::optional<double> parse_decimal(std::string_view s);

// Inserts "," between groups of three in a run of decimal digits.
std::string group_digits(std::string_view digits, bool negative);

// Truncated toward zero, digits grouped: -1234567.9 -> "-1,234,567".
std::string int_text(double value);

// "US$" and the amount with 6 decimals, trailing zeros dropped: 12.5 -> "US$12.5".
std::string money_text(double value);

// Shortest text that reads back to the same double: fixed notation from 1e-4 up to below 1e16 (with
// ".0" when whole), exponent notation with a signed two-digit exponent outside that range.
std::string real_text(double value);

}  // namespace tollvane
