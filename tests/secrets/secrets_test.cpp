/*
 * Checks how keys are stored, shown, cleaned and kept out of text. protect_secret and
 * unprotect_secret are tested as a pair with a scheme word before Base64, which is "dpapi:" on
 * Windows and "plain:" elsewhere. The masks pinned down for mask_key reappear in the scrub_secrets
 * results, so a change to the mask format breaks both groups. Most tests are tables of input and
 * exact output, with the boundary cases side by side.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "secrets/secrets.h"
#include "util/base64.h"

namespace tollvane {
namespace {

// Mixes ASCII with characters of several bytes, so a round trip that went through a local code
// page would not give it back.
const std::string CHINESE_SECRET = "金鑰 sk-proj-測試 ✓";

TEST(ProtectSecret, RoundTripsAndMarksEncryption) {
    // An empty secret is stored as empty text with no scheme word, so "not set" looks the same in
    // the file on each platform.
    EXPECT_EQ(protect_secret(""), "");
    EXPECT_EQ(unprotect_secret(""), "");
    for (const std::string& secret : {std::string("sk-abc"), CHINESE_SECRET, std::string(5000, 'k')}) {
        const std::string stored = protect_secret(secret);
        EXPECT_EQ(unprotect_secret(stored), secret);
        if (platform::is_windows()) {
            // Wine: a real DPAPI round trip; the payload is not the plain bytes.
            ASSERT_TRUE(stored.starts_with("dpapi:")) << stored;
            EXPECT_TRUE(is_encrypted_secret(stored));
            // "dpapi:" is six characters; what follows must decode to something other than the
            // secret.
            EXPECT_NE(base64_decode(stored.substr(6)), secret);
        } else {
            EXPECT_EQ(stored, "plain:" + base64_encode(secret));
            EXPECT_FALSE(is_encrypted_secret(stored));
        }
    }
}

TEST(ProtectSecret, UnreadableValuesGiveEmptyText) {
    // Scheme words are matched exactly, including case and colon, and the payload must be whole
    // Base64 that gives valid UTF-8.
    const std::string cases[] = {
        "dpapi:" + base64_encode("not encrypted by anyone"),  // another user's or computer's data
        "dpapi:",
        "rot13:" + base64_encode("secret"),
        "Plain:" + base64_encode("secret"),
        "plain" + base64_encode("secret"),  // no colon: a scheme word only
        "plain:c2VjcmV0!",                  // not Base64
        "plain:c2VjcmV",                    // cut short
        "plain:" + base64_encode("\xff\xfe bad utf-8"),
    };
    for (const auto& stored : cases) {
        SCOPED_TRACE(stored);
        // A value that cannot be read comes back as empty text, not as an exception, so callers
        // see it as a key that is not set.
        EXPECT_EQ(unprotect_secret(stored), "");
    }
    EXPECT_EQ(unprotect_secret("plain:" + base64_encode("a:b")), "a:b");
}

TEST(ProtectSecret, PlainFormIsReadEverywhere) {
    // This runs on Windows too, where new secrets get the other form; a "plain:" value must stay
    // readable there.
    EXPECT_EQ(unprotect_secret("plain:" + base64_encode(CHINESE_SECRET)), CHINESE_SECRET);
}

TEST(MaskKey, LengthBoundaries) {
    struct Case {
        std::string key, masked;
    };
    // Up to 12 characters show the first three and no length. From 13 the last two and the count
    // are added. From 24 it is the first seven and the last four, so "sk-proj-" with 16 more
    // characters shows "sk-proj" and its end.
    const Case cases[] = {
        {"", "（未設定）"},
        {"s", "s…"},
        {"sk", "sk…"},
        {"sk-12345678a", "sk-…"},                          // 12
        {"sk-12345678ab", "sk-…ab（13 字元）"},            // 13
        {"sk-12345678901234567xy", "sk-…xy（22 字元）"},   // 22
        {"sk-123456789012345678xy", "sk-…xy（23 字元）"},  // 23
        {"sk-proj-123456789012wxyz", "sk-proj…wxyz（24 字元）"},
        {"sk-proj-" + std::string(100, 'a') + "WXYZ", "sk-proj…WXYZ（112 字元）"},
        {"鑰匙鑰匙鑰匙鑰匙鑰匙鑰匙鑰", "鑰匙鑰…匙鑰（13 字元）"},  // characters, not bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(mask_key(c.key), c.masked);
    }
}

TEST(CleanKey, RemovesExactlyTheWhitespaceSet) {
    const std::string refused = "Key 裡有不允許的字元（例如全形符號或中文），請回到 Key 頁面重新複製一次。";
    struct Case {
        std::string pasted, key, error;
    };
    const Case cases[] = {
        {"  sk-abc\r\n  def\t", "sk-abcdef", ""},
        {"sk-abc\u3000def", "sk-abcdef", ""},  // ideographic space
        {"sk\u00a0-\u2028a\u2029b\u202fc\u205fd\u1680e\u0085f\x1c\x1f", "sk-abcdef", ""},
        {"sk\u2000a\u200ab\x0b\x0c", "skab", ""},
        {"sk-ａbc", "", refused},       // full-width letter
        {"sk-a\u200bbc", "", refused},  // zero width space is not whitespace here
        {"sk-測試", "", refused},
        {std::string("sk-\x7f"), "", refused},
        {"\u3000 \n\t", "", ""},
        {"", "", ""},
        {"!~", "!~", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        // At most one of the two is filled. A paste of nothing but whitespace leaves both empty:
        // it is no key, but no error either.
        const auto [key, error] = clean_key(c.pasted);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(error, c.error);
    }
}

TEST(KeyKinds, OpenAiAndNodeKeys) {
    // Blanks around the key are ignored, so the check works on text as pasted.
    EXPECT_TRUE(looks_like_openai_key("  sk-proj-abc \n"));
    EXPECT_TRUE(looks_like_openai_key("sk-svcacct-abc"));
    EXPECT_TRUE(looks_like_openai_key("sk-admin-abc"));
    // No known prefix here; the marker in the middle is enough by itself.
    EXPECT_TRUE(looks_like_openai_key("sk-abcT3BlbkFJdef"));
    EXPECT_FALSE(looks_like_openai_key("sk-abcdef"));          // very old keys carry neither
    EXPECT_FALSE(looks_like_openai_key("SK-PROJ-abc"));        // prefixes are case-sensitive
    EXPECT_FALSE(looks_like_openai_key("sk-abct3blbkfjdef"));  // so is the marker
    // Unlike the OpenAI prefixes, this one is matched without regard to case. It must still open
    // the text once blanks are trimmed.
    EXPECT_TRUE(looks_like_node_key(" SK-Brisolt-xyz "));
    EXPECT_TRUE(looks_like_node_key("sk-brisolt-"));
    EXPECT_FALSE(looks_like_node_key("sk-proj-xyz"));
    EXPECT_FALSE(looks_like_node_key("x sk-brisolt-xyz"));
}

TEST(ScrubSecrets, HidesBearerTokensThenKeys) {
    struct Case {
        std::string text, scrubbed;
    };
    // A bearer token runs to the next whitespace. An "sk-" key needs at least six characters after
    // the prefix, may start inside a word, and is replaced by its mask, so "sk-proj-" plus 16
    // letters reports 24 characters.
    const Case cases[] = {
        {"Authorization: Bearer abc.def", "Authorization: Bearer ***"},
        {"Bearer\n  tok en", "Bearer\n  *** en"},
        {"Bearer\u3000tok", "Bearer\u3000***"},
        {"XBearer tok", "XBearer ***"},                 // also at the end of a longer word
        {"bearer tok", "bearer tok"},                   // case-sensitive
        {"Bearer ", "Bearer "},                         // no token
        {"Bearer sk-proj-abcdefghijkl", "Bearer ***"},  // bearer rule first
        {"key sk-abcdef!", "key sk-…!"},
        {"key sk-abcde", "key sk-abcde"},  // only five characters after the prefix
        {"mysk-proj-abcdefghijklmnop.", "mysk-proj…mnop（24 字元）."},
        {"a sk-123456 b sk-1234567890123456789012 c", "a sk-… b sk-1234…9012（25 字元） c"},
        {"沒有秘密\xff", "沒有秘密\xff"},  // bytes that are not UTF-8 pass unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scrub_secrets(c.text), c.scrubbed);
    }
}

TEST(ScrubSecrets, HidesTheKeyThatWasSentWhateverItsForm) {
    const std::string relay = "relay_ABCDEFGHIJKLMNOPQRSTUVWX";  // no "sk-": the plain scrub misses it
    struct Case {
        std::string text, key, scrubbed;
    };
    // The bearer rule has to run before the sent key is masked: the mask "（30 字元）" contains a
    // space, so a later bearer rule would leave its tail standing. An empty key leaves just the
    // general rules.
    const Case cases[] = {
        {"invalid key " + relay + " (twice: " + relay + ")", relay,
         "invalid key relay_A…UVWX（30 字元） (twice: relay_A…UVWX（30 字元）)"},
        {"key=" + relay + "&Bearer " + relay, relay, "key=relay_A…UVWX（30 字元）&Bearer ***"},
        {"short abc123xyz", "abc123xyz", "short abc…"},
        {"nothing sent sk-abcdef!", "", "nothing sent sk-…!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scrub_secrets(c.text, c.key), c.scrubbed);
    }
}

TEST(ScrubSecrets, MemberNamesThatHoldSecrets) {
    // Case does not matter, and a name that merely contains a telling word counts, such as
    // "tokens_key".
    for (const char* name :
         {"api_key", "apiKey", "KEY", "client_secret", "Password", "passwd", "Authorization", "credentials",
          "set-cookie", "access_token", "token", "id_token", "token_type", "tokens_key"})
        EXPECT_TRUE(secret_member_name(name)) << name;
    // Usage counters such as "total_tokens" must stay readable, and "author" must not be caught by
    // its likeness to "authorization".
    for (const char* name : {"total_tokens", "prompt_tokens", "tokens", "name", "quota", "Tok", "author", ""})
        EXPECT_FALSE(secret_member_name(name)) << name;
}

}  // namespace
}  // namespace tollvane
