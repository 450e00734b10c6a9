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

}  // namespace
}  // namespace tollvane
