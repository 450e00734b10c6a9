#include "util/command_line.h"

#include <gtest/gtest.h>

namespace tollvane {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhereTheRuntimeParserNeedsIt) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"explorer", "/select,", "C:\\Users\\me\\profiles.json"}, "explorer /select, C:\\Users\\me\\profiles.json"},
        {{"explorer", "/select,", "C:\\Users\\王小明\\工具 資料夾\\profiles.json"},
         "explorer /select, \"C:\\Users\\王小明\\工具 資料夾\\profiles.json\""},
        {{"cmd", ""}, "cmd \"\""},
        {{"a\"b"}, "a\\\"b"},
        {{"a\\\\\"b"}, "a\\\\\\\\\\\"b"},
        {{"C:\\a b\\"}, "\"C:\\a b\\\\\""},  // a trailing backslash must not escape the closing quote
        {{"C:\\ab\\"}, "C:\\ab\\"},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const Case& c : cases) EXPECT_EQ(windows_command_line(c.args), c.expected);
}

}  // namespace
}  // namespace tollvane
