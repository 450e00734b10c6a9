/*
 * Converts between doubles and text with from_chars and to_chars, which ignore the locale. Reading
 * checks the whole grammar by hand before converting, and keeps the digit positions to tell
 * underflow from overflow. Writing lets to_chars produce the digits, then rearranges them as text:
 * grouping, dropping zeros or moving the decimal point.
 */
#include "util/numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tollvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> parse_decimal(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t body = i;
    const std::size_t int_start = i;
    while (i < n && is_digit(s[i])) ++i;
    const std::size_t int_digits = i - int_start;
    std::size_t frac_start = i, frac_digits = 0;
    if (i < n && s[i] == '.') {
        frac_start = ++i;
        while (i < n && is_digit(s[i])) ++i;
        frac_digits = i - frac_start;
    }
    // "5." and ".5" pass, while "." and "e5" have no digit and fail.
    if (int_digits + frac_digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
        const std::size_t exp_start = i;
        while (i < n && is_digit(s[i])) {
            // Growth stops once the exponent has ten digits, so it cannot overflow, yet the
            // remaining digits are still consumed.
            if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (i == exp_start) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != n) return std::nullopt;

    double value = 0;
    // Starts after the sign because from_chars rejects a leading "+"; the sign is applied to the
    // result.
    const auto [ptr, ec] = std::from_chars(s.data() + body, s.data() + n, value, std::chars_format::general);
    if (ec == std::errc() && ptr == s.data() + n && std::isfinite(value)) return negative ? -value : value;
    if (ec != std::errc::result_out_of_range) return std::nullopt;
    // Out of range: a tiny magnitude reads as 0 (as the usual readers do), a huge one as nothing.
    long long magnitude = exponent;
    // Finds the power of ten of the first nonzero digit. "12e400" gives 400 + 2 = 402, an
    // overflow; "0.001e-400" gives -400 - 2 = -402, which reads as 0.
    std::size_t k = int_start;
    while (k < int_start + int_digits && s[k] == '0') ++k;
    if (k < int_start + int_digits) {
        magnitude += static_cast<long long>(int_start + int_digits - k);
    } else {
        std::size_t zeros = 0;
        while (zeros < frac_digits && s[frac_start + zeros] == '0') ++zeros;
        if (zeros == frac_digits) return negative ? -0.0 : 0.0;
        magnitude -= static_cast<long long>(zeros);
    }
    if (magnitude <= 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
}

std::string group_digits(std::string_view digits, bool negative) {
    std::string out;
    if (negative) out += '-';
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one with 6
        // left and one with 3 left. Testing i keeps "123" from starting with a comma.
        if (i && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string int_text(double value) {
    const double t = std::trunc(value);
    // Also catches -0.9, which truncates to -0.0 and would otherwise show a minus sign.
    if (t == 0) return "0";
    char buf[400];
    // Formats the absolute value because group_digits counts characters: "-123" passed whole would
    // become "-,123".
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(t), std::chars_format::fixed, 0);
    if (ec != std::errc()) return "0";  // unreachable: a finite double has at most 309 digits
    return group_digits(std::string_view(buf, static_cast<std::size_t>(ptr - buf)), t < 0);
}

std::string money_text(double value) {
    char buf[400];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "US$0";  // unreachable: see int_text
    std::string s(buf, static_cast<std::size_t>(ptr - buf));
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Six decimals guarantee a point, so the zero stripping stops there at the latest:
    // "100.000000" becomes "100." and then "100".
    if (!s.empty() && s.back() == '.') s.pop_back();
    // Amounts too small to show must not read as a negative sum.
    if (s == "-0") s = "0";
    return "US$" + s;
}

std::string real_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back to the same double;
    // the rest only lays them out again.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc()) return "nan";  // unreachable: 64 bytes hold any shortest form
    const std::string_view sci(buf, static_cast<std::size_t>(ptr - buf));
    const std::size_t e_pos = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_pos);
    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    int exponent = 0;
    // Skips a "+", which from_chars does not accept, but leaves a "-" for it to read.
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    const int point = exponent + 1;  // digits before the decimal point
    const int ndigits = static_cast<int>(digits.size());
    // 0.0001 has point -3 and stays fixed, 0.00001 has -4 and does not; 1e15 has 16 and stays
    // fixed, 1e16 has 17.
    if (point > -4 && point <= 16) {
        if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        // Whole numbers are filled up with zeros: 1500 has digits "15" and point 4, giving
        // "1500.0".
        if (point >= ndigits) return sign + digits + std::string(static_cast<std::size_t>(point - ndigits), '0') + ".0";
        return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    }
    std::string out = sign + digits.substr(0, 1);
    if (ndigits > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    const int abs_exp = exponent < 0 ? -exponent : exponent;
    // Pads to two digits, as in "1e-05"; three-digit exponents stay as they are.
    if (abs_exp < 10) out += '0';
    out += std::to_string(abs_exp);
    return out;
}

}  // namespace tollvane
