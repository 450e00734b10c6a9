/*
 * Checks UTF-8 validation, decoding and small string helpers. Invalid bytes can be located with
 * utf8_error_offset, rejected by decode_utf8_strict with an exception naming the position, or
 * replaced by decode_utf8_replace. Bytes are spelled as hex escapes, so the invalid sequences stay
 * exact.
 */
#include <gtest/gtest.h>

#include "util/errors.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace {

TEST(Utf8, FirstBadByteOffset) {
    struct Case {
        std::string bytes;
        std::optional<size_t> offset;
    };
    // The offset is where the faulty sequence starts, not the byte that reveals the fault: "ok"
    // followed by a cut-off character gives 2, and a lead byte with a bad continuation gives 0.
    const Case cases[] = {
        {"", std::nullopt},
        {"plain ascii", std::nullopt},
        {"\xe4\xb8\xad\xe6\x96\x87", std::nullopt},  // 中文
        {"\xf0\x9f\x98\x80", std::nullopt},          // outside the BMP
        {"ab\xff", 2},                               // never valid
        {"a\xc0\x80", 1},                            // overlong NUL
        {"\xed\xa0\x80", 0},                         // surrogate
        {"\xf4\x90\x80\x80", 0},                     // above U+10FFFF
        {"ok\xe4\xb8", 2},                           // cut short at the end
        {"\xe4\x41\x41", 0},                         // bad continuation
        {"x\xe4\xb8\xad\x80", 4},                    // stray continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utf8_error_offset(c.bytes), c.offset);
    }
}

TEST(Utf8, StrictDecodingNamesThePosition) {
    try {
        decode_utf8_strict("abc\xfe");
        FAIL() << "no error";
    } catch (const UnicodeDecodeError& e) {
        EXPECT_STREQ(e.kind(), "UnicodeDecodeError");
        EXPECT_NE(std::string(e.what()).find("position 3"), std::string::npos);
    }
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(decode_utf8_replace("a\xff"
                                  "b"),
              "a\xef\xbf\xbd"
              "b");
}

TEST(Utf8, CountsCharactersAndNormalisesLineEnds) {
    EXPECT_EQ(utf8_length("\xe4\xb8\xad"
                          "a\xf0\x9f\x98\x80"),
              3u);
    // A \r\n pair must become one line end, not two, while a lone \r counts too, even as the last
    // character.
    EXPECT_EQ(normalize_newlines("a\r\nb\rc\nd\r"), "a\nb\nc\nd\n");
    std::string bom = "\xef\xbb\xbfx";
    EXPECT_TRUE(strip_utf8_bom(bom));
    EXPECT_EQ(bom, "x");
    // The first call removed the mark in place, so a second finds none and returns false.
    EXPECT_FALSE(strip_utf8_bom(bom));
}

TEST(Strings, Helpers) {
    EXPECT_EQ(group_thousands(0), "0");
    EXPECT_EQ(group_thousands(999), "999");
    EXPECT_EQ(group_thousands(15353), "15,353");
    EXPECT_EQ(group_thousands(1234567), "1,234,567");
    EXPECT_EQ(group_thousands(-1234), "-1,234");
    EXPECT_EQ(trim("\xe3\x80\x80 key\t\n"), "key");  // ideographic space counts
    EXPECT_EQ(rstrip_slashes("https://x/v1//"), "https://x/v1");
    // Adjacent separators produce an empty field instead of being merged.
    EXPECT_EQ(split("a.b..c", '.'), (std::vector<std::string>{"a", "b", "", "c"}));
}

}  // namespace
}  // namespace tollvane
