/*
 * Checks the quoting of Windows command lines in two ways: against the exact expected text, and by
 * splitting the result again with an independent parser. The second check shows that a program
 * using the C runtime's rules gets its arguments back unchanged.
 */
#include "util/command_line.h"

#include <gtest/gtest.h>

namespace tollvane {
namespace {

// The C runtime's reading of the arguments after the program name (the rules CommandLineToArgvW
// documents), written from those rules rather than from the function under test.
std::vector<std::string> runtime_split(const std::string& line) {
    std::vector<std::string> args;
    std::string cur;
    bool in_arg = false, quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (in_arg) args.push_back(std::move(cur));
            // The string was just moved from, so its content is unspecified until it is cleared.
            cur.clear();
            in_arg = false;
            ++i;
            continue;
        }
        // Set for a quote as well, so a bare pair of quotes yields an empty argument instead of
        // nothing.
        in_arg = true;
        // Backslashes are special only in front of a quote. There each pair becomes one, and an
        // odd one left over makes the quote literal: five and a quote give two backslashes and a
        // quote. After an even number the quote is left for the next pass, which toggles quoting.
        if (c == '\\') {
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                cur.append(n / 2, '\\');
                if (n % 2) {
                    cur += '"';
                    ++i;
                }
            } else {
                cur.append(n, '\\');
            }
        } else if (c == '"') {
            // Quotes may open in the middle of an argument, which is why /select,"C:\a b" still
            // reads as one.
            quoted = !quoted;
            ++i;
        } else {
            cur += c;
            ++i;
        }
    }
    if (in_arg) args.push_back(std::move(cur));
    return args;
}

// For "/select," joined to a path, only the path is quoted, and a comma in it is reason enough, as
// is a blank.
TEST(WindowsCommandLine, QuotesWhatTheRuntimeOrTheExplorerWouldSplit) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // The explorer's "/select," switch with the file to select.
        {{"explorer", "/select,C:\\Users\\me\\profiles.json"}, "explorer /select,C:\\Users\\me\\profiles.json"},
        {{"explorer", "/select,C:\\Users\\me\\My Tools\\profiles.json"},
         "explorer /select,\"C:\\Users\\me\\My Tools\\profiles.json\""},
        {{"explorer", "/select,C:\\Users\\me\\a,b\\profiles.json"},
         "explorer /select,\"C:\\Users\\me\\a,b\\profiles.json\""},
        {{"explorer", "/select,C:\\Users\\me\\a, b\\profiles.json"},
         "explorer /select,\"C:\\Users\\me\\a, b\\profiles.json\""},
        {{"explorer", "/select,C:\\Users\\王小明\\工具\\profiles.json"},
         "explorer /select,C:\\Users\\王小明\\工具\\profiles.json"},
        {{"explorer", "/select,C:\\Users\\王小明\\工具 資料夾，備份\\profiles.json"},
         "explorer /select,\"C:\\Users\\王小明\\工具 資料夾，備份\\profiles.json\""},
        {{"explorer", "/select,\\\\server\\share, x\\"}, "explorer /select,\"\\\\server\\share, x\\\\\""},
        // Everything else.
        {{"explorer", "/select,", "C:\\a,b"}, "explorer /select, \"C:\\a,b\""},
        {{"cmd", "/c", "mkdir", "C:\\a,b"}, "cmd /c mkdir \"C:\\a,b\""},
        {{"cmd", ""}, "cmd \"\""},
        {{"a\"b"}, "a\\\"b"},
        {{"a\\\\\"b"}, "a\\\\\\\\\\\"b"},
        {{"C:\\a b\\"}, "\"C:\\a b\\\\\""},  // a trailing backslash must not escape the closing quote
        {{"C:\\ab\\"}, "C:\\ab\\"},
        {{"tab\there"}, "\"tab\there\""},
        {{"/a b,c"}, "\"/a b,c\""},  // not a switch: quoted whole
    };
    for (const Case& c : cases) {
        const std::string line = windows_command_line(c.args);
        EXPECT_EQ(line, c.expected);
        // The runtime does not split at commas, so this check would miss an unquoted one; the
        // exact comparison above covers it.
        EXPECT_EQ(runtime_split(line), c.args) << line;
    }
}

}  // namespace
}  // namespace tollvane
