/*
 * Compares the root keys of a parsed config with SAVER_SETTINGS, edits them in a TomlDoc, and
 * builds the translated texts about the outcome. saver_state and apply_saver use the same test for
 * a saver value, a number equal to the setting, so what counts as "on" is also what switching off
 * removes.
 */
#include "policies/saver.h"

#include <vector>

#include "util/i18n.h"
#include "util/strings.h"

namespace tollvane {

namespace {

const ordered_json* root_member(const ordered_json& config, std::string_view key) {
    if (!config.is_object()) return nullptr;
    const auto it = config.find(std::string(key));
    return it == config.end() ? nullptr : &*it;
}

}  // namespace

std::string_view saver_state(const ordered_json& config) {
    size_t present = 0;
    size_t equal = 0;
    // One key alone is "custom" even with the saver value: only model_context_window = 272000
    // gives present 1 and equal 1, which is neither 2 nor 0.
    for (const auto& [key, value] : SAVER_SETTINGS) {
        if (const ordered_json* v = root_member(config, key)) {
            ++present;
            // A float such as 272000.0 compares equal to the integer, as TOML readers compare numbers.
            if (v->is_number() && *v == value) ++equal;
        }
    }
    if (equal == SAVER_SETTINGS.size()) return SAVER_ON;
    if (present == 0) return SAVER_OFF;
    return SAVER_CUSTOM;
}

void apply_saver(TomlDoc& doc, bool enabled, bool force) {
    // The parsed values are held in a local object, so the pointers from root_member don't depend
    // on the edits made to `doc` in the loop.
    const ordered_json values = doc.values();
    for (const auto& [key, value] : SAVER_SETTINGS) {
        const ordered_json* present = root_member(values, key);
        if (enabled) {
            // Without `force`, a hand-set window of 100000 stays and only the missing limit is
            // added, so saver_state then says "custom".
            if (!present || force) doc.set_root_key(std::string(key), value);
        } else if (present && present->is_number() && *present == value) {
            doc.remove_root_key(std::string(key));
        }
    }
}

SaverStatus saver_status(std::string_view state) {
    if (state == SAVER_ON) return {tv_tr("policies", "✓ 已啟用"), Tone::ok};
    if (state == SAVER_OFF) return {tv_tr("policies", "○ 未啟用"), Tone::muted};
    return {tv_tr("policies", "● 你自訂的上下文設定（工具不會動它）"), Tone::muted};
}

std::string saver_auto_failed_log(std::string_view error_text) {
    return arg(tv_tr("policies", "自動啟用省額度失敗：%1"), {error_text});
}

std::string saver_toggled_log(bool enabled) {
    if (!enabled) return tv_tr("policies", "省額度設定已關閉");
    std::vector<std::string> items;
    for (const auto& [key, value] : SAVER_SETTINGS) items.push_back(std::string(key) + "=" + std::to_string(value));
    return arg(tv_tr("policies", "省額度設定已啟用（%1）"), {join(items, tv_tr("policies", "、"))});
}

std::string saver_toggled_box(bool enabled) {
    return enabled ? tv_tr("policies", "省額度設定已啟用。\n\n請重新啟動 Codex App 讓設定生效。")
                   : tv_tr("policies", "省額度設定已關閉。\n\n請重新啟動 Codex App 讓設定生效。");
}

std::string saver_write_failed_log(std::string_view error_text) {
    return arg(tv_tr("policies", "寫入失敗：%1"), {error_text});
}

std::string saver_write_failed_box(std::string_view error_text) {
    return arg(tv_tr("policies", "寫入失敗：\n%1"), {error_text});
}

}  // namespace tollvane
