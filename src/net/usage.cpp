/*
 * Turns a usage report, whose JSON layout varies, into labelled rows with optional quota and
 * remaining numbers, and into a percentage left. render_usage chooses by shape among three
 * renderers: for an `openai` object, for a `quota` object with `usd` or `used`, or a search by
 * member name over the flattened leaves. Missing members read as null through at() and group(), so
 * the renderers test values and need no presence checks. quota_percent works from the members
 * themselves where it knows them and renders the report as a last resort.
 */
#include "net/usage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <regex>

#include "platform/platform.h"
#include "secrets/secrets.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/numbers.h"
#include "util/strings.h"
#include "util/times.h"

namespace tollvane {

// Order counts twice. A leaf claimed by one field is gone for the later ones, and within a field
// an earlier pattern wins over a later one wherever the leaves stand. render_generic compares
// these labels as text to choose a format, so a label changed here must change there too. An
// underscore is a word character: `\bcost` matches `openai.cost_total` but not `total_cost`.
const std::array<UsageField, 7> USAGE_FIELDS = {{
    {TV_NOOP("net", "帳號"),
     {R"(\b(name|user_?name|display_?name|full_?name|account_?name|nickname)$)", R"(\buser$)", R"(\baccount$)"}},
    {TV_NOOP("net", "OpenAI 請求"),
     {R"((request|call)s?_?(count|total|num)?$)", R"(\bcount$)", R"(\bcalls$)", R"(\brequests$)"}},
    {TV_NOOP("net", "已用 Tokens"), {R"(token)", R"(total_?tokens$)"}},
    {TV_NOOP("net", "已花"), {R"((cost|spent|used|usage)_?(usd|amount|dollar)?$)", R"(\bcost)", R"(\bspent)"}},
    {TV_NOOP("net", "額度"), {R"((quota|limit|budget|credit|allowance|granted))", R"(\btotal_?usd$)"}},
    {TV_NOOP("net", "剩餘"), {R"((remain|balance|left|available))"}},
    {TV_NOOP("net", "同時請求上限"), {R"((concurren|parallel|max_?conn|simultaneous))"}},
}};

namespace {

constexpr std::size_t GENERIC_EXTRA_ROWS = 12;
constexpr std::size_t BRISOLT_MODELS_SHOWN = 8;
// Containers inside a value shown as text are written as JSON only up to this depth: the writer recurses.
constexpr std::size_t VALUE_TEXT_MAX_DEPTH = 64;

// A member that is an object, or nullptr; groups of the wrong kind count as empty.
const ordered_json* group(const ordered_json& report, std::string_view name) {
    const ordered_json* g = json_member(report, name);
    return g && g->is_object() ? g : nullptr;
}

const ordered_json& null_json() {
    static const ordered_json null_value;
    return null_value;
}

// The member, or null when it is missing; the group may be absent.
const ordered_json& at(const ordered_json* object, std::string_view name) {
    if (!object) return null_json();
    const ordered_json* m = json_member(*object, name);
    return m ? *m : null_json();
}

// Tests for null alone: 0, false and an empty string are given, so a balance of 0 still gets its
// row.
bool given(const ordered_json& value) { return !value.is_null(); }

// ---------------------------------------------------------------- structured values

bool depth_at_most(const ordered_json& value, std::size_t limit) {
    // The value itself is level 1 and only containers count: [[1]] passes a limit of 2, but with a
    // limit of 1 the inner array is taken at depth 2 and the answer is false. The list replaces
    // recursion, as this check must itself cope with the nesting it guards against.
    std::vector<std::pair<const ordered_json*, std::size_t>> todo{{&value, 1}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        if (!node->is_structured()) continue;
        if (depth > limit) return false;
        if (node->is_object()) {
            for (const auto& [key, child] : node->get_ref<const ordered_json::object_t&>())
                if (child.is_structured()) todo.emplace_back(&child, depth + 1);
        } else {
            for (const auto& child : node->get_ref<const ordered_json::array_t&>())
                if (child.is_structured()) todo.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

std::string structured_text(const ordered_json& value) {
    if (!depth_at_most(value, VALUE_TEXT_MAX_DEPTH)) return value.is_object() ? "{…}" : "[…]";
    // Compact, with characters outside ASCII written as they are. The replace handler puts U+FFFD
    // in place of invalid UTF-8, where the default handler would throw.
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// ---------------------------------------------------------------- time

std::optional<std::string> local_minute_text(std::int64_t unix_seconds) {
    const std::optional<std::tm> tm = platform::local_time(unix_seconds);
    if (!tm) return std::nullopt;
    return minute_text({tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min});
}

// ---------------------------------------------------------------- scrubbing

// A string of the report as it may be shown. Only strings hide: counts and flags stay readable.
std::string shown_string(const std::string& text, bool under_secret_name) {
    // An empty string stays empty, which shows that nothing is set; any other text under a secret
    // name is replaced whole, whatever it looks like.
    if (under_secret_name) return text.empty() ? text : "***";
    return scrub_secrets(text);
}

// ---------------------------------------------------------------- generic reports

struct CompiledField {
    std::string_view label;
    std::vector<std::regex> patterns;
};

const std::vector<CompiledField>& compiled_fields() {
    static const std::vector<CompiledField> fields = [] {
        std::vector<CompiledField> out;
        for (const auto& field : USAGE_FIELDS) {
            CompiledField c{field.label, {}};
            for (std::string_view p : field.patterns)
                c.patterns.emplace_back(p.begin(), p.end(), std::regex::ECMAScript | std::regex::icase);
            out.push_back(std::move(c));
        }
        return out;
    }();
    return fields;
}

// Member names in other scripts are made of letters too, and a word boundary must not fall inside them;
// the regular expressions see only ASCII, so every other byte stands in as a digit (a word character
// that no pattern names).
std::string match_text(std::string_view path) {
    std::string out(path);
    // Example: "用count" becomes "000count", since the character takes three bytes in UTF-8. The
    // word boundary before "count" is gone and `\bcount$` no longer matches.
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '0';
    return out;
}

bool search(const std::string& text, const std::regex& pattern) {
    // regex_search may throw when a text costs it too much stack or too many steps. Such a path
    // counts as no match, and the rest of the report is still shown.
    try {
        return std::regex_search(text, pattern);
    } catch (const std::exception&) {
        return false;
    }
}

UsageRendering render_generic(const ordered_json& report) {
    UsageRendering out;
    std::vector<FlatLeaf> leaves = flatten_json(report);
    // A path holds the names of all members above its leaf, and no secret word can span the dots.
    std::vector<bool> hidden(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        auto& [path, value] = leaves[i];
        if (!value.is_string()) continue;
        // Only strings reach this line. A number under a name such as `total_tokens` is never
        // hidden, whatever secret_member_name says of the word, and stays open to the fields.
        hidden[i] = secret_member_name(path);
        value = shown_string(value.get_ref<const std::string&>(), hidden[i]);
    }
    std::vector<std::string> texts;
    texts.reserve(leaves.size());
    for (const auto& leaf : leaves) texts.push_back(match_text(leaf.first));

    std::vector<std::string> used_paths;
    auto is_used = [&](const std::string& path) {
        return std::find(used_paths.begin(), used_paths.end(), path) != used_paths.end();
    };

    for (const auto& field : compiled_fields()) {
        std::optional<std::size_t> hit;
        // Patterns outside, leaves inside: with {"cost_total":5,"spent":3} the first pattern of 已花
        // misses cost_total but hits spent, so 3 is shown although `\bcost` would fit the earlier
        // member. cost_total then turns up among the extra rows.
        for (const auto& pattern : field.patterns) {
            for (std::size_t i = 0; i < leaves.size() && !hit; ++i) {
                if (hidden[i] || leaves[i].second.is_null() || is_used(leaves[i].first)) continue;
                if (search(texts[i], pattern)) hit = i;
            }
            if (hit) break;
        }
        if (!hit) continue;
        const auto& [path, value] = leaves[*hit];
        used_paths.push_back(path);
        std::string text;
        const std::string_view label = field.label;
        if (label == "已花") {
            text = fmt_money(value);
        } else if (label == "額度") {
            text = fmt_money(value);
            if (auto n = usage_number(value)) out.quota = n;
        } else if (label == "剩餘") {
            text = fmt_money(value);
            if (auto n = usage_number(value)) out.remaining = n;
        } else if (label == "已用 Tokens") {
            text = fmt_int(value) + " Tokens";
        } else if (label == "OpenAI 請求") {
            text = arg(tv_tr("net", "%1 次"), {fmt_int(value)});
        } else {
            text = value_text(value);
        }
        out.rows.emplace_back(tv_tr("net", label), std::move(text));
    }

    // What no field claimed follows under its raw path, in report order. Nulls and claimed leaves
    // are passed over without using up the limit, and hidden strings appear in their masked form.
    std::size_t extra = 0;
    for (const auto& [path, value] : leaves) {
        if (extra == GENERIC_EXTRA_ROWS) break;
        if (value.is_null() || is_used(path)) continue;
        out.rows.emplace_back(path, value_text(value));
        ++extra;
    }
    return out;
}

std::optional<double> clamp_percent(double remaining, double total) {
    // 30 of 120 gives 25; an overdrawn -5 of 100 gives 0, and 150 of 100 gives 100. Callers rule
    // out a zero or negative total first. NaN needs its own test because std::clamp would hand it
    // back unchanged.
    const double p = remaining / total * 100;
    if (std::isnan(p)) return std::nullopt;
    return std::clamp(p, 0.0, 100.0);
}

}  // namespace

// ---------------------------------------------------------------- public helpers

bool usage_given(const ordered_json& object, std::string_view name) {
    const ordered_json* m = json_member(object, name);
    return m && given(*m);
}

bool usage_set(const ordered_json& object, std::string_view name) {
    const ordered_json* m = json_member(object, name);
    return m && json_truthy(*m);
}

std::string value_text(const ordered_json& value) {
    // Strings come back as they are: masking is the work of render_generic or scrub_report, before
    // the value gets here.
    switch (value.type()) {
        case ordered_json::value_t::string:
            return value.get_ref<const std::string&>();
        case ordered_json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case ordered_json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case ordered_json::value_t::number_float:
            return real_text(value.get<double>());
        case ordered_json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case ordered_json::value_t::array:
        case ordered_json::value_t::object:
            return structured_text(value);
        default:
            return "null";
    }
}

std::optional<double> usage_number(const ordered_json& value) {
    switch (value.type()) {
        case ordered_json::value_t::boolean:
            // Flags count as 1 and 0, and strings are read as decimals after trimming, so a report
            // that quotes its numbers still yields a quota.
            return value.get<bool>() ? 1.0 : 0.0;
        case ordered_json::value_t::number_integer:
            return static_cast<double>(value.get<std::int64_t>());
        case ordered_json::value_t::number_unsigned:
            return static_cast<double>(value.get<std::uint64_t>());
        case ordered_json::value_t::number_float: {
            const double d = value.get<double>();
            // Non-finite values count as no number, which keeps them out of the percentages and
            // makes fmt_int and fmt_money fall back to the plain text.
            if (!std::isfinite(d)) return std::nullopt;
            return d;
        }
        case ordered_json::value_t::string:
            return parse_decimal(trim(value.get_ref<const std::string&>()));
        default:
            return std::nullopt;
    }
}

std::string fmt_int(const ordered_json& value) {
    // Whole numbers are written exactly; going through a double would change the digits above 2^53.
    if (value.is_number_integer()) {
        // is_number_integer is true for unsigned values as well, so they are picked out first:
        // above the int64 range, get<std::int64_t> would give a wrong value.
        if (value.is_number_unsigned()) return group_digits(std::to_string(value.get<std::uint64_t>()), false);
        const std::int64_t v = value.get<std::int64_t>();
        std::string digits = std::to_string(v);
        // The sign is cut from the text and passed separately: -1234567 becomes "1234567" and
        // true. Negating the number itself would overflow for the smallest int64.
        if (v < 0) digits.erase(0, 1);
        return group_digits(digits, v < 0);
    }
    const std::optional<double> n = usage_number(value);
    if (!n) return value_text(value);
    return int_text(*n);
}

std::string fmt_money(const ordered_json& value) {
    const std::optional<double> n = usage_number(value);
    if (!n) return value_text(value);
    return money_text(*n);
}

std::string fmt_time(std::string_view text) {
    std::string t = trim(text);
    // A plain count of seconds is tried before ISO text. Whatever cannot be read or converted
    // comes back trimmed but otherwise unchanged, so the user still sees what the report said.
    if (const auto seconds = unix_seconds_of(t)) {
        if (auto shown = local_minute_text(*seconds)) return *shown;
        return t;
    }
    const std::optional<IsoTime> iso = parse_iso(t);
    if (!iso) return t;
    // Without an offset the time zone is unknown, so the time is shown as written: 10:00 stays
    // 10:00. With an offset it is converted to the computer's local time.
    if (!iso->offset_minutes) {
        if (auto shown = minute_text(iso->local)) return *shown;
        return t;
    }
    if (auto shown = local_minute_text(iso_unix_seconds(*iso))) return *shown;
    return t;
}

QuotaLevel quota_level(double percent) {
    // The bounds belong to the lower level: exactly 40 is low and exactly 15 is critical. NaN
    // compares false twice and would be critical as well.
    if (percent > 40) return QuotaLevel::ample;
    if (percent > 15) return QuotaLevel::low;
    return QuotaLevel::critical;
}

std::vector<FlatLeaf> flatten_json(const ordered_json& value, const std::string& prefix) {
    std::vector<FlatLeaf> out;
    if (!value.is_structured()) {
        out.emplace_back(prefix, value);
        return out;
    }
    struct Frame {
        const ordered_json* node;
        std::size_t next;
        std::size_t path_length;
    };
    // One path buffer, cut back to the parent's length for each child: holding a full path per level
    // would cost the square of the depth.
    std::string path = prefix;
    std::size_t path_bytes = 0;
    std::vector<Frame> stack{{&value, 0, path.size()}};
    while (!stack.empty()) {
        // A reference into the stack: the push_back below may move the frames, so `frame` must not
        // be touched after it. `node` refers to the report itself and stays valid.
        Frame& frame = stack.back();
        const ordered_json& node = *frame.node;
        if (frame.next >= node.size()) {
            stack.pop_back();
            continue;
        }
        const std::size_t index = frame.next++;
        // For {"a":{"b":[1,2]}} the buffer grows to "a.b[0]", is cut back to the three bytes of
        // "a.b" and then becomes "a.b[1]".
        path.resize(frame.path_length);
        const ordered_json* child;
        if (node.is_object()) {
            const auto& entry =
                *(node.get_ref<const ordered_json::object_t&>().begin() + static_cast<std::ptrdiff_t>(index));
            if (!path.empty()) path += '.';
            path += entry.first;
            child = &entry.second;
        } else {
            child = &node.get_ref<const ordered_json::array_t&>()[index];
            path += '[';
            path += std::to_string(index);
            path += ']';
        }
        if (child->is_structured()) {
            // Empty containers leave no leaf, and one nested beyond the limit is passed over while
            // its siblings are still visited.
            if (!child->empty() && stack.size() < FLATTEN_MAX_DEPTH) stack.push_back({child, 0, path.size()});
            continue;
        }
        // The leaf limit ends the whole walk, whereas an oversized path costs just its own leaf,
        // as a shorter one may still fit the budget.
        if (out.size() == FLATTEN_MAX_LEAVES) break;
        // Written as a subtraction, which cannot wrap because path_bytes never exceeds the limit.
        if (path.size() > FLATTEN_MAX_PATH_BYTES - path_bytes) continue;
        path_bytes += path.size();
        out.emplace_back(path, *child);
    }
    return out;
}

ordered_json scrub_report(const ordered_json& report) {
    ordered_json out = report;
    // Explicit stack: a report may nest 512 levels.
    std::vector<std::pair<ordered_json*, bool>> todo{{&out, false}};
    while (!todo.empty()) {
        const auto [node, under_secret] = todo.back();
        todo.pop_back();
        if (node->is_string()) {
            std::string& text = node->get_ref<std::string&>();
            text = shown_string(text, under_secret);
        } else if (node->is_object()) {
            // Secrecy is inherited: every string at any depth below a secret name is masked, also
            // under harmless names and inside arrays.
            for (auto& [name, child] : node->get_ref<ordered_json::object_t&>())
                todo.emplace_back(&child, under_secret || secret_member_name(name));
        } else if (node->is_array()) {
            for (auto& child : node->get_ref<ordered_json::array_t&>()) todo.emplace_back(&child, under_secret);
        }
    }
    return out;
}

UsageRendering render_usage_known(const ordered_json& report) {
    UsageRendering out;
    const ordered_json* user = group(report, "user");
    const ordered_json* openai = group(report, "openai");
    const ordered_json* local = group(report, "local");
    const ordered_json* limits = group(report, "limits");
    auto row = [&](std::string_view label, std::string value) { out.rows.emplace_back(label, std::move(value)); };

    {
        const std::string name = json_truthy(at(user, "name")) ? value_text(at(user, "name")) : "";
        std::vector<std::string> parts;
        for (std::string_view key : {"account", "role"})
            if (json_truthy(at(user, key))) parts.push_back(value_text(at(user, key)));
        if (!parts.empty())
            row(tv_tr("net", "帳號"), arg(tv_tr("net", "%1（%2）"), {name, join(parts, " · ")}));
        else
            row(tv_tr("net", "帳號"), name.empty() ? tv_tr("net", "（未提供）") : name);
    }
    if (given(at(openai, "requests")))
        row(tv_tr("net", "OpenAI 請求"), arg(tv_tr("net", "%1 次"), {fmt_int(at(openai, "requests"))}));
    if (given(at(openai, "total_tokens"))) {
        std::string text = fmt_int(at(openai, "total_tokens")) + " Tokens";
        if (given(at(openai, "prompt_tokens")) && given(at(openai, "completion_tokens")))
            text += arg(tv_tr("net", "（輸入 %1、輸出 %2）"),
                        {fmt_int(at(openai, "prompt_tokens")), fmt_int(at(openai, "completion_tokens"))});
        row(tv_tr("net", "已用"), text);
    }
    if (given(at(openai, "cost_usd"))) row(tv_tr("net", "已花"), fmt_money(at(openai, "cost_usd")));
    // The quota has to be truthy, the remaining amount below only non-null: nothing left is worth
    // a row, a quota of nothing is not.
    if (json_truthy(at(openai, "quota_usd"))) {
        row(tv_tr("net", "額度"), fmt_money(at(openai, "quota_usd")));
        out.quota = usage_number(at(openai, "quota_usd"));
    }
    if (given(at(openai, "remaining_usd"))) {
        row(tv_tr("net", "剩餘"), fmt_money(at(openai, "remaining_usd")));
        out.remaining = usage_number(at(openai, "remaining_usd"));
    }
    if (given(at(limits, "max_concurrent_requests"))) {
        std::string text = value_text(at(limits, "max_concurrent_requests"));
        if (json_truthy(at(limits, "max_rpm")))
            text += arg(tv_tr("net", "（每分鐘上限 %1 次）"), {fmt_int(at(limits, "max_rpm"))});
        row(tv_tr("net", "同時請求上限"), text);
    }
    const ordered_json& local_quota = at(local, "quota_tokens");
    const ordered_json& local_left = at(local, "remaining_tokens");
    if (json_truthy(local_quota)) {
        if (given(local_left))
            row(tv_tr("net", "閘道 Token 額度"),
                arg(tv_tr("net", "剩餘 %1 / %2 Tokens"), {fmt_int(local_left), fmt_int(local_quota)}));
        else
            row(tv_tr("net", "閘道 Token 額度"), fmt_int(local_quota) + " Tokens");
    }
    if (json_truthy(at(openai, "last_active")))
        row(tv_tr("net", "最後使用"), fmt_time(value_text(at(openai, "last_active"))));

    // The gateway's own token allowance fills the bar only when the upstream group names no quota.
    if (!out.quota && json_truthy(local_quota) && given(local_left)) {
        // Both are replaced together. A dollar amount that remaining_usd put into out.remaining
        // must not be paired with a quota counted in tokens, or the ratio would be meaningless.
        const auto q = usage_number(local_quota);
        const auto r = usage_number(local_left);
        if (q && r) {
            out.quota = q;
            out.remaining = r;
        }
    }
    return out;
}

UsageRendering render_usage_brisolt(const ordered_json& report) {
    UsageRendering out;
    const ordered_json* user = group(report, "user");
    const ordered_json* quota = group(report, "quota");
    const ordered_json* today = group(report, "today");
    const ordered_json* limits = group(report, "limits");
    auto row = [&](std::string_view label, std::string value) { out.rows.emplace_back(label, std::move(value)); };

    const std::optional<double> usd = usage_number(at(quota, "usd"));
    const std::optional<double> used = usage_number(at(quota, "used"));
    const std::optional<double> rem = usage_number(at(quota, "remaining"));
    // A missing, unreadable or zero `usd` means no limit. The period's use is then shown alone,
    // and quota and remaining stay unset.
    const bool limited = usd && *usd != 0;

    {
        const bool has_name = json_truthy(at(user, "name"));
        const bool has_account = json_truthy(at(user, "account"));
        std::string name = has_name ? value_text(at(user, "name")) : has_account ? value_text(at(user, "account")) : "";
        if (has_name && has_account)
            row(tv_tr("net", "帳號"), arg(tv_tr("net", "%1（帳號 %2）"), {name, value_text(at(user, "account"))}));
        else
            row(tv_tr("net", "帳號"), name.empty() ? tv_tr("net", "（未提供）") : name);
    }
    row(tv_tr("net", "本期額度"), limited ? money_text(*usd) : tv_tr("net", "不限額度"));
    std::optional<double> left;
    if (limited) {
        if (used) row(tv_tr("net", "已用"), money_text(*used));
        // The report's own figure wins over the subtraction, and neither may go below zero. With
        // usd 20, used 23.5 and no `remaining`, the difference of -3.5 becomes 0; with no `used`
        // either, the full quota is left.
        left = std::max(0.0, rem ? *rem : *usd - used.value_or(0.0));
        row(tv_tr("net", "剩餘"), money_text(*left));
    } else if (used) {
        row(tv_tr("net", "本期已用"), money_text(*used));
    }
    if (json_truthy(at(quota, "period_end")))
        row(tv_tr("net", "額度重置"), fmt_time(value_text(at(quota, "period_end"))));

    const ordered_json& requests = at(today, "requests");
    const ordered_json& cost = at(today, "cost_usd");
    if (given(requests) || given(cost)) {
        std::vector<std::string> parts;
        if (given(requests)) parts.push_back(arg(tv_tr("net", "%1 次請求"), {fmt_int(requests)}));
        if (given(cost)) parts.push_back(arg(tv_tr("net", "花費 %1"), {fmt_money(cost)}));
        row(tv_tr("net", "今天"), join(parts, tv_tr("net", "、")));
    }
    const ordered_json& rpm = at(limits, "rpm");
    const ordered_json& concurrency = at(limits, "max_concurrency");
    if (json_truthy(rpm) || json_truthy(concurrency)) {
        std::vector<std::string> parts;
        if (json_truthy(rpm)) parts.push_back(arg(tv_tr("net", "每分鐘 %1 次"), {fmt_int(rpm)}));
        if (json_truthy(concurrency)) parts.push_back(arg(tv_tr("net", "同時 %1 個"), {fmt_int(concurrency)}));
        row(tv_tr("net", "請求上限"), join(parts, tv_tr("net", "、")));
    }
    const ordered_json& models = at(limits, "allowed_models");
    if (models.is_array() && !models.empty()) {
        const auto& list = models.get_ref<const ordered_json::array_t&>();
        std::vector<std::string> names;
        // Eight names at most; a ninth entry adds the ellipsis, and a list of exactly eight gets
        // none.
        for (std::size_t i = 0; i < list.size() && i < BRISOLT_MODELS_SHOWN; ++i) names.push_back(value_text(list[i]));
        row(tv_tr("net", "可用模型"),
            join(names, tv_tr("net", "、")) + (list.size() > BRISOLT_MODELS_SHOWN ? "…" : ""));
    } else {
        row(tv_tr("net", "可用模型"), tv_tr("net", "全部模型"));
    }
    if (json_truthy(at(user, "expires_at")))
        row(tv_tr("net", "金鑰到期"), fmt_time(value_text(at(user, "expires_at"))));

    if (limited) {
        out.quota = usd;
        out.remaining = left;
    }
    return out;
}

namespace {

bool brisolt_shape(const ordered_json& report) {
    const ordered_json* quota = group(report, "quota");
    // The member's presence decides, not its value: a `usd` of null still selects this layout,
    // which then shows no limit.
    return quota && (json_member(*quota, "usd") || json_member(*quota, "used"));
}

}  // namespace

UsageRendering render_usage(const ordered_json& report) {
    // `openai` is asked first, so a report with both groups is rendered by render_usage_known. An
    // empty object is enough; a value of another kind is not.
    if (group(report, "openai")) return render_usage_known(report);
    if (brisolt_shape(report)) return render_usage_brisolt(report);
    return render_generic(report);
}

std::optional<double> quota_percent(const ordered_json& report) {
    if (!report.is_object()) return std::nullopt;

    if (brisolt_shape(report)) {
        const ordered_json* quota = group(report, "quota");
        const double usd = json_truthy(at(quota, "usd")) ? usage_number(at(quota, "usd")).value_or(0.0) : 0.0;
        if (usd <= 0) return std::nullopt;  // no spending limit
        std::optional<double> remaining;
        // A `remaining` that is there but unreadable ends without a percentage and does not fall
        // back to the subtraction. That is for a missing one: usd 50 and used 20 leave 30, hence
        // 60.
        if (given(at(quota, "remaining"))) {
            remaining = usage_number(at(quota, "remaining"));
        } else {
            const std::optional<double> used =
                json_truthy(at(quota, "used")) ? usage_number(at(quota, "used")) : std::optional<double>(0.0);
            if (used) remaining = usd - *used;
        }
        if (!remaining) return std::nullopt;
        return clamp_percent(*remaining, usd);
    }

    const ordered_json* openai = group(report, "openai");
    const ordered_json* local = group(report, "local");
    const std::pair<const ordered_json*, std::pair<std::string_view, std::string_view>> sources[] = {
        {openai, {"remaining_usd", "quota_usd"}},
        {openai, {"remaining_tokens", "quota_tokens"}},
        {local, {"remaining_tokens", "quota_tokens"}},
    };
    // The first usable pair wins, dollars before tokens and the upstream before the gateway's own
    // allowance. With quota_usd 0, no token members in `openai` and 300 of 1200 tokens in `local`,
    // the first two are skipped and the result is 25.
    for (const auto& [object, names] : sources) {
        const ordered_json& remaining = at(object, names.first);
        const ordered_json& total = at(object, names.second);
        if (!given(remaining) || !json_truthy(total)) continue;
        const auto r = usage_number(remaining);
        const auto t = usage_number(total);
        if (!r || !t || *t <= 0) continue;
        return clamp_percent(*r, *t);
    }

    // Last resort, above all for reports that only the name search understands. A quota of 0 or
    // below gives no percentage, since there is nothing to divide by or the ratio would turn its
    // sign.
    const UsageRendering rendered = render_usage(report);
    if (rendered.quota && *rendered.quota != 0 && rendered.remaining) {
        if (*rendered.quota < 0) return std::nullopt;
        return clamp_percent(*rendered.remaining, *rendered.quota);
    }
    return std::nullopt;
}

}  // namespace tollvane
