/*
 * Pins down two functions over a TOML config and the texts that report on them. saver_state reads
 * a parsed document and answers off, on or custom from two root keys, while apply_saver edits a
 * TomlDoc in place and leaves the rest of the text as it was. The table tests feed literal TOML in
 * and compare exact output, so spacing, comments and key position all count. The last test holds
 * the wording and tone shown for each state.
 */
#include "policies/saver.h"

#include <gtest/gtest.h>

#include "util/toml_read.h"

namespace tollvane {
namespace {

TEST(SaverState, ClassifiesBothKeys) {
    struct Case {
        const char* toml;
        std::string_view state;
    };
    // On needs both root keys with the saver's own numbers, in either order, and 272000.0 counts
    // as 272000. One key alone, another number, or the number written as a string gives custom.
    // With neither key at the root the answer is off.
    const Case cases[] = {
        {"", SAVER_OFF},
        {"model = \"m\"\n[model_providers.x]\nmodel_context_window = 272000\n", SAVER_OFF},  // not a root key
        {"model_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n", SAVER_ON},
        {"model_auto_compact_token_limit = 240000\nmodel_context_window = 272000.0\n", SAVER_ON},
        {"model_context_window = 128000\n", SAVER_CUSTOM},
        {"model_context_window = 272000\n", SAVER_CUSTOM},
        {"model_context_window = 272000\nmodel_auto_compact_token_limit = 100000\n", SAVER_CUSTOM},
        {"model_context_window = \"272000\"\nmodel_auto_compact_token_limit = 240000\n", SAVER_CUSTOM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toml);
        EXPECT_EQ(saver_state(parse_toml(c.toml)), c.state);
    }
    // A document that is not an object, here an array and then null, has no root keys and reads as
    // off instead of failing.
    EXPECT_EQ(saver_state(ordered_json::array()), SAVER_OFF);
    EXPECT_EQ(saver_state(ordered_json()), SAVER_OFF);
}

TEST(ApplySaver, SetsOnlyWhatIsMissingAndRemovesOnlyItsOwnValues) {
    struct Case {
        const char* name;
        std::string input;
        bool enabled;
        bool force;
        std::string output;
    };
    const std::string both = "model_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n";
    // Without force, enabling fills in just the missing key. With force it overwrites both.
    // Disabling compares each key by itself: from 272000 and 100000 it drops the first line and
    // keeps the second.
    const Case cases[] = {
        {"enable on empty file", "", true, false, both},
        {"enable keeps the user's window, adds the limit", "model_context_window = 128000\n", true, false,
         "model_context_window = 128000\nmodel_auto_compact_token_limit = 240000\n"},
        {"disable leaves the user's window", "model_context_window = 128000\n", false, false,
         "model_context_window = 128000\n"},
        {"disable removes only the saver value",
         "model_context_window = 272000\nmodel_auto_compact_token_limit = 100000\n", false, false,
         "model_auto_compact_token_limit = 100000\n"},
        {"ticking overwrites the user's values",
         "model_context_window = 128000\nmodel_auto_compact_token_limit = 100000\n", true, true, both},
        {"disable removes both", both, false, false, ""},
        {"enable when on changes nothing", both, true, false, both},
        {"root keys go before the first table", "# mine\nmodel = \"gpt\"\n\n[model_providers.x]\nname = \"x\"\n", true,
         false, "# mine\nmodel = \"gpt\"\n" + both + "\n[model_providers.x]\nname = \"x\"\n"},
        {"a table's key of that name is not the root key", "[profiles.a]\nmodel_context_window = 272000\n", false,
         false, "[profiles.a]\nmodel_context_window = 272000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TomlDoc doc(c.input);
        apply_saver(doc, c.enabled, c.force);
        EXPECT_EQ(doc.text(), c.output);
        // Exact text alone would not show that the edited result is still valid TOML, so it is
        // parsed again.
        EXPECT_TRUE(toml_parses(doc.text()));
    }
}

TEST(ApplySaver, KeepsCrLfAndMark) {
    // The first three bytes are the UTF-8 byte order mark. The last hex escape ends because m is
    // not a hex digit; a key starting with a to f would be swallowed by it.
    TomlDoc doc("\xEF\xBB\xBFmodel = \"m\"\r\n");
    apply_saver(doc, true);
    EXPECT_EQ(
        doc.text(),
        "\xEF\xBB\xBFmodel = \"m\"\r\nmodel_context_window = 272000\r\nmodel_auto_compact_token_limit = 240000\r\n");
}

TEST(SaverTexts, StatusAndMessages) {
    EXPECT_EQ(saver_status(SAVER_ON).text, "✓ 已啟用");
    EXPECT_EQ(saver_status(SAVER_ON).tone, Tone::ok);
    EXPECT_EQ(saver_status(SAVER_OFF).text, "○ 未啟用");
    EXPECT_EQ(saver_status(SAVER_OFF).tone, Tone::muted);
    EXPECT_EQ(saver_status(SAVER_CUSTOM).text, "● 你自訂的上下文設定（工具不會動它）");
    EXPECT_EQ(saver_status(SAVER_CUSTOM).tone, Tone::muted);

    EXPECT_EQ(saver_toggled_log(true),
              "省額度設定已啟用（model_context_window=272000、model_auto_compact_token_limit=240000）");
    EXPECT_EQ(saver_toggled_log(false), "省額度設定已關閉");
    EXPECT_EQ(saver_toggled_box(true), "省額度設定已啟用。\n\n請重新啟動 Codex App 讓設定生效。");
    EXPECT_EQ(saver_toggled_box(false), "省額度設定已關閉。\n\n請重新啟動 Codex App 讓設定生效。");
    EXPECT_EQ(saver_auto_failed_log("ConfigError: 壞了"), "自動啟用省額度失敗：ConfigError: 壞了");
    // The log form stays on one line, while the box form puts the error on a line of its own.
    EXPECT_EQ(saver_write_failed_log("OSError: x"), "寫入失敗：OSError: x");
    EXPECT_EQ(saver_write_failed_box("OSError: x"), "寫入失敗：\nOSError: x");
}

}  // namespace
}  // namespace tollvane
