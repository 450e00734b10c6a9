/*
 * Checks how errors are named and worded. The first test covers the program's own types and
 * standard library exceptions, which also map to a kind; the second goes from an errno value
 * through throw_errno to the caught exception.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "util/errors.h"

namespace tollvane {
namespace {

TEST(Errors, KindNamesAreStable) {
    EXPECT_EQ(error_text(ConfigError("壞了")), "ConfigError: 壞了");
    EXPECT_EQ(error_kind(PermissionError("x")), "PermissionError");
    EXPECT_EQ(error_kind(std::runtime_error("x")), "RuntimeError");
    const std::filesystem::filesystem_error fe("op", std::filesystem::path("a"),
                                               std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(error_kind(fe), "FileNotFoundError");
    EXPECT_NE(error_text(fe).find("'a'"), std::string::npos);
}

TEST(Errors, ErrnoMapsToKinds) {
    struct Case {
        int code;
        const char* kind;
    };
    // ENOSPC gets no special kind and reports plain "OSError", yet the handler below still finds
    // its number in code().
    for (auto c : {Case{ENOENT, "FileNotFoundError"}, Case{EACCES, "PermissionError"}, Case{EEXIST, "FileExistsError"},
                   Case{ENOSPC, "OSError"}}) {
        try {
            throw_errno(c.code, "f.txt");
        } catch (const OSError& e) {
            EXPECT_STREQ(e.kind(), c.kind);
            EXPECT_EQ(e.code(), c.code);
        }
    }
}

}  // namespace
}  // namespace tollvane
