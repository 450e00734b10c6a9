/*
 * Checks how auth.json and config.toml bytes become a CodexState, and what that state then tells
 * the user. Pure helpers (byte decoding, token payloads, mode names, the credential-store rule)
 * are tested directly. The rest goes through a fixture: a test writes one or both files to a
 * temporary directory, builds a CodexState from it, then compares mode, fields and detail_lines().
 * Files must be written before the state is built. Expected texts are the exact Chinese strings
 * shown to users, so rewording a message means changing the tables here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>

#include "codex/codex_state.h"
#include "support/english.h"
#include "support/temp_dir.h"
#include "util/base64.h"

namespace tollvane {
namespace {
namespace chrono = std::chrono;
using test::TempDirTest;

// Builds a three-part token around the claims. Padding is stripped because JWT parts are unpadded
// base64url; the header and signature parts are fixed filler, so the tests vary only the payload.
std::string jwt(const ordered_json& claims) {
    std::string payload = base64url_encode(claims.dump());
    while (!payload.empty() && payload.back() == '=') payload.pop_back();
    return "eyJhbGciOiJub25lIn0." + payload + ".c2ln";
}

const std::string AUTH_CLAIM(OPENAI_AUTH_CLAIM);

TEST(ModeTables, NamesAndLabels) {
    // The names are keys in profiles.json: a changed one loses the model remembered under it.
    const std::pair<Mode, std::string_view> names[] = {
        {Mode::unknown, "unknown"},       {Mode::logged_out, "logged_out"}, {Mode::chatgpt, "chatgpt"},
        {Mode::openai_api, "openai_api"}, {Mode::endpoint, "endpoint"},     {Mode::other_api, "other_api"},
    };
    for (const auto& [mode, name] : names) EXPECT_EQ(mode_name(mode), name);
    EXPECT_EQ(mode_label(Mode::openai_api), "API Key（原生 OpenAI）");
    EXPECT_EQ(mode_label(Mode::other_api), "API Key（未登記的節點）");
    // 99 matches none of the enumerators listed above, so this pins the fallback label for an
    // out-of-range value: text, not a crash or an empty string.
    EXPECT_EQ(mode_label(static_cast<Mode>(99)), "無法判斷");
    // Labels are English from here on. The other tests expect Chinese, so the switch must not
    // outlast this object's scope.
    const test::EnglishTexts english;
    EXPECT_EQ(mode_label(Mode::other_api), "API key (unregistered relay)");
    EXPECT_EQ(mode_label(static_cast<Mode>(99)), "Unknown");
}

TEST(ReadConfigFile, DecodesBytes) {
    // Both byte orders of the UTF-16 mark must lead to this one message.
    const std::string utf16 = "檔案是 UTF-16 編碼，Codex 與本工具都需要 UTF-8";
    struct Case {
        std::string bytes;
        std::string text;
        // True only when a UTF-8 mark was removed from text that decoded; on an error it stays
        // false and text stays empty, even if the mark was there.
        bool bom;
        std::string error;
    };
    // Error offsets count from 0 and start after a removed mark: E9 right behind EF BB BF is byte
    // 0. In "# caf\xE9" five ASCII bytes come first, giving 5. In the last row two ASCII bytes and
    // two three-byte characters precede the cut-off sequence, giving 8: the position is where the
    // bad sequence starts, not where the input ends.
    const Case cases[] = {
        {"model = \"x\"\r\n", "model = \"x\"\r\n", false, ""},  // line ends unchanged
        {"\xEF\xBB\xBFmodel = 1\n", "model = 1\n", true, ""},
        {"\xEF\xBB\xBF", "", true, ""},
        {"\xFF\xFEm\0", "", false, utf16},
        {"\xFE\xFF\0m", "", false, utf16},
        {"\xEF\xBB\xBF\xE9\x41", "", false, "檔案不是 UTF-8 編碼（第 0 個位元組讀不懂），請另存成 UTF-8"},
        {"# caf\xE9\n", "", false, "檔案不是 UTF-8 編碼（第 5 個位元組讀不懂），請另存成 UTF-8"},
        {"# 中文\xE4\xB8", "", false, "檔案不是 UTF-8 編碼（第 8 個位元組讀不懂），請另存成 UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const ConfigFileRead r = decode_config_bytes(c.bytes);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.bom, c.bom);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(DecodeJwtPayload, ClaimsOrEmpty) {
    const ordered_json claims = {{"email", "a@b.c"}, {"exp", 1700000000}};
    EXPECT_EQ(decode_jwt_payload(jwt(claims)), claims);
    // The claims dump to 34 bytes, one more than a multiple of three, so this encoding ends in two
    // '=' characters, which the decoder must accept as readily as none.
    std::string padded = base64url_encode(claims.dump());
    EXPECT_EQ(decode_jwt_payload("h." + padded), claims);  // padding present, no signature part
    std::string broken = jwt(claims);
    // find('.') + 3 lands two characters into the payload, so the junk sits in the middle of real
    // data. It must be skipped: '+' and '/' are not read as their URL-safe counterparts, which
    // would shift the bytes after them.
    broken.insert(broken.find('.') + 3, "*\n+/");  // characters outside the URL-safe alphabet
    EXPECT_EQ(decode_jwt_payload(broken), claims);

    // In order: no payload at all (three forms), valid JSON that is not an object, broken JSON, a
    // JSON string, a five-character payload (a length base64 cannot have), and JSON holding a byte
    // that is not UTF-8. Each must give an empty object instead of an exception, so claims can be
    // looked up without a check first.
    for (const std::string& bad :
         {std::string(""), std::string("no dots"), std::string("a..c"), "h." + base64url_encode("[1, 2]") + ".s",
          "h." + base64url_encode("{oops") + ".s", "h." + base64url_encode("\"text\"") + ".s", std::string("h.Zm9vY.s"),
          "h." + base64url_encode("{\"a\": \"\xff\"}") + ".s"}) {
        SCOPED_TRACE(bad);
        const ordered_json result = decode_jwt_payload(bad);
        EXPECT_TRUE(result.is_object());
        EXPECT_TRUE(result.empty());
    }
}

// Gives each test the two files and a state built from them. A file that a test does not write
// does not exist, which is itself a tested condition.
class CodexStateTest : public TempDirTest {
protected:
    void auth(const std::string& text) { test::write_file(dir / "auth.json", text); }
    void config(const std::string& text) { test::write_file(dir / "config.toml", text); }
    // Builds a new CodexState on every call, so files rewritten between two calls are picked up.
    // nullopt and an empty list mean different things: the first selects the built-in endpoints,
    // the second means there are none.
    CodexState state(std::optional<EndpointList> endpoints = std::nullopt) { return CodexState(dir.path(), endpoints); }
    static Endpoint relay(const std::string& id, const std::string& url) {
        return Endpoint::from_json({{"id", id}, {"name", id + " 節點"}, {"base_url", url}});
    }
};

TEST_F(CodexStateTest, ReadConfigFileReportsReadFailures) {
    const ConfigFileRead missing = read_config_file(dir / "nothing.toml");
    EXPECT_TRUE(missing.error.starts_with("讀取失敗 FileNotFoundError: ")) << missing.error;
    EXPECT_EQ(missing.text, "");
    // The literal is split because a hex escape takes every hex digit that follows: written as one
    // piece, "\xBFa" would be read as a single escape. Literals where 'm' or a space follows need
    // no split.
    test::write_file(dir / "config.toml",
                     "\xEF\xBB\xBF"
                     "a = 1\n");
    const ConfigFileRead ok = read_config_file(dir / "config.toml");
    EXPECT_EQ(ok.text, "a = 1\n");
    EXPECT_TRUE(ok.bom);
}

// Drives the whole decision from file contents to mode, one row per rule. A row with a key is
// classified by its effective base URL: none or the official one is openai_api, one that matches a
// stored endpoint is endpoint, a different one is other_api.
TEST_F(CodexStateTest, ClassificationRows) {
    const std::string token = jwt({{"email", "a@b.c"}});
    const std::string key_auth = R"({"auth_mode": "apikey", "OPENAI_API_KEY": "sk-test-1234567890"})";
    const std::string relay_config =
        "model_provider = \"custom\"\n[model_providers.custom]\nbase_url = \"HTTPS://Relay.Test/v1/\"\n";
    const std::string official = std::string(OPENAI_OFFICIAL_URL);
    struct Case {
        const char* what;
        // nullopt leaves the file out, which is not the same as writing an empty one.
        std::optional<std::string> auth, config;
        Mode mode;
        std::string base_url;
    };
    // A key next to a config that cannot be read gives unknown, not openai_api, since the URL in
    // use cannot be told. A missing auth_mode is inferred from the key or tokens. The built-in
    // provider name is matched without regard to case and its table is ignored; only
    // openai_base_url at the root moves it to another URL.
    const Case cases[] = {
        {"no files", std::nullopt, std::nullopt, Mode::logged_out, ""},
        {"whitespace auth", " \n\t", std::nullopt, Mode::logged_out, ""},
        {"auth without login data", R"({"last_refresh": null})", std::nullopt, Mode::logged_out, ""},
        {"chatgpt", R"({"auth_mode": "chatgpt", "tokens": {"id_token": ")" + token + R"("}})", std::nullopt,
         Mode::chatgpt, ""},
        {"chatgpt inferred", R"({"OPENAI_API_KEY": null, "tokens": {"id_token": ")" + token + R"("}})", std::nullopt,
         Mode::chatgpt, ""},
        {"chatgpt without id_token", R"({"auth_mode": "chatgpt", "tokens": {"access_token": "x"}})", std::nullopt,
         Mode::unknown, ""},
        {"key with broken config", key_auth, "model = \n", Mode::unknown, ""},
        {"key with UTF-16 config", key_auth, std::string("\xFF\xFEm\0", 4), Mode::unknown, ""},
        {"key, stored endpoint", key_auth, relay_config, Mode::endpoint, "HTTPS://Relay.Test/v1/"},
        {"key, unregistered relay", key_auth, "openai_base_url = \"https://other.test/v1\"\n", Mode::other_api,
         "https://other.test/v1"},
        {"key inferred, no base url", R"({"OPENAI_API_KEY": "sk-x"})", std::nullopt, Mode::openai_api, ""},
        {"key, official url", key_auth, "openai_base_url = \"" + official + "\"\n", Mode::openai_api, official},
        {"reserved provider table ignored", key_auth,
         "model_provider = \"OpenAI\"\n[model_providers.OpenAI]\nbase_url = \"https://relay.test/v1\"\n",
         Mode::openai_api, ""},
        {"reserved provider, root url", key_auth,
         "model_provider = \"openai\"\nopenai_base_url = \"https://relay.test/v1\"\n"
         "[model_providers.openai]\nbase_url = \"https://elsewhere.test/v1\"\n",
         Mode::endpoint, "https://relay.test/v1"},
        {"apikey without key", R"({"auth_mode": "apikey", "OPENAI_API_KEY": ""})", std::nullopt, Mode::unknown, ""},
        {"other auth_mode", R"({"auth_mode": "agent"})", std::nullopt, Mode::unknown, ""},
    };
    const EndpointList endpoints = {relay("node1", "https://relay.test/v1")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // All rows share one directory, so files of the previous row would leak into this one. The
        // error_code overload keeps a file that is not there from throwing.
        std::filesystem::remove(dir / "auth.json", ec);
        std::filesystem::remove(dir / "config.toml", ec);
        if (c.auth) auth(*c.auth);
        if (c.config) config(*c.config);
        const CodexState s = state(endpoints);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.base_url, c.base_url);
        // Invariant: a matched endpoint is present exactly when the mode is endpoint.
        EXPECT_EQ(s.endpoint.has_value(), c.mode == Mode::endpoint);
        if (s.endpoint) {
            EXPECT_EQ(s.endpoint->id, "node1");
        }
    }
}

TEST_F(CodexStateTest, DefaultEndpointsOnlyWhenNoListIsGiven) {
    auth(R"({"OPENAI_API_KEY": "sk-x"})");
    config("model_provider = \"custom\"\n[model_providers.custom]\nbase_url = \"" + std::string(QERVO_BASE_URL) +
           "\"\nwire_api = \"responses\"\n");
    EXPECT_EQ(state().mode, Mode::endpoint);
    EXPECT_EQ(state().endpoint.value().id, "qervo");
    // An empty list must not fall back to the defaults; the same URL that matched above is now
    // unregistered.
    EXPECT_EQ(state(EndpointList{}).mode, Mode::other_api);  // the user deleted every endpoint
}

TEST_F(CodexStateTest, KeyModeDetails) {
    auth(R"({"auth_mode": "apikey", "OPENAI_API_KEY": "sk-proj-abcdefghijklmnop1234"})");
    config(
        "\xEF\xBB\xBFmodel = \"gpt-5.6-luna\"\nmodel_reasoning_effort = \"high\"\nmodel_provider = \"custom\"\n"
        "[model_providers.custom]\nbase_url = \"https://relay.test/v1\"\nwire_api = \"responses\"\n");
    const CodexState s = state(EndpointList{relay("node1", "https://relay.test/v1")});
    // The mark is recorded in config_bom and left out of config_text, so the text begins with its
    // first key.
    EXPECT_TRUE(s.config_bom);
    EXPECT_TRUE(s.config_text.starts_with("model = "));
    EXPECT_EQ(s.config["model"], "gpt-5.6-luna");
    // Row order is part of the check. The key has 28 characters; the first 7, the last 4 and the
    // length are shown.
    const DetailLines expected = {
        {"API Key", "sk-proj…1234（28 字元）"},
        {"呼叫節點", "https://relay.test/v1"},
        {"provider", "custom（wire_api=responses）"},
        {"模型", "gpt-5.6-luna／high"},
    };
    EXPECT_EQ(s.detail_lines(), expected);
}

TEST_F(CodexStateTest, DefaultBaseUrlRowAndModelWithoutEffort) {
    auth(R"({"OPENAI_API_KEY": "sk-x"})");
    config("model = \"gpt-4o\"\nmodel_provider = \"oss\"\n");
    // A four-character key shows neither tail nor length, as its last 4 characters would be the
    // whole key. Provider "oss" has no table here, so the URL row falls back to the official
    // address with a default marker and the provider row has no wire_api. Without a reasoning
    // effort the model row drops the separator too.
    const DetailLines expected = {
        {"API Key", "sk-…"},
        {"呼叫節點", std::string(OPENAI_OFFICIAL_URL) + "（預設）"},
        {"provider", "oss"},
        {"模型", "gpt-4o"},
    };
    EXPECT_EQ(state().detail_lines(), expected);
}

TEST_F(CodexStateTest, ReadErrorsBecomeRows) {
    struct Case {
        std::string auth_bytes;
        std::string auth_error_start;
    };
    const Case cases[] = {
        {"[1, 2]", "內容不是 JSON 物件（是 array）"},
        {"\"text\"", "內容不是 JSON 物件（是 string）"},
        {"{oops", "JSONDecodeError: "},
        {"{\"a\": \"\xff\"}", "UnicodeDecodeError: "},
    };
    // Written once and left broken for the whole loop: both files fail together, and each error
    // must be reported without hiding the other.
    config("model = \n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.auth_bytes);
        auth(c.auth_bytes);
        const CodexState s = state();
        EXPECT_EQ(s.mode, Mode::logged_out);
        // After a failed read auth is an empty object, not null or the parsed array, so lookups on
        // it keep working.
        EXPECT_TRUE(s.auth.is_object() && s.auth.empty());
        EXPECT_TRUE(s.auth_error.starts_with(c.auth_error_start)) << s.auth_error;
        EXPECT_TRUE(s.config_error.starts_with("TOML 解析失敗：")) << s.config_error;
        EXPECT_EQ(s.config_text, "model = \n");  // kept although it does not parse
        const DetailLines rows = s.detail_lines();
        // ASSERT, because the lines below index three rows. Logged out gives one explanation row,
        // then the auth.json error, then the config.toml error.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], (std::pair<std::string, std::string>("說明", "auth.json 不存在或沒有登入資料")));
        EXPECT_EQ(rows[1], (std::pair<std::string, std::string>("auth.json 錯誤", s.auth_error)));
        EXPECT_EQ(rows[2], (std::pair<std::string, std::string>("config.toml 錯誤", s.config_error)));
    }
    // A UTF-8 mark and blanks around the object are accepted in auth.json.
    auth("\xEF\xBB\xBF  {\"auth_mode\": \"apikey\", \"OPENAI_API_KEY\": \"k\"}  ");
    EXPECT_EQ(state().auth_error, "");
    EXPECT_EQ(state().auth["OPENAI_API_KEY"], "k");
}

// A broken auth.json must not put its key on the screen: the error says where and what, never what it
// read. Every key form the program knows, and one it does not, at the places a hand edit breaks.
TEST_F(CodexStateTest, BrokenAuthJsonNeverShowsTheKey) {
    const std::string body = "Zq7WvR2mXk9LtP4sBn6YcH3dJf8GaE5u";
    const std::string keys[] = {
        "sk-proj-" + body,    "sk-svcacct-" + body, "sk-admin-" + body, "sk-" + body + "T3BlbkFJ" + body,
        "sk-brisolt-" + body, body + body,  // no prefix the program knows
    };
    struct Place {
        const char* name;
        // A plain function pointer is enough since the lambdas below capture nothing.
        std::string (*text)(const std::string& key);
        int line;  // where the error is reported
    };
    const Place places[] = {
        {"closing quote missing", [](const std::string& k) { return "{\"OPENAI_API_KEY\": \"" + k; }, 1},
        {"line break inside",
         [](const std::string& k) {
             return "{\n  \"auth_mode\": \"apikey\",\n  \"OPENAI_API_KEY\": \"" + k.substr(0, 20) + "\n" +
                    k.substr(20) + "\"\n}";
         },
         3},
        {"tab inside", [](const std::string& k) { return "{\"OPENAI_API_KEY\": \"" + k + "\t\"}"; }, 1},
        {"bad escape", [](const std::string& k) { return "{\"OPENAI_API_KEY\": \"" + k + "\\q\"}"; }, 1},
        {"quotes missing", [](const std::string& k) { return "{\"OPENAI_API_KEY\": " + k + "}"; }, 1},
        {"as a member name", [](const std::string& k) { return "{\n\"" + k + "\": 1,\n\"" + k; }, 3},
        {"after the object", [](const std::string& k) { return "{\"OPENAI_API_KEY\": \"x\"}\n" + k; }, 2},
        {"comma missing after it",
         [](const std::string& k) { return "{\"OPENAI_API_KEY\": \"" + k + "\"\n\"" + k + "\": 2}"; }, 2},
    };
    for (const std::string& key : keys) {
        for (const Place& place : places) {
            SCOPED_TRACE(key + " / " + place.name);
            auth(place.text(key));
            const CodexState s = state();
            ASSERT_TRUE(s.auth_error.starts_with("JSONDecodeError: ")) << s.auth_error;
            // Pins the line number but only the beginning of the column part, so the exact column
            // is free to vary.
            EXPECT_NE(s.auth_error.find("（第 " + std::to_string(place.line) + " 行第 "), std::string::npos)
                << s.auth_error;
            std::string shown = s.auth_error;
            // Gathers everything shown to the user; the newline keeps the end of one value and the
            // start of the next from forming a run together.
            for (const auto& [label, value] : s.detail_lines()) shown += "\n" + value;
            // Slides a six-character window over the key, so a leaked fragment fails as well as
            // the whole key. A 40-character key gives 35 windows. Adding to i, rather than
            // subtracting from size(), avoids unsigned wrap-around.
            for (size_t i = 0; i + 6 <= key.size(); ++i)
                ASSERT_EQ(shown.find(key.substr(i, 6)), std::string::npos) << shown;
        }
    }
}

TEST_F(CodexStateTest, ErrorsAndDetailRowsAreScrubbed) {
    // Not the key stored in auth.json below, so hiding it cannot depend on comparing with the
    // stored one.
    const std::string key = "sk-proj-Zq7WvR2mXk9LtP4sBn6YcH3dJf8GaE5u";
    auth(R"({"OPENAI_API_KEY": "sk-other-key-123456789"})");
    config("model = \"" + key + "\"\nopenai_base_url = \"https://relay.example/v1?key=" + key + "\"\n");
    for (const auto& [label, value] : state().detail_lines()) EXPECT_EQ(value.find(key), std::string::npos) << label;
    // toml++ names a redefined table by its key.
    config("[\"" + key + "\"]\nx = 1\n[\"" + key + "\"]\nx = 2\n");
    const std::string error = state().config_error;
    EXPECT_TRUE(error.starts_with("TOML 解析失敗：")) << error;
    // substr(8) drops "sk-proj-": the prefix may stay in the message, the part after it may not.
    EXPECT_EQ(error.find(key.substr(8)), std::string::npos) << error;
}

TEST_F(CodexStateTest, ChatGptLoginDetailsAndExpiry) {
    const std::int64_t exp = 1900000000;
    ordered_json claims = {{"email", "user@example.com"}, {"exp", exp}};
    claims[AUTH_CLAIM] = {{"chatgpt_plan_type", "plus"}};
    auth(R"({"auth_mode": "chatgpt", "OPENAI_API_KEY": null, "tokens": {"id_token": ")" + jwt(claims) +
         R"(", "account_id": "acc-1"}})");
    const CodexState s = state();
    ASSERT_EQ(s.mode, Mode::chatgpt);
    EXPECT_EQ(s.email, "user@example.com");
    EXPECT_EQ(s.plan, "plus");
    EXPECT_EQ(s.account_id, "acc-1");
    ASSERT_TRUE(s.token_expires);
    // The count equals the claim, so token_expires holds whole seconds.
    EXPECT_EQ(s.token_expires->time_since_epoch().count(), exp);

    // The expected date goes through localtime as well, which lets the test pass in whatever time
    // zone it runs.
    const std::time_t t = static_cast<std::time_t>(exp);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&t));
    // Gives the "now" to pass to detail_lines(), the stated number of hours before expiry, so the
    // result does not depend on the real clock.
    const auto at = [&](double hours_before) {
        return chrono::system_clock::time_point(chrono::seconds(exp)) -
               chrono::duration_cast<chrono::system_clock::duration>(chrono::duration<double>(hours_before * 3600));
    };
    struct Case {
        double hours_before;
        std::string left;
    };
    // Hours are rounded to one decimal: 0.26 becomes 0.3 and 1000.04 becomes 1000.0. Exactly 0
    // already counts as expired.
    for (const Case& c : {Case{2.0, "剩 2.0 小時"}, Case{0.26, "剩 0.3 小時"}, Case{1000.04, "剩 1000.0 小時"},
                          Case{0.0, "已過期，Codex 會自動更新"}, Case{-5.0, "已過期，Codex 會自動更新"}}) {
        SCOPED_TRACE(c.left);
        const DetailLines rows = s.detail_lines(at(c.hours_before));
        const DetailLines expected = {{"登入帳號", "user@example.com"},
                                      {"方案", "plus"},
                                      {"Token 到期", std::string(when) + "（" + c.left + "）"}};
        EXPECT_EQ(rows, expected);
    }
    // The rows above were compared with this buffer, so it has to be shown that strftime really
    // filled it.
    EXPECT_TRUE(std::regex_match(std::string(when), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")));
}

// Having an id_token is enough for chatgpt mode, even when it cannot be decoded. The damage costs
// only the details: the account row gets a placeholder, and the plan and expiry rows are left out.
TEST_F(CodexStateTest, ChatGptTokenWithoutUsablePayload) {
    struct Case {
        std::string id_token;
        std::string email_row;
    };
    ordered_json odd_claims = {{"email", 5}};
    odd_claims[AUTH_CLAIM] = "plus";  // not an object: no plan
    const std::string none = "（無法從 token 取得）";
    // An exp that is a string, a boolean or a number far beyond 64-bit range gives no expiry
    // instead of a wrong date. A numeric email is shown as its text, "5".
    for (const auto& c :
         {Case{"garbage-token", none}, Case{jwt({{"exp", "1700000000"}}), none}, Case{jwt({{"exp", 1e300}}), none},
          Case{jwt({{"exp", true}}), none}, Case{jwt(odd_claims), "5"}}) {
        SCOPED_TRACE(c.id_token);
        auth(ordered_json{{"tokens", {{"id_token", c.id_token}}}}.dump());
        const CodexState s = state();
        EXPECT_EQ(s.mode, Mode::chatgpt);
        EXPECT_EQ(s.plan, "");
        EXPECT_FALSE(s.token_expires);
        EXPECT_EQ(s.detail_lines(), (DetailLines{{"登入帳號", c.email_row}}));
    }
}

TEST(LoginOutsideAuthJson, KeyringOrAutoWithAKeyring) {
    struct Case {
        const char* setting;
        bool available;
        bool outside;
    };
    // "keyring" decides by itself, even with none available; "auto" follows availability. Matching
    // is case-sensitive, so "Keyring" counts as neither, and an empty or different setting leaves
    // the login in auth.json.
    for (const auto& c : {Case{"", true, false}, Case{"file", true, false}, Case{"keyring", false, true},
                          Case{"keyring", true, true}, Case{"auto", true, true}, Case{"auto", false, false},
                          Case{"Keyring", true, false}, Case{"ephemeral", true, false}}) {
        SCOPED_TRACE(std::string(c.setting) + (c.available ? " with keyring" : " without keyring"));
        EXPECT_EQ(login_outside_auth_json(c.setting, c.available), c.outside);
    }
}

TEST_F(CodexStateTest, CredentialsStoreRow) {
    auth(R"({"OPENAI_API_KEY": "sk-x"})");
    struct Case {
        const char* line;
        bool available;
        std::string row;  // empty: no row
    };
    const Case cases[] = {
        {"", true, ""},
        {"cli_auth_credentials_store = \"file\"\n", true, "file（登入資料在 auth.json）"},
        {"cli_auth_credentials_store = \"keyring\"\n", false,
         "keyring（登入資料在系統的憑證儲存區，Codex 不讀 auth.json）"},
        {"cli_auth_credentials_store = \"auto\"\n", true, "auto（登入資料在系統的憑證儲存區，Codex 不讀 auth.json）"},
        {"cli_auth_credentials_store = \"auto\"\n", false,
         "auto（這台電腦沒有系統的憑證儲存區，登入資料在 auth.json）"},
        {"cli_auth_credentials_store = \"ephemeral\"\n", true, "ephemeral"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        config(c.line);
        CodexState s = state();
        // Set by hand after construction so that the rows do not depend on the machine running the
        // test. detail_lines() must therefore read this field when called.
        s.keyring_available = c.available;
        const DetailLines rows = s.detail_lines();
        const auto row =
            std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.first == "登入資料存放"; });
        if (c.row.empty()) {
            EXPECT_EQ(row, rows.end());
        } else {
            // Must stop here on failure, because the next line dereferences the iterator.
            ASSERT_NE(row, rows.end());
            EXPECT_EQ(row->second, c.row);
            EXPECT_EQ(row, rows.end() - 1);  // after the model row, before any error rows
        }
        // The member has to agree with the free function tested above, using the setting parsed
        // from config.toml.
        EXPECT_EQ(s.login_in_keyring(), login_outside_auth_json(s.credentials_store, c.available));
    }
}

}  // namespace
}  // namespace tollvane
