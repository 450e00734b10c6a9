#pragma once

// The context saver: two root keys of config.toml that make Codex compact a conversation earlier, so
// that the same relay quota lasts longer. The tool adds them while the user wants them and never
// overwrites or deletes values the user chose by hand.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "codex/toml_doc.h"
#include "util/i18n.h"
#include "util/json_util.h"
#include "util/tone.h"

namespace tollvane {

// Root key and value, in the order they are written and listed.
inline constexpr std::array<std::pair<std::string_view, std::int64_t>, 2> SAVER_SETTINGS = {{
    {"model_context_window", 272000},
    {"model_auto_compact_token_limit", 240000},
}};

inline constexpr std::string_view SAVER_ON = "on";
inline constexpr std::string_view SAVER_OFF = "off";
inline constexpr std::string_view SAVER_CUSTOM = "custom";

// "on" when both keys hold the saver values, "off" when both are absent, else "custom". A parsed
// config.toml that is not an object counts as empty.
std::string_view saver_state(const ordered_json& config);

// Changes the document in memory only. Enabled: writes each key that is absent (or every key with
// `force`). Disabled: removes a key only while it still holds the saver value.
void apply_saver(TomlDoc& doc, bool enabled, bool force = false);

// What the Settings page shows for a saver state.
struct SaverStatus {
    std::string text;
    Tone tone;
};
SaverStatus saver_status(std::string_view state);

// Log lines, translated where they are logged: tv_tr("policies", SAVER_POSTPONED_LOG).
inline constexpr std::string_view SAVER_POSTPONED_LOG =
    TV_NOOP("policies", "省額度設定尚未啟用，但 Codex 正在執行中，暫不寫入。");
inline constexpr std::string_view SAVER_AUTO_ENABLED_LOG =
    TV_NOOP("policies", "已自動啟用省額度設定（預設開啟，可在「設定」分頁取消）");

// "自動啟用省額度失敗：{kind}: {message}" from the error's "{kind}: {message}" text.
std::string saver_auto_failed_log(std::string_view error_text);

// The log line after the user ticked or unticked the box; the ticked one lists every key=value.
std::string saver_toggled_log(bool enabled);
// The information box that follows it.
std::string saver_toggled_box(bool enabled);

// A failed write from the check box: the log line, and the error box text with its line break.
std::string saver_write_failed_log(std::string_view error_text);
std::string saver_write_failed_box(std::string_view error_text);

}  // namespace tollvane
