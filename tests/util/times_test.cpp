/*
 * Checks calendar arithmetic and the reading of timestamps. Unix times come either from bare
 * digits through unix_seconds_of or from ISO text, where parse_iso yields a local time plus an
 * optional offset and iso_unix_seconds turns both into an instant.
 */
#include "util/times.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tollvane {
namespace {

TEST(CivilDates, DaysAndMonthLengths) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    // 10957 days lead to 2000-01-01, then 31 for January and 29 for the leap February make 11017.
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_in_month(2024, 2), 29);
    // Century years are leap years only when divisible by 400, so 1900 is not and 2000 is.
    EXPECT_EQ(days_in_month(1900, 2), 28);
    EXPECT_EQ(days_in_month(2000, 2), 29);
    EXPECT_EQ(minute_text({2024, 3, 5, 7, 9}), "2024-03-05 07:09");
    EXPECT_EQ(minute_text({0, 1, 1, 0, 0}), std::nullopt);
    EXPECT_EQ(minute_text({10000, 1, 1, 0, 0}), std::nullopt);
}

TEST(UnixSecondsOf, SecondsOrMillisecondsByLength) {
    // Values above 100000000000 count as milliseconds: 100000000000.5 is just over, so it is
    // divided by 1000 and its fraction dropped, giving 100000000.
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"1700000000", 1700000000},       {"1700000000123", 1700000000}, {"1700000000.25", 1700000000},
        {"100000000000", 100000000000},  // not above the threshold: still seconds
        {"100000000000.5", 100000000},    {"12345678", std::nullopt},    {"12345678901234", std::nullopt},
        {"1700000000.", std::nullopt},    {"1700000000x", std::nullopt}, {"-1700000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unix_seconds_of(c.text), c.seconds);
    }
}

TEST(ParseIso, OffsetsGiveTheInstantAndBadDatesNothing) {
    // The offset is subtracted from the written time: 12:34+08:00 is 04:34 UTC, 28800 seconds
    // before 12:34Z.
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds;  // nullopt: not read
    } instants[] = {
        {"2024-03-10T12:34:56Z", 1710074096},     {"2024-03-10t12:34:56z", 1710074096},
        {"2024-03-10 12:34+08:00", 1710045240},   {"2024-03-10T12:34+0800", 1710045240},
        {"2024-03-10T12:34+08", 1710045240},      {"2024-03-10T12:34:56.123456-01:30", 1710079496},
        {"2024-03-10T12:34:56,5Z", 1710074096},   {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},             {"2024-03-10T24:00Z", std::nullopt},
        {"2024-03-10T12:60Z", std::nullopt},      {"2024-03-10T12:34+24:00", std::nullopt},
        {"2024-03-10T12:34Z junk", std::nullopt}, {"2024-3-10", std::nullopt},
        {"2024-03-10T12:34:56.Z", std::nullopt},
    };
    for (const auto& c : instants) {
        SCOPED_TRACE(c.text);
        const std::optional<IsoTime> t = parse_iso(c.text);
        // Presence must agree first, because the branch below dereferences c.seconds whenever t
        // holds a value.
        ASSERT_EQ(t.has_value(), c.seconds.has_value());
        if (t) {
            EXPECT_EQ(iso_unix_seconds(*t), *c.seconds);
        }
    }
    // Without an offset the time is local: read, but with no offset to place it.
    const std::optional<IsoTime> local = parse_iso("2024-02-29");
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->offset_minutes);
    // A date without a time reads as midnight.
    EXPECT_EQ(minute_text(local->local), "2024-02-29 00:00");
}

}  // namespace
}  // namespace tollvane
