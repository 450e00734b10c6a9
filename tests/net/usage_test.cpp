/*
 * Pins down how a provider's usage reply becomes labelled rows and a quota percentage. Most tests
 * parse a JSON literal, pass it to render_usage or quota_percent and compare the result with rows
 * and numbers written out by hand; smaller ones take number and time formatting, flattening and
 * scrubbing separately. render_usage chooses between three readings: one for replies with an
 * "openai" object, one for the Brisolt quota shape, and a generic one that files leaves under
 * labels by keyword. The remaining tests hold the limits on depth, count and path size, and check
 * that odd values cause no exception.
 */
#include "net/usage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

#include "platform/platform.h"

namespace tollvane {
namespace {

using Rows = std::vector<UsageRow>;

// Malformed text throws, so a slip in a literal fails the test instead of passing as an empty
// report. ordered_json keeps names in document order, which the path and row checks rely on.
ordered_json J(const char* text) { return ordered_json::parse(text); }

// The minute shown for a Unix time in this machine's zone, formed independently of fmt_time so that
// the expectations hold in every zone (and under Wine). `fallback` when the system cannot convert it.
std::string local_minute(std::int64_t unix_seconds, const std::string& fallback = "") {
    const auto tm = platform::local_time(unix_seconds);
    if (!tm) return fallback;
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &*tm);
    return buf;
}

constexpr std::int64_t NEW_YEAR_2026_UTC = 1767225600;  // 2026-01-01T00:00:00Z

// A report, the rows it renders to, and the bar figures it gives.
struct RenderCase {
    const char* report;
    Rows rows;
    // quota and remaining come from the rendering, while percent is worked out by quota_percent
    // from the same report, and the two can differ. With usd 20 and a used amount of "lots", the
    // rendering has 20 remaining but there is no percentage.
    std::optional<double> quota, remaining, percent;
};

void expect_rendering(const RenderCase& c) {
    SCOPED_TRACE(c.report);
    const ordered_json report = J(c.report);
    const UsageRendering r = render_usage(report);
    EXPECT_EQ(r.rows, c.rows);
    // The figures are compared exactly, without a tolerance, and an absent figure equals only an
    // absent one.
    EXPECT_EQ(r.quota, c.quota);
    EXPECT_EQ(r.remaining, c.remaining);
    EXPECT_EQ(quota_percent(report), c.percent);
}

// ---------------------------------------------------------------- value texts and number formats

TEST(UsageText, ValueText) {
    // A floating-point value keeps its point or exponent, so 12.0 stays distinct from the integer
    // 12. Exponents begin at 1e16 and below 0.0001, with at least two digits: 0.00001 gives 1e-05.
    // Booleans are capitalised, null is not, and arrays and objects come out as compact JSON.
    const struct {
        ordered_json value;
        const char* text;
    } cases[] = {
        {"abc", "abc"},
        {"", ""},
        {42, "42"},
        {-7, "-7"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {12.0, "12.0"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {-0.0, "-0.0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {2.5e-7, "2.5e-07"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {-1e-100, "-1e-100"},
        {std::nan(""), "nan"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {true, "True"},
        {false, "False"},
        {nullptr, "null"},
        {J(R"([1,"a",null])"), R"([1,"a",null])"},
        {J(R"({"k":{"x":2.5}})"), R"({"k":{"x":2.5}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(value_text(c.value), c.text);
    }
}

TEST(UsageText, GivenAndSet) {
    // Given means present and not null. Set also rules out false, zero and empty strings, arrays
    // and objects. Only emptiness counts, not content: a single space, [0] and {"x":null} are all
    // set.
    const ordered_json o = J(R"({"n":null,"f":false,"t":true,"z":0,"zf":0.0,"one":1,"e":"","s":" ",
                                 "a":[],"a1":[0],"o":{},"o1":{"x":null}})");
    const struct {
        const char* name;
        bool given, set;
    } cases[] = {
        {"missing", false, false}, {"n", false, false}, {"f", true, false}, {"t", true, true}, {"z", true, false},
        {"zf", true, false},       {"one", true, true}, {"e", true, false}, {"s", true, true}, {"a", true, false},
        {"a1", true, true},        {"o", true, false},  {"o1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usage_given(o, c.name), c.given);
        EXPECT_EQ(usage_set(o, c.name), c.set);
    }
    // An array has no named members, and "0" is not taken as an index into it.
    EXPECT_FALSE(usage_given(J("[1]"), "0"));
}

TEST(UsageText, FmtInt) {
    // Fractions are cut toward zero, so -1234.9 gives -1,234 and -0.5 gives 0 without a sign. Text
    // counts as a number only if all of it, apart from surrounding blanks, is a decimal numeral
    // within the range of a double: "1e999" and "0x10" come back as sent. Integers must not pass
    // through a double, which could not hold every digit of 12345678901234567.
    const struct {
        ordered_json value;
        const char* text;
    } cases[] = {
        {1234567, "1,234,567"},
        {999, "999"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        {"12.9", "12"},
        {" 1e3 \n", "1,000"},
        {"+5", "5"},
        {".5", "0"},
        {-1234.9, "-1,234"},
        {-0.5, "0"},
        {true, "1"},
        {false, "0"},
        {1e20, "100,000,000,000,000,000,000"},
        // Whole numbers keep every digit.
        {12345678901234567, "12,345,678,901,234,567"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
        // Not numbers: shown as sent.
        {"abc", "abc"},
        {"", ""},
        {"1e999", "1e999"},
        {"nan", "nan"},
        {"inf", "inf"},
        {"0x10", "0x10"},
        {"1 000", "1 000"},
        {"e5", "e5"},
        {"1e", "1e"},
        {nullptr, "null"},
        {J("[]"), "[]"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        // dump writes an infinite number as null, so the trace of the last case reads null.
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(fmt_int(c.value), c.text);
    }
}

TEST(UsageText, FmtMoney) {
    // Amounts are rounded to six decimals, lose trailing zeros and get no thousands separators:
    // 1.2345678 gives US$1.234568. A negative amount that rounds to zero loses its sign as well.
    // "1e-400" is too small for a double and counts as 0, while values that are no numbers come
    // back without the US$ prefix.
    const struct {
        ordered_json value;
        const char* text;
    } cases[] = {
        {12.5, "US$12.5"},
        {3, "US$3"},
        {1234.5, "US$1234.5"},
        {0.0000004, "US$0"},
        {-0.25, "US$-0.25"},
        {-0.0000004, "US$0"},
        {1.2345678, "US$1.234568"},
        {0.1, "US$0.1"},
        {" 7.10 ", "US$7.1"},
        {"1e-400", "US$0"},
        {true, "US$1"},
        {1e20, "US$100000000000000000000"},
        {"abc", "abc"},
        {nullptr, "null"},
        {J(R"({"a":1})"), R"({"a":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(fmt_money(c.value), c.text);
    }
}

TEST(UsageText, QuotaLevelBoundaries) {
    // Each limit belongs to the lower level: exactly 40 is low and exactly 15 is critical.
    // Negative percentages are critical too.
    const struct {
        double percent;
        QuotaLevel level;
    } cases[] = {
        {100, QuotaLevel::ample},   {40.01, QuotaLevel::ample}, {40, QuotaLevel::low},      {15.01, QuotaLevel::low},
        {15, QuotaLevel::critical}, {0, QuotaLevel::critical},  {-5, QuotaLevel::critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(quota_level(c.percent), c.level);
    }
}

// ---------------------------------------------------------------- fmt_time

TEST(UsageTime, SameInstantInEveryNotation) {
    const std::string expected = local_minute(NEW_YEAR_2026_UTC);
    // An empty text would mean that the system cannot convert this time, and the comparisons below
    // would then prove nothing.
    ASSERT_FALSE(expected.empty());
    // All of these fall in the first minute of 2026 UTC. With an offset of -05:30, 18:30 on the
    // last day of 2025 is 24:00 UTC, and 13:45 at +13:45 is 00:00. Seconds and fractions are cut
    // off rather than rounded, so 00:00:59.999999999 stays in minute 00:00.
    for (const char* text : {
             "1767225600",
             "1767225600000",
             "1767225600.75",
             "1767225600999.5",
             " 1767225600 ",
             "2026-01-01T00:00:00Z",
             "2026-01-01t00:00:00z",
             "2026-01-01 00:00:00Z",
             "2026-01-01T00:00Z",
             "2026-01-01T00:00:59.999999999+00:00",
             "2026-01-01T00:00:00,5Z",
             "2026-01-01T08:00:00+08:00",
             "2026-01-01T08:00+0800",
             "2026-01-01T08:00:00+08",
             "2025-12-31T18:30:00-05:30",
             "2025-12-31T18:30:00-0530",
             "2026-01-01T13:45:00+13:45",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fmt_time(text), expected);
    }
}

TEST(UsageTime, UnixSecondsOrMilliseconds) {
    // Nine digits is the shortest Unix time; above 100,000,000,000 the value counts milliseconds.
    EXPECT_EQ(fmt_time("100000000"), local_minute(100000000));
    // One above the limit, so it counts as milliseconds: divided by 1000 it is 100000000.001
    // seconds, the same minute as the nine-digit value.
    EXPECT_EQ(fmt_time("100000000001"), local_minute(100000000));
    EXPECT_EQ(fmt_time("100000000000.5"), local_minute(100000000));
    // Exactly 100,000,000,000 is seconds (the year 5138, which Windows cannot convert).
    EXPECT_EQ(fmt_time("100000000000"), local_minute(100000000000, "100000000000"));
}

TEST(UsageTime, LocalTimesAndUnreadableText) {
    // Text is either read completely or shown as sent, so a trailing "junk" spoils an otherwise
    // good time. Fields are checked against the calendar: 29 February passes for 2024 but not for
    // 2025, and hour 24, minute 60 and second 60 are refused. A bare date means midnight, but an
    // offset is accepted only after a time.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        // Without an offset the time is local already.
        {"2026-03-04T05:06:07", "2026-03-04 05:06"},
        {"2026-03-04 05:06", "2026-03-04 05:06"},
        {"2026-03-04T05:06:07.123456", "2026-03-04 05:06"},
        {"2024-02-29T23:59:59", "2024-02-29 23:59"},
        {"2026-03-04", "2026-03-04 00:00"},
        {"0001-01-01T00:00", "0001-01-01 00:00"},
        // Shown as sent, trimmed.
        {"  next week ", "next week"},
        {"", ""},
        {"12345678", "12345678"},
        {"12345678901234", "12345678901234"},
        {"1767225600.", "1767225600."},
        {"-1767225600", "-1767225600"},
        {"2025-02-29T00:00:00", "2025-02-29T00:00:00"},
        {"2026-13-01", "2026-13-01"},
        {"2026-01-01T24:00", "2026-01-01T24:00"},
        {"2026-01-01T10:60", "2026-01-01T10:60"},
        {"2026-01-01T10:00:60", "2026-01-01T10:00:60"},
        {"2026-01-01T10", "2026-01-01T10"},
        {"2026-01-01T10:00+8", "2026-01-01T10:00+8"},
        {"2026-01-01T10:00+24:00", "2026-01-01T10:00+24:00"},
        {"2026-01-01T10:00:00.", "2026-01-01T10:00:00."},
        {"2026-01-01+08:00", "2026-01-01+08:00"},
        {"2026-1-1", "2026-1-1"},
        {"2026-01-01T10:00:00Zjunk", "2026-01-01T10:00:00Zjunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fmt_time(c.text), c.shown);
    }
}

// ---------------------------------------------------------------- flatten_json

TEST(UsageFlatten, PathsInDocumentOrder) {
    const ordered_json report =
        J(R"({"b":{"x":[1,{"c":null}],"d.e":true,"f":{},"g":[]},"a":"s","":{"y":2},"h":[[3]]})");
    // Empty containers such as f and g give no leaf. An empty name adds neither text nor a dot, so
    // the y beneath it is plain "y". Dots inside a name are not escaped, and "b.d.e" therefore
    // looks the same as a nested path.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"b.x[0]", "1"}, {"b.x[1].c", "null"}, {"b.d.e", "True"}, {"a", "s"}, {"y", "2"}, {"h[0][0]", "3"},
    };
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& [path, value] : flatten_json(report)) got.emplace_back(path, value_text(value));
    EXPECT_EQ(got, expected);

    // A bare value is a single leaf under the prefix itself. Below a prefix, a member name is
    // joined with a dot and an index is not.
    const auto scalar = flatten_json(ordered_json(5), "p");
    ASSERT_EQ(scalar.size(), 1u);
    EXPECT_EQ(scalar[0].first, "p");
    EXPECT_EQ(flatten_json(J("[7]"), "p")[0].first, "p[0]");
    EXPECT_EQ(flatten_json(J(R"({"k":1})"), "p")[0].first, "p.k");
    EXPECT_TRUE(flatten_json(J("{}")).empty());
}

TEST(UsageFlatten, PathologicalInputStaysBounded) {
    // Nesting far beyond any report: no stack exhaustion, and the deep part is left out.
    const std::string deep = std::string(200000, '[') + "1" + std::string(200000, ']');
    EXPECT_TRUE(flatten_json(ordered_json::parse(deep)).empty());
    const std::string shallow = std::string(FLATTEN_MAX_DEPTH, '[') + "1" + std::string(FLATTEN_MAX_DEPTH, ']');
    // The limit is inclusive: a value inside exactly FLATTEN_MAX_DEPTH arrays is still found.
    EXPECT_EQ(flatten_json(ordered_json::parse(shallow)).size(), 1u);

    ordered_json many = ordered_json::array();
    for (std::size_t i = 0; i < FLATTEN_MAX_LEAVES + 5; ++i) many.push_back(i);
    EXPECT_EQ(flatten_json(many).size(), FLATTEN_MAX_LEAVES);

    // One long name shared by every path: leaves past the path budget are left out, shorter later
    // paths still come through.
    const std::string long_name(FLATTEN_MAX_PATH_BYTES / 2 + 10, 'n');
    ordered_json wide = ordered_json::object();
    // Each path under this name takes half the budget plus 13 bytes: the 10 extra letters and the
    // three of "[0]". The first fits and the second would go over, but the five bytes of "after"
    // still fit in what is left.
    wide[long_name] = J("[1,2,3]");
    wide["after"] = 4;
    const auto leaves = flatten_json(wide);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0].first, long_name + "[0]");
    EXPECT_EQ(leaves[1].first, "after");
}

// ---------------------------------------------------------------- Qervo

const char* const QERVO_REPORT = R"({
  "object": "usage", "time": 1767225600,
  "user": {"account": "a1", "name": "王小明", "role": "student"},
  "openai": {"requests": 1234, "prompt_tokens": 1000, "completion_tokens": 234, "total_tokens": 1234567,
             "last_active": "2026-01-01T00:00:00Z", "cost_usd": 7.5, "quota_usd": 10, "remaining_usd": 2.5,
             "quota_tokens": 0, "remaining_tokens": 0},
  "local": {"requests": 9, "total_tokens": 99, "quota_tokens": 1000000, "remaining_tokens": 250000},
  "limits": {"max_rpm": 60, "max_concurrent_requests": 2, "allow_stream": true}
})";

TEST(UsageQervo, FullReport) {
    // The "local" part contributes only its token allowance: its 9 requests and 99 tokens do not
    // appear. The zero token limits under "openai" give no row either.
    const UsageRendering r = render_usage(J(QERVO_REPORT));
    const Rows expected = {
        {"帳號", "王小明（a1 · student）"},
        {"OpenAI 請求", "1,234 次"},
        {"已用", "1,234,567 Tokens（輸入 1,000、輸出 234）"},
        {"已花", "US$7.5"},
        {"額度", "US$10"},
        {"剩餘", "US$2.5"},
        {"同時請求上限", "2（每分鐘上限 60 次）"},
        {"閘道 Token 額度", "剩餘 250,000 / 1,000,000 Tokens"},
        {"最後使用", local_minute(NEW_YEAR_2026_UTC)},
    };
    EXPECT_EQ(r.rows, expected);
    // The dollar pair and the gateway pair both come to 25 percent, so it is these two figures
    // that show which pair was used.
    EXPECT_EQ(r.quota, 10.0);
    EXPECT_EQ(r.remaining, 2.5);
    EXPECT_EQ(quota_percent(J(QERVO_REPORT)), 25.0);
}

TEST(UsageQervo, AccountRow) {
    // A value that is not set, such as a name of 0 or an account of false, counts as missing,
    // while the number 42 is shown. An empty name leaves the bracketed part standing alone. The
    // row itself is kept even when "user" is no object, with a placeholder as its text.
    const struct {
        const char* user;
        const char* shown;
    } cases[] = {
        {R"({"name":"","account":"a1","role":"student"})", "（a1 · student）"},
        {R"({"name":"Amy"})", "Amy"},
        {R"({"name":"Amy","role":"admin"})", "Amy（admin）"},
        {R"({"name":0,"account":42,"role":""})", "（42）"},
        {R"({"name":null,"account":false})", "（未提供）"},
        {R"("not an object")", "（未提供）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // An empty "openai" object is enough to select this reading and adds no rows of its own.
        ordered_json report = J(R"({"openai":{}})");
        report["user"] = J(c.user);
        const Rows expected = {{"帳號", c.shown}};
        EXPECT_EQ(render_usage(report).rows, expected);
    }
}

TEST(UsageQervo, RowsFollowTheirConditions) {
    // A cost of 0 is shown but a quota of 0 is not, and a null request count drops its row. The
    // input and output counts need both numbers, so prompt_tokens alone adds no brackets after the
    // 12 tokens.
    const UsageRendering r = render_usage(J(R"({
      "openai": {"requests": null, "total_tokens": "12.9", "prompt_tokens": 3, "cost_usd": 0, "quota_usd": 0,
                 "remaining_usd": "n/a", "last_active": "yesterday"},
      "limits": {"max_rpm": 0, "max_concurrent_requests": "4"},
      "local": {"quota_tokens": 5000}
    })"));
    const Rows expected = {
        {"帳號", "（未提供）"},    {"已用", "12 Tokens"}, {"已花", "US$0"},
        {"剩餘", "n/a"},           {"同時請求上限", "4"}, {"閘道 Token 額度", "5,000 Tokens"},
        {"最後使用", "yesterday"},
    };
    EXPECT_EQ(r.rows, expected);
    // The remaining amount "n/a" has a row as sent but is no number, so it gives the bar nothing.
    EXPECT_FALSE(r.quota);
    EXPECT_FALSE(r.remaining);
}

TEST(UsageQervo, GatewayTokensFillTheBarOnlyWithoutUpstreamQuota) {
    const ordered_json report = J(R"({"openai": {"requests": 3},
                                      "local": {"quota_tokens": 1000000, "remaining_tokens": 250000}})");
    const UsageRendering r = render_usage(report);
    EXPECT_EQ(r.rows.back(), UsageRow("閘道 Token 額度", "剩餘 250,000 / 1,000,000 Tokens"));
    // "openai" holds no dollar quota, so the gateway's 250,000 of 1,000,000 tokens supply both
    // figures.
    EXPECT_EQ(r.quota, 1000000.0);
    EXPECT_EQ(r.remaining, 250000.0);
    EXPECT_EQ(quota_percent(report), 25.0);

    // The upstream remaining alone does not stop the fallback, which sets both numbers.
    const UsageRendering r2 = render_usage(J(R"({"openai": {"remaining_usd": 2},
                                                 "local": {"quota_tokens": 100, "remaining_tokens": 40}})"));
    EXPECT_EQ(r2.quota, 100.0);
    EXPECT_EQ(r2.remaining, 40.0);
    // Both or neither.
    const UsageRendering r3 = render_usage(J(R"({"openai": {"remaining_usd": 2},
                                                 "local": {"quota_tokens": 100, "remaining_tokens": "x"}})"));
    // "x" is no number, so the gateway's quota of 100 is not taken over by itself and the upstream
    // 2 stays.
    EXPECT_FALSE(r3.quota);
    EXPECT_EQ(r3.remaining, 2.0);
}

// ---------------------------------------------------------------- Brisolt

TEST(UsageBrisolt, FullReport) {
    const ordered_json report = J(R"({
      "user": {"name": "Amy", "account": "amy01", "key_prefix": "sk-ab", "expires_at": "2026-01-01T00:00:00Z"},
      "quota": {"period": "month", "period_start": 0, "period_end": 1767225600, "usd": 20, "used": 5,
                "percent": 25},
      "today": {"requests": 1234, "cost_usd": 0.5},
      "limits": {"rpm": 60, "max_concurrency": 3,
                 "allowed_models": ["m1","m2","m3","m4","m5","m6","m7","m8","m9","m10"]}
    })");
    // The reply sends no remaining amount, so it is worked out as 20 - 5 = 15. The 25 percent it
    // sends is the used share, whereas quota_percent gives the share left: 15 of 20 is 75.
    const UsageRendering r = render_usage(report);
    const std::string when = local_minute(NEW_YEAR_2026_UTC);
    // Ten models are allowed but eight are listed, with an ellipsis for the rest. period_end and
    // expires_at are the same instant in two notations, so both rows expect the same text.
    const Rows expected = {
        {"帳號", "Amy（帳號 amy01）"},
        {"本期額度", "US$20"},
        {"已用", "US$5"},
        {"剩餘", "US$15"},
        {"額度重置", when},
        {"今天", "1,234 次請求、花費 US$0.5"},
        {"請求上限", "每分鐘 60 次、同時 3 個"},
        {"可用模型", "m1、m2、m3、m4、m5、m6、m7、m8…"},
        {"金鑰到期", when},
    };
    EXPECT_EQ(r.rows, expected);
    EXPECT_EQ(r.quota, 20.0);
    EXPECT_EQ(r.remaining, 15.0);
    EXPECT_EQ(quota_percent(report), 75.0);
}

TEST(UsageBrisolt, Variants) {
    // A quota of 0, or none, means unlimited: the used amount gets a different label and there are
    // no bar figures. A remaining of -3 is raised to 0, while 30 left of 8 is shown as sent and
    // only the percentage stops at 100. A model list that is empty, absent or not an array reads
    // as all models, and an rpm of 0 is left out of the limits row.
    const RenderCase cases[] = {
        {R"({"quota": {"usd": 0, "used": 5}, "limits": {"allowed_models": []}})",
         {{"帳號", "（未提供）"}, {"本期額度", "不限額度"}, {"本期已用", "US$5"}, {"可用模型", "全部模型"}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {R"({"user": {"account": "amy01"}, "quota": {"usd": 10, "used": 2, "remaining": -3}})",
         {{"帳號", "amy01"}, {"本期額度", "US$10"}, {"已用", "US$2"}, {"剩餘", "US$0"}, {"可用模型", "全部模型"}},
         10.0,
         0.0,
         0.0},
        {R"({"quota": {"used": null}, "today": {"cost_usd": 1}, "limits": {"rpm": 0, "max_concurrency": 2,
             "allowed_models": ["a", 5, null]}})",
         {{"帳號", "（未提供）"},
          {"本期額度", "不限額度"},
          {"今天", "花費 US$1"},
          {"請求上限", "同時 2 個"},
          {"可用模型", "a、5、null"}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        // Numbers written as text count; a used amount that is no number counts 0 for the remaining.
        {R"({"quota": {"usd": "20", "used": "lots"}, "limits": {"allowed_models": "all"}})",
         {{"帳號", "（未提供）"}, {"本期額度", "US$20"}, {"剩餘", "US$20"}, {"可用模型", "全部模型"}},
         20.0,
         20.0,
         std::nullopt},
        {R"({"quota": {"usd": 8, "remaining": 30}})",
         {{"帳號", "（未提供）"}, {"本期額度", "US$8"}, {"剩餘", "US$30"}, {"可用模型", "全部模型"}},
         8.0,
         30.0,
         100.0},
    };
    for (const auto& c : cases) expect_rendering(c);
}

// ---------------------------------------------------------------- generic reports

TEST(UsageGeneric, Examples) {
    // A leaf that no label takes is listed after the labelled rows under its own path, in report
    // order. A null leaf is passed over: "spent" leaves the spending row to "cost" and is not
    // listed itself. The percentage needs a remaining amount and a quota above zero, so 3.2 of 10
    // gives 32 and a quota of 0 or -10 gives none.
    const RenderCase cases[] = {
        // Rows in table order, not report order.
        {R"({"data": {"balance": 3.2, "total_quota": 10}})", {{"額度", "US$10"}, {"剩餘", "US$3.2"}}, 10.0, 3.2, 32.0},
        // The first path the first pattern matches wins, even when a later one looks better.
        {R"({"rate_limit": 60, "quota": 10})", {{"額度", "US$60"}, {"quota", "10"}}, 60.0, std::nullopt, std::nullopt},
        // A "quota" object without "usd" or "used" is not the Brisolt shape.
        {R"({"quota": {"total": 10, "left": 4}})", {{"額度", "US$10"}, {"剩餘", "US$4"}}, 10.0, 4.0, 40.0},
        {R"({"user": {"name": "bob", "id": 7}, "usage": {"total_tokens": 1234, "calls": 5, "spent": null,
             "cost": "1.25", "max_concurrency": 2}, "note": "hi"})",
         {{"帳號", "bob"},
          {"OpenAI 請求", "5 次"},
          {"已用 Tokens", "1,234 Tokens"},
          {"已花", "US$1.25"},
          {"同時請求上限", "2"},
          {"user.id", "7"},
          {"note", "hi"}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        // Word boundaries: letters of any script, digits and "_" are word characters.
        {R"({"myname": "a", "使用者name": "b", "使用者.nickname": "c"})",
         {{"帳號", "c"}, {"myname", "a"}, {"使用者name", "b"}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        // Case does not matter; a negative quota gives no percentage.
        {R"({"QUOTA": -10, "Balance": 5})", {{"額度", "US$-10"}, {"剩餘", "US$5"}}, -10.0, 5.0, std::nullopt},
        {R"({"credit": 0, "balance": 5})", {{"額度", "US$0"}, {"剩餘", "US$5"}}, 0.0, 5.0, std::nullopt},
    };
    for (const auto& c : cases) expect_rendering(c);
}

TEST(UsageGeneric, SecretsAreHiddenAndNeverFiledUnderALabel) {
    // A string under a secret-sounding name is hidden and cannot fill a label, so "key_limit"
    // leaves the quota row to "quota". An empty password has nothing to hide and stays empty. In
    // free text only the key itself is shortened: "sk-" and 16 letters make the 19 characters
    // stated.
    const RenderCase cases[] = {
        // "api_token" would be taken for the token count, "key_limit" for the quota.
        {R"({"api_token": "tok-123", "total_tokens": 1234, "key_limit": "9", "quota": 5,
             "auth": {"Authorization": "Basic dXNlcjpwdw==", "cookie": ["a=1"], "password": ""},
             "note": "sent sk-abcdefghijklmnop"})",
         {{"已用 Tokens", "1,234 Tokens"},
          {"額度", "US$5"},
          {"api_token", "***"},
          {"key_limit", "***"},
          {"auth.Authorization", "***"},
          {"auth.cookie[0]", "***"},
          {"auth.password", ""},
          {"note", "sent sk-…op（19 字元）"}},
         5.0,
         std::nullopt,
         std::nullopt},
        // Counts and flags under such names stay: only strings can be secrets.
        {R"({"user": {"name": "bob"}, "token_count": 12, "has_key": true})",
         {{"帳號", "bob"}, {"已用 Tokens", "12 Tokens"}, {"has_key", "True"}},
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) expect_rendering(c);
}

TEST(UsageScrub, TheRawReplyHidesSecretsAtAnyDepth) {
    // A secret-sounding name, in upper or lower case, covers everything below it: strings under
    // "keys" and "Secret" are replaced at any depth, while numbers and null stay. Elsewhere text
    // is kept, except that "Bearer" loses the token after it. The shape of the report does not
    // change.
    const ordered_json report = J(R"({"data": {"keys": [{"id": 1, "value": "abc"}], "name": "lab"},
        "total_tokens": 10, "Secret": {"deep": {"x": ["y", 2]}}, "msg": "Bearer abc.def", "api_key": null})");
    EXPECT_EQ(scrub_report(report), J(R"({"data": {"keys": [{"id": 1, "value": "***"}], "name": "lab"},
        "total_tokens": 10, "Secret": {"deep": {"x": ["***", 2]}}, "msg": "Bearer ***", "api_key": null})"));
}

TEST(UsageGeneric, AtMostTwelveExtraRows) {
    ordered_json report = ordered_json::object();
    // None of these names matches a label, so all twenty compete for the twelve extra rows and the
    // first twelve win.
    for (int i = 0; i < 20; ++i) report["field" + std::to_string(i)] = i;
    // A null leaf gives no labelled row, so field0 is still the first.
    report["owner"] = nullptr;
    const UsageRendering r = render_usage(report);
    ASSERT_EQ(r.rows.size(), 12u);
    EXPECT_EQ(r.rows.front(), UsageRow("field0", "0"));
    EXPECT_EQ(r.rows.back(), UsageRow("field11", "11"));
}

TEST(UsageGeneric, SamePathIsUsedOnce) {
    // "a.b" names two leaves; once one is taken, the other is not listed again.
    const UsageRendering r = render_usage(J(R"({"a.balance": 1, "a": {"balance": 2}, "z": 3})"));
    // The top-level "a.balance" comes first in the report and takes the label with its value 1.
    // Used leaves are remembered by path, so the nested one with value 2 disappears along with it.
    const Rows expected = {{"剩餘", "US$1"}, {"z", "3"}};
    EXPECT_EQ(r.rows, expected);
}

TEST(UsageGeneric, KeywordTableOrder) {
    // The generic reading shows its rows in the order of this table, so moving an entry in
    // USAGE_FIELDS changes what users see.
    std::vector<std::string_view> labels;
    for (const auto& f : USAGE_FIELDS) labels.push_back(f.label);
    const std::vector<std::string_view> expected = {"帳號", "OpenAI 請求", "已用 Tokens", "已花",
                                                    "額度", "剩餘",        "同時請求上限"};
    EXPECT_EQ(labels, expected);
}

// ---------------------------------------------------------------- dispatch and robustness

TEST(UsageDispatch, PicksTheInterpretation) {
    // "openai" as an object wins over a Brisolt-shaped quota.
    EXPECT_EQ(render_usage(J(R"({"openai": {}, "quota": {"usd": 5}})")).rows.front().second, "（未提供）");
    // "openai" counts only as an object. With the number 5 there, the quota object decides.
    EXPECT_EQ(render_usage(J(R"({"openai": 5, "quota": {"usd": 5}})")).rows.at(1), UsageRow("本期額度", "US$5"));
    // The member "used" is enough to recognise the Brisolt shape, even when its value is null.
    EXPECT_EQ(render_usage(J(R"({"quota": {"used": null}})")).rows.at(1), UsageRow("本期額度", "不限額度"));
    EXPECT_EQ(render_usage(J(R"({"result": [1, "x"]})")).rows, (Rows{{"result[0]", "1"}, {"result[1]", "x"}}));
}

TEST(UsagePercent, Sources) {
    // With an "openai" object the dollar pair is tried first, then its token pair or the
    // gateway's. A pair counts only if both values are numbers and the quota is above zero: 50 of
    // 200 and 1 of 4 both give 25. The result is held between 0 and 100, so 20 left of 10 gives
    // 100 and -1 gives 0.
    const struct {
        const char* report;
        std::optional<double> percent;
    } cases[] = {
        {"[1]", std::nullopt},
        {"null", std::nullopt},
        {R"("quota")", std::nullopt},
        {R"({"openai": {"remaining_usd": 2.5, "quota_usd": 10}})", 25.0},
        {R"({"openai": {"remaining_usd": 2.5, "quota_usd": 0, "remaining_tokens": 50, "quota_tokens": 200}})", 25.0},
        {R"({"openai": {"remaining_usd": "x", "quota_usd": 10}, "local": {"remaining_tokens": 1, "quota_tokens": 4}})",
         25.0},
        {R"({"openai": {"remaining_usd": 20, "quota_usd": "10"}})", 100.0},
        {R"({"openai": {"remaining_usd": -1, "quota_usd": 10}})", 0.0},
        {R"({"openai": {"quota_usd": 10}})", std::nullopt},
        {R"({"openai": {"remaining_usd": 2, "quota_usd": -10}})", std::nullopt},
        // Brisolt shape: a quota that does not convert counts as no limit.
        {R"({"quota": {"usd": "abc", "used": 1}})", std::nullopt},
        {R"({"quota": {"usd": 20, "used": "abc"}})", std::nullopt},
        {R"({"quota": {"usd": 20, "remaining": "abc"}})", std::nullopt},
        {R"({"quota": {"usd": 20, "used": null}})", 100.0},
        {R"({"quota": {"usd": 20, "remaining": null, "used": 15}})", 25.0},
        {R"({"quota": {"usd": true, "used": 0.5}})", 50.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // In the Brisolt shape a null counts as absent, but text that is no number does not: a
        // null remaining falls back to 20 - 15 = 5, or 25 percent, while "abc" gives no percentage
        // at all. true counts as 1, so 0.5 used of it leaves 50 percent.
        EXPECT_EQ(quota_percent(J(c.report)), c.percent);
    }
}

TEST(UsageRobustness, OddValuesNeverThrow) {
    // The order matters, because the checks after the loop pick reports 0 and 1 by index.
    std::vector<ordered_json> reports;
    // Deep enough to exhaust the stack of code that calls itself once per level, so such values
    // must be cut short before they are turned into text.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    ordered_json deep_name = J(R"({"openai": {"quota_usd": 1}, "user": {}, "limits": {}})");
    deep_name["user"]["name"] = ordered_json::parse(deep);
    deep_name["limits"]["max_concurrent_requests"] = ordered_json::parse(deep);
    reports.push_back(std::move(deep_name));
    // 1e308 - (-1e308) overflows to infinity, and dividing that by the quota leaves it infinite.
    // Holding the result to 100 at the end makes it a usable percentage again.
    ordered_json brisolt = J(R"({"quota": {"usd": 1e308, "used": -1e308}, "limits": {}, "user": {}})");
    brisolt["limits"]["allowed_models"] = J("[[], {}]");
    brisolt["limits"]["allowed_models"].push_back(ordered_json::parse(deep));
    // These bytes are not valid UTF-8. The library stores such a string but by default throws when
    // dumping it, so no formatter may let that exception out.
    brisolt["user"]["expires_at"] = "\xff\xfe not utf-8";
    reports.push_back(std::move(brisolt));
    ordered_json odd = ordered_json::object();
    // JSON text has no notation for NaN or infinity, so these values are set in code instead of
    // being parsed.
    odd["nan"] = std::nan("");
    odd["inf_quota"] = std::numeric_limits<double>::infinity();
    odd["remaining"] = "\xc3";
    odd["\xff"] = J(R"({"tokens": 18446744073709551615})");
    reports.push_back(std::move(odd));

    for (const auto& report : reports) {
        // The two specific readings are also called directly with reports that render_usage would
        // send elsewhere, so each has to cope with a foreign shape. Likewise every leaf goes
        // through all the formatters, whatever its type.
        EXPECT_NO_THROW({
            (void)render_usage(report);
            (void)quota_percent(report);
            (void)render_usage_known(report);
            (void)render_usage_brisolt(report);
            for (const auto& [path, value] : flatten_json(report)) {
                (void)fmt_int(value);
                (void)fmt_money(value);
                (void)fmt_time(value_text(value));
            }
        });
    }
    const UsageRendering r = render_usage(reports[0]);
    EXPECT_EQ(r.rows.front(), UsageRow("帳號", "[…]"));
    // Row 1 is the quota of US$1. The unusable values on either side of it still get their rows,
    // with a mark in place of the nested arrays.
    EXPECT_EQ(r.rows.at(2), UsageRow("同時請求上限", "[…]"));
    // Overflowing arithmetic ends at the clamp, not in NaN.
    EXPECT_EQ(quota_percent(reports[1]), 100.0);
}

}  // namespace
}  // namespace tollvane
