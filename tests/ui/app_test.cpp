#include <gtest/gtest.h>

#include "ui/app.h"

namespace tollvane {
namespace {

TEST(AppWindow, TitleBeginsWithTheProgramName) {
    App window;
    EXPECT_EQ(window.windowTitle().toStdString(), "Tollvane v1.6.3");
    EXPECT_EQ(window.minimumSize(), QSize(820, 560));
}

}  // namespace
}  // namespace tollvane
