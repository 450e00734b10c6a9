#include "ui/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "net/usage.h"
#include "util/tone.h"

namespace tollvane {
namespace {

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
