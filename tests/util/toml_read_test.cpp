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
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(toml_parses("[a]\n[a]\n"));
    EXPECT_TRUE(toml_parses(""));
}

TEST(JsonUtil, ParseAndKinds) {
    EXPECT_THROW(parse_json("{"), JSONDecodeError);
    EXPECT_EQ(json_kind_name(parse_json("[1]")), "array");
    EXPECT_EQ(json_kind_name(parse_json("\"s\"")), "string");
    EXPECT_EQ(json_kind_name(parse_json("1.5")), "number");
}

}  // namespace
}  // namespace tollvane

namespace tollvane {
namespace {

// Chinese comments and values are everyday content of our users' config.toml; the reader once hit
// undefined behaviour on them (caught by the sanitizer build).
TEST(TomlRead, NonAsciiTextOutsideStringsIsSafe) {
    EXPECT_EQ(parse_toml("# 中文註解、é\na = \"中文、é\" # 、註解\n")["a"], "中文、é");
    EXPECT_THROW(parse_toml("a = 1\xc3\xa9\n"), TomlDecodeError);
    EXPECT_THROW(parse_toml("a = 1 \xef\xbb\xb9\n"), TomlDecodeError);
}

}  // namespace
}  // namespace tollvane
