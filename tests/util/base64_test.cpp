/*
 * Checks Base64 in both alphabets against fixed vectors, each encoded and decoded again. The
 * strict decoder must refuse malformed text, while the lenient URL-safe one skips foreign
 * characters but still insists on complete groups.
 */
#include <gtest/gtest.h>

#include "util/base64.h"

namespace tollvane {
namespace {

TEST(Base64, EncodesBothAlphabets) {
    struct Case {
        std::string bytes, standard, url_safe;
    };
    // The bytes fb ff give both characters on which the alphabets differ. The last row passes its
    // length because a plain literal would end at the leading zero byte.
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg=="},
        {"fo", "Zm8=", "Zm8="},
        {"foo", "Zm9v", "Zm9v"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xfb\xff", "+/8=", "-_8="},
        {std::string("\0\xff\x10", 3), "AP8Q", "AP8Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard);
        EXPECT_EQ(base64_encode(c.bytes), c.standard);
        EXPECT_EQ(base64url_encode(c.bytes), c.url_safe);
        EXPECT_EQ(base64_decode(c.standard), c.bytes);
        EXPECT_EQ(base64url_decode_lenient(c.url_safe), c.bytes);
    }
}

// Covers missing, excess or misplaced padding, foreign characters, blanks, line breaks and the
// URL-safe alphabet.
TEST(Base64, StrictDecodingRejectsAnythingElse) {
    for (const char* bad : {"Zg", "Zg=", "Z===", "====", "Zg==Zg==", "Zm9v!A==", "Zm 9v", "-_8=", "Zm9vYmFy\n",
                            "Zg=a"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(base64_decode(bad), std::nullopt);
    }
}

TEST(Base64, LenientUrlSafeDecodingSkipsStrangersAndStopsAtPadding) {
    EXPECT_EQ(base64url_decode_lenient("Zm9v\nYm+F/y"), "foobar");  // "+", "/" and the line break skipped
    EXPECT_EQ(base64url_decode_lenient("Zg==IGNORED"), "f");
    EXPECT_EQ(base64url_decode_lenient("Zm8=Zg=="), "fo");
    // Lenient does not mean padding is optional: three characters without their "=" are refused.
    EXPECT_EQ(base64url_decode_lenient("Zm9"), std::nullopt);   // incomplete group
    EXPECT_EQ(base64url_decode_lenient("Zm9vY"), std::nullopt);  // one character too many
}

}  // namespace
}  // namespace tollvane
