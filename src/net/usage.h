#pragma once

// Turns a relay's usage report into rows for the usage page, the numbers for its bar and the
// remaining-quota percentage of the badges. Everything here is pure and never throws for any JSON
// value: members of the wrong kind count as missing, and odd values are shown as they were sent.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json_util.h"

namespace tollvane {

// (label, value text) in display order.
using UsageRow = std::pair<std::string, std::string>;

struct UsageRendering {
    std::vector<UsageRow> rows;
    // Same unit (US dollars or tokens); the bar needs both and a quota above 0.
    std::optional<double> quota;
    std::optional<double> remaining;
};

// Keyword table for reports of unknown shape: each label with its patterns, tried in order against
// flattened member paths (searched, case-insensitive).
struct UsageField {
    std::string_view label;
    std::vector<std::string_view> patterns;
};
extern const std::array<UsageField, 7> USAGE_FIELDS;

// Limits of flatten_json. A report can be up to 4 MB of nesting or one long name repeated in every
// path; without them flattening would exhaust the stack or build gigabytes of path text.
inline constexpr std::size_t FLATTEN_MAX_DEPTH = 64;            // containers nested deeper are left out
inline constexpr std::size_t FLATTEN_MAX_LEAVES = 10000;        // later leaves are left out
inline constexpr std::size_t FLATTEN_MAX_PATH_BYTES = 1 << 20;  // total path text of all leaves

using FlatLeaf = std::pair<std::string, ordered_json>;

// Leaves of `value` in document order: "{prefix}.{name}" for members (just the name when the prefix is
// empty), "{prefix}[{index}]" for array elements. Empty objects and arrays give nothing; names holding
// "." are not escaped. Every second element is a scalar (or null).
std::vector<FlatLeaf> flatten_json(const ordered_json& value, const std::string& prefix = "");

// A member exists and is not null.
bool usage_given(const ordered_json& object, std::string_view name);
// Given and not false, 0, "", [] or {}.
bool usage_set(const ordered_json& object, std::string_view name);

// How a value is written when no formatter applies: text unchanged, whole numbers in decimal, reals
// in their shortest exact form ("12.0", "0.25", "1e-05", "1e+16"), "True"/"False", "null"; arrays and
// objects as compact JSON.
std::string value_text(const ordered_json& value);

// The value as a finite real number: numbers, true/false as 1/0, texts holding a decimal number
// (surrounding whitespace allowed). nullopt for everything else.
std::optional<double> usage_number(const ordered_json& value);

// 1234567 -> "1,234,567" (truncated toward zero); a value that is no number comes back as its value text.
std::string fmt_int(const ordered_json& value);
// 12.5 -> "US$12.5", 3 -> "US$3" (6 decimals, trailing zeros dropped); no number -> its value text.
std::string fmt_money(const ordered_json& value);
// Unix seconds or milliseconds, or an ISO 8601 date and time, shown in local time as "%Y-%m-%d %H:%M".
// Text that reads as neither comes back trimmed but otherwise unchanged.
std::string fmt_time(std::string_view text);

// How much a remaining-quota percentage is: ample above 40, low above 15, critical otherwise.
enum class QuotaLevel { ample, low, critical };
QuotaLevel quota_level(double percent);

// Remaining quota in percent (0 to 100), or nullopt when the report does not tell it.
std::optional<double> quota_percent(const ordered_json& report);

// The report as the raw-reply window shows it: every string under a member named like a secret
// (secret_member_name) becomes "***", and the other strings are scrubbed (scrub_secrets).
ordered_json scrub_report(const ordered_json& report);

// Picks the Qervo, Brisolt or generic interpretation. The generic one scrubs its rows as scrub_report
// does and never files a member named like a secret under one of its labels.
UsageRendering render_usage(const ordered_json& report);
UsageRendering render_usage_known(const ordered_json& report);
UsageRendering render_usage_brisolt(const ordered_json& report);

}  // namespace tollvane
