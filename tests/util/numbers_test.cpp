/*
 * Checks number reading and formatting against tables of exact results. parse_decimal takes text
 * to an optional double, with nullopt for refused input, while int_text, money_text and real_text
 * go the other way. The last loop joins the two directions by parsing what real_text wrote.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace tollvane {
namespace {

TEST(ParseDecimal, AcceptsOnlyAPlainDecimalNumber) {
    // The two ends of the range differ: 1e400 is too large and gives nullopt, but 1e-400 is too
    // small and reads as 0.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12", 12},       {"+7", 7},         {"-0.5", -0.5},     {".5", 0.5},         {"5.", 5},
        {"1e3", 1000},    {"1E-2", 0.01},    {"2.5e+2", 250},    {"", std::nullopt},  {".", std::nullopt},
        {"-", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt}, {"1x", std::nullopt},
        {" 1", std::nullopt}, {"1,000", std::nullopt}, {"0x10", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e400", std::nullopt}, {"-1e400", std::nullopt},
        {"1e-400", 0},    {"0.000e999999", 0}, {"0.0001e-99999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_decimal(c.text), c.value);
    }
    // A vanishing negative number keeps its sign, so that it is not shown as a positive amount.
    const std::optional<double> tiny = parse_decimal("-1e-400");
    ASSERT_TRUE(tiny);
    // Comparing with EXPECT_EQ would not do here, since -0.0 == 0.0.
    EXPECT_TRUE(std::signbit(*tiny));
}

TEST(NumberTexts, IntegersMoneyAndShortestReals) {
    EXPECT_EQ(int_text(1234567.9), "1,234,567");
    EXPECT_EQ(int_text(-1234567.9), "-1,234,567");
    // The fraction is cut off, not rounded, and a result of zero carries no minus sign.
    EXPECT_EQ(int_text(-0.4), "0");
    EXPECT_EQ(int_text(1e20), "100,000,000,000,000,000,000");
    EXPECT_EQ(group_digits("1234", true), "-1,234");

    EXPECT_EQ(money_text(12.5), "US$12.5");
    EXPECT_EQ(money_text(3), "US$3");
    // Amounts are rounded to six decimals with trailing zeros dropped, so -0.0000001 below becomes
    // a zero without its sign.
    EXPECT_EQ(money_text(1.1234567), "US$1.123457");
    EXPECT_EQ(money_text(-0.0000001), "US$0");

    const struct {
        double value;
        const char* text;
    } reals[] = {
        {12, "12.0"},       {0.25, "0.25"},   {-2.5, "-2.5"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
        {1e16, "1e+16"},    {9999999999999998.0, "9999999999999998.0"}, {1.5e300, "1.5e+300"},
        {INFINITY, "inf"},  {-INFINITY, "-inf"}, {NAN, "nan"},
    };
    // Comparing texts rather than values lets NAN sit in the table, as NaN never equals itself.
    for (const auto& c : reals) EXPECT_EQ(real_text(c.value), c.text);
    // The shortest form reads back to the same double.
    for (const double v : {0.1, 1.0 / 3, 2.0 / 3 * 1e-7, 123456.789e10, 5e-324, 1.7976931348623157e308}) {
        SCOPED_TRACE(real_text(v));
        EXPECT_EQ(parse_decimal(real_text(v)), v);
    }
}

}  // namespace
}  // namespace tollvane
