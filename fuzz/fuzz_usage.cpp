// Usage reports come from any relay: no JSON value may crash the interpretation or throw out of it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/usage.h"

namespace {

void exercise(const tollvane::ordered_json& report) {
    const tollvane::UsageRendering r = tollvane::render_usage(report);
    if (r.quota && r.remaining) (void)tollvane::quota_level(*r.remaining / *r.quota * 100);
    if (const auto p = tollvane::quota_percent(report)) {
        if (*p < 0 || *p > 100) __builtin_trap();
        (void)tollvane::quota_level(*p);
    }
    (void)tollvane::render_usage_known(report);
    (void)tollvane::render_usage_brisolt(report);
    for (const auto& [path, value] : tollvane::flatten_json(report, "p")) {
        (void)tollvane::fmt_int(value);
        (void)tollvane::fmt_money(value);
        (void)tollvane::fmt_time(tollvane::value_text(value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)tollvane::fmt_time(text);
    tollvane::ordered_json report = tollvane::ordered_json::parse(text, nullptr, false);
    if (report.is_discarded()) return 0;
    exercise(report);
    if (!report.is_object()) {
        // The usage page wraps other replies this way; moved, since copying recurses.
        tollvane::ordered_json wrapped = tollvane::ordered_json::object();
        wrapped["result"] = std::move(report);
        exercise(wrapped);
    }
    return 0;
}
