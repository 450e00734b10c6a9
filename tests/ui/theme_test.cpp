#include "ui/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "net/usage.h"

namespace tollvane {
namespace {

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
