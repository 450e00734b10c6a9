#include <gtest/gtest.h>

#include "util/json_util.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {

TEST(TomlRead, ValuesBecomeJson) {
    const auto v = parse_toml(
        "model = \"gpt\"\nn = 272000\nf = 1.5\nb = true\nd = 1979-05-27\n"
        "[model_providers.custom]\nbase_url = \"https://x/v1\"\n[[skills.config]]\nname = \"a\"\n");
    EXPECT_EQ(v["model"], "gpt");
    EXPECT_EQ(v["n"], 272000);
    EXPECT_TRUE(v["n"].is_number_integer());
    EXPECT_DOUBLE_EQ(v["f"].get<double>(), 1.5);
    EXPECT_EQ(v["b"], true);
    EXPECT_EQ(v["d"], "1979-05-27");
    EXPECT_EQ(v["model_providers"]["custom"]["base_url"], "https://x/v1");
    EXPECT_EQ(v["skills"]["config"][0]["name"], "a");
}

TEST(TomlRead, ErrorsCarryLineAndColumn) {
    try {
        parse_toml("a = 1\nb = \n");
        FAIL();
    } catch (const TomlDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("（第 2 行"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(toml_parses("[a]\n[a]\n"));
    EXPECT_TRUE(toml_parses(""));
}

// Characters such as "é" (U+00E9), "、" (U+3001) and U+FEEF where the reader looks for white space
// drove toml++ into undefined behaviour, and some invalid headers into a failed assertion; the
// sanitizer (debug) build catches a regression.
TEST(TomlRead, CharactersTheReaderMisjudgesAreSafe) {
    const std::string e_acute = "\xc3\xa9", comma = "\xe3\x80\x81", feef = "\xef\xbb\xaf";
    const std::string stand_in_like = "\xf3\xb0\x80\x80";  // U+F0000, private use
    EXPECT_EQ(parse_toml("# 中文註解、é\na = \"中文、é\" # 、註解\n")["a"], "中文、é");
    const auto v = parse_toml("a = \"\"\"x\\\n  " + e_acute + comma + "\"\"\"\n\"k" + feef + "\" = '" + stand_in_like +
                              e_acute + "'\n");
    EXPECT_EQ(v["a"], "x" + e_acute + comma);
    EXPECT_EQ(v["k" + feef], stand_in_like + e_acute);
    for (const std::string& bad : {"a = 1" + e_acute + "\n", e_acute + " = 1\n", "[" + comma + "]\n",
                                   "a = \"\"\"\\" + e_acute + "\"\"\"\n", feef, "a = [" + feef + "]\n",
                                   // toml++ asserts on these before it reports them.
                                   std::string("[!]\nk = 1\n"), std::string("[.]\n"), std::string("[..]\n")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(toml_parses(bad));
        EXPECT_THROW(parse_toml(bad), TomlDecodeError);
    }
}

TEST(JsonUtil, ParseAndKinds) {
    EXPECT_THROW(parse_json("{"), JSONDecodeError);
    EXPECT_EQ(json_kind_name(parse_json("[1]")), "array");
    EXPECT_EQ(json_kind_name(parse_json("\"s\"")), "string");
    EXPECT_EQ(json_kind_name(parse_json("1.5")), "number");
}

// The reader builds objects itself (for linear time); it must give what the library's reader gives,
// repeated keys included (first position, last value), in small objects and in indexed large ones.
TEST(JsonUtil, ParseMatchesTheLibrarysReader) {
    std::string large = "{";
    for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i % 25) + "\": [" + std::to_string(i) + ", {}],";
    large += "\"k3\": {\"b\": 1, \"a\": 2, \"b\": null}}";
    // Enough names for the index to grow several times, each repeated after the growth.
    std::string grown = "{";
    for (int i = 0; i < 3000; ++i) grown += "\"n" + std::to_string(i % 1500) + "\": " + std::to_string(i) + ",";
    grown += "\"n0\": \"last\"}";
    const std::string texts[] = {
        R"({"z": 1, "a": {"y": [1, 2.5, "x", true, null], "b": {}}, "m": []})",
        R"({"a": 1, "b": 2, "a": 3})",
        R"([[], [[{"k": "v"}]], -0, 1e3, 18446744073709551615, -9223372036854775808])",
        "\"\\u00e9\\n\"",
        large,
        grown,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        const ordered_json ours = parse_json(text);
        const ordered_json theirs = ordered_json::parse(text);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(ours.dump(), theirs.dump());  // member order too
    }
}

TEST(JsonUtil, ErrorsSayWhereWithoutQuotingTheText) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{\n  \"k\": \"secret",
         "syntax error while parsing value - invalid string: missing closing quote（第 2 行第 14 欄）"},
        {"{\"k\": \"中文secret\n\"}",
         "syntax error while parsing value - invalid string: control character U+000A (LF) must be escaped to "
         "\\u000A or \\n（第 1 行第 16 欄）"},
        {"{\"k\": secret}", "syntax error while parsing value - invalid literal（第 1 行第 7 欄）"},
        {"{\"k\": 1 \"j\": 2}",
         "syntax error while parsing object - unexpected string literal; expected '}'（第 1 行第 11 欄）"},
        {"[1e999]", "number overflow（第 1 行第 6 欄）"},
        {"",
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal（第 1 行第 1 "
         "欄）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_json(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const JSONDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

}  // namespace
}  // namespace tollvane
