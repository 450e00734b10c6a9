/*
 * Pins the exact hex strings the theme returns for modes, tones and quota levels. Every test walks
 * a table and compares as text, so even a change of letter case in the palette fails here.
 */
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "codex/mode.h"
#include "net/usage.h"
#include "util/tone.h"

namespace tollvane {
namespace {

// logged_out and other_api share one text and tint pair, so colour alone does not tell those two
// modes apart.
TEST(Theme, ModeColours) {
    const struct {
        Mode mode;
        std::string text, tint;
    } cases[] = {
        {Mode::unknown, "#4b5563", "#e9ecf1"},  {Mode::logged_out, "#9a5b06", "#fdf0dc"},
        {Mode::chatgpt, "#046c4e", "#e2f5ee"},  {Mode::openai_api, "#1b4fd8", "#e7edfd"},
        {Mode::endpoint, "#6521cc", "#f0e7fe"}, {Mode::other_api, "#9a5b06", "#fdf0dc"},
    };
    for (const auto& c : cases) {
        // Names the mode in a failure, which the two comparisons below would not do by themselves.
        SCOPED_TRACE(mode_name(c.mode));
        EXPECT_EQ(mode_color(c.mode).text, c.text);
        EXPECT_EQ(mode_color(c.mode).tint, c.tint);
    }
}

TEST(Theme, ToneColours) {
    const struct {
        Tone tone;
        std::string color;
    } cases[] = {
        {Tone::ok, "#046c4e"},
        {Tone::warn, "#9a5b06"},
        {Tone::notice, "#1b4fd8"},
        {Tone::muted, "#98a0ad"},  // the palette's MUTED
    };
    for (const auto& c : cases) EXPECT_EQ(tone_color(c.tone), c.color);
}

// These are separate from the tone colours: ample is #059669, while Tone::ok is #046c4e.
TEST(Theme, QuotaLevelColours) {
    const struct {
        QuotaLevel level;
        std::string color;
    } cases[] = {
        {QuotaLevel::ample, "#059669"},
        {QuotaLevel::low, "#d97706"},
        {QuotaLevel::critical, "#dc2626"},
    };
    for (const auto& c : cases) EXPECT_EQ(quota_color(c.level), c.color);
}

}  // namespace
}  // namespace tollvane
