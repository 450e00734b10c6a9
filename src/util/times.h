#pragma once

// Reading the times relays put into their reports (Unix seconds or milliseconds, ISO 8601) and
// writing a minute as "YYYY-MM-DD HH:MM". Pure: turning an instant into local time is the platform's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollvane {

struct CivilMinute {
    int year, month, day, hour, minute;
};

struct IsoTime {
    CivilMinute local;
    int second = 0;
    std::optional<int> offset_minutes;  // east of UTC; absent for a time without offset
};

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);
int days_in_month(int y, int m);

// "YYYY-MM-DD HH:MM"; nothing for a year outside 1 to 9999.
std::optional<std::string> minute_text(const CivilMinute& t);

// 9 to 13 digits, optionally with a fraction: Unix seconds, or milliseconds above 100,000,000,000
// (whole seconds, rounded down).
std::optional<std::int64_t> unix_seconds_of(std::string_view text);

// YYYY-MM-DD, optionally followed by "T" (or a blank) and HH:MM[:SS[.fraction]] with an optional offset
// "Z", ±HH:MM, ±HHMM or ±HH. A date alone means its local midnight.
std::optional<IsoTime> parse_iso(std::string_view text);

// The instant of a time with an offset, in Unix seconds (a time without one is taken as UTC).
std::int64_t iso_unix_seconds(const IsoTime& t);

}  // namespace tollvane
