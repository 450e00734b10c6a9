/*
 * Reads Unix and ISO 8601 time text into numbers and writes a minute back as text; text that
 * cannot be read gives an empty optional. ISO parsing moves one cursor forward over the text and
 * checks the ranges of the fields as it goes. It keeps the offset apart from the local time, and a
 * separate step joins the two into an instant by way of a day count from 1970-01-01.
 */
#include "util/times.h"

namespace tollvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Pads with zeros on the left, so 7 at width 2 gives "07"; a value already wider than that is
// written in full.
void append_padded(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// A cursor over the text. A failed eat, eat_any or number leaves the position alone, so the caller
// can try something else at the same place. It holds only a view, so the text must outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool done() const { return pos_ == text_.size(); }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool eat(char c) {
        if (!peek(c)) return false;
        ++pos_;
        return true;
    }
    bool eat_any(std::string_view chars) {
        if (pos_ == text_.size() || chars.find(text_[pos_]) == std::string_view::npos) return false;
        ++pos_;
        return true;
    }
    // Exactly `width` digits.
    std::optional<int> number(std::size_t width) {
        // pos_ never passes the end, so this subtraction cannot wrap around.
        if (text_.size() - pos_ < width) return std::nullopt;
        int value = 0;
        for (std::size_t k = 0; k < width; ++k) {
            const char c = text_[pos_ + k];
            if (!is_digit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        return value;
    }
    // Builds no value, so a fraction of any length cannot overflow.
    bool skip_digits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
        return pos_ > start;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Counts in years that begin on 1 March, which puts the leap day last. For 1970-01-01, y becomes
// 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first: -1 gives era -1 and yoe
    // 399, never a negative yoe.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The months before this one, counted from March, give 0 days for March, 31 for April and 61
    // for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The month indexes the table unchecked, so callers must pass 1 to 12.
int days_in_month(int y, int m) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap_year(y) ? 29 : DAYS[m - 1];
}

std::optional<std::string> minute_text(const CivilMinute& t) {
    if (t.year < 1 || t.year > 9999) return std::nullopt;
    std::string out;
    append_padded(out, t.year, 4);
    out += '-';
    append_padded(out, t.month, 2);
    out += '-';
    append_padded(out, t.day, 2);
    out += ' ';
    append_padded(out, t.hour, 2);
    out += ':';
    append_padded(out, t.minute, 2);
    return out;
}

std::optional<std::int64_t> unix_seconds_of(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_digit(text[i])) ++i;
    // The limit of 13 digits also keeps the sum below far inside 64 bits.
    if (i < 9 || i > 13) return std::nullopt;
    const std::string_view whole = text.substr(0, i);
    bool fraction_nonzero = false;
    if (i < text.size()) {
        if (text[i] != '.' || i + 1 == text.size()) return std::nullopt;
        for (std::size_t k = i + 1; k < text.size(); ++k) {
            if (!is_digit(text[k])) return std::nullopt;
            fraction_nonzero = fraction_nonzero || text[k] != '0';
        }
    }
    std::int64_t value = 0;
    for (char c : whole) value = value * 10 + (c - '0');
    // Exactly this value still counts as seconds, while 100000000000.5 lies above it and is read
    // as milliseconds, giving 100000000.
    constexpr std::int64_t MS_THRESHOLD = 100000000000;
    // The fraction only moves the instant within the same second, so whole seconds are floor values.
    if (value > MS_THRESHOLD || (value == MS_THRESHOLD && fraction_nonzero)) return value / 1000;
    return value;
}

std::optional<IsoTime> parse_iso(std::string_view text) {
    Reader r(text);
    IsoTime t{};
    const auto year = r.number(4);
    if (!year || !r.eat('-')) return std::nullopt;
    const auto month = r.number(2);
    if (!month || !r.eat('-')) return std::nullopt;
    const auto day = r.number(2);
    if (!day) return std::nullopt;
    // The month is tested before days_in_month is called, because that function would read outside
    // its table for month 0 or 13.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
    t.local = {*year, *month, *day, 0, 0};
    if (r.done()) return t;

    if (!r.eat_any("Tt ")) return std::nullopt;
    const auto hour = r.number(2);
    if (!hour || !r.eat(':')) return std::nullopt;
    const auto minute = r.number(2);
    if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
    t.local.hour = *hour;
    t.local.minute = *minute;
    if (r.eat(':')) {
        const auto second = r.number(2);
        if (!second || *second > 59) return std::nullopt;
        t.second = *second;
        // A fraction mark needs at least one digit after it; the digits are then dropped, which
        // rounds down to the second.
        if (r.eat_any(".,") && !r.skip_digits()) return std::nullopt;
    }
    if (r.eat_any("Zz")) {
        t.offset_minutes = 0;
    } else if (r.peek('+') || r.peek('-')) {
        const bool negative = r.peek('-');
        r.eat_any("+-");
        const auto oh = r.number(2);
        if (!oh) return std::nullopt;
        int om = 0;
        // "+08" may end here. Otherwise two minute digits must follow, with or without a colon, so
        // "+08:" is refused.
        if (!r.done()) {
            r.eat(':');
            const auto m = r.number(2);
            if (!m) return std::nullopt;
            om = *m;
        }
        if (*oh > 23 || om > 59) return std::nullopt;
        // The sign covers hours and minutes together: -03:30 gives -210.
        t.offset_minutes = (negative ? -1 : 1) * (*oh * 60 + om);
    }
    if (!r.done()) return std::nullopt;
    return t;
}

// The offset counts east of UTC and is therefore subtracted: 1970-01-01T08:00+08:00 is 28800 - 480
// * 60 = 0.
std::int64_t iso_unix_seconds(const IsoTime& t) {
    const CivilMinute& m = t.local;
    return days_from_civil(m.year, static_cast<unsigned>(m.month), static_cast<unsigned>(m.day)) * 86400 +
           m.hour * 3600 + m.minute * 60 + t.second - t.offset_minutes.value_or(0) * 60;
}

}  // namespace tollvane
