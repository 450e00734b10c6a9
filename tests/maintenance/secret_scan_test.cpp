/*
 * Checks the search for plaintext credentials from the bottom up: the scanner that is fed a text
 * in pieces, whole files, the three places in a Codex home, and the rows shown for them. A regular
 * expression serves as an independent judge for the scanner, on a table of near-misses and on
 * random texts. The main rule is that the answer must not depend on where a text is cut, because
 * files are read in blocks. The later tests write real files and compare the wording of each
 * finding, since that text is shown to the user.
 */
#include "maintenance/secret_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "files/backup.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "util/paths.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string KEY = "sk-relay-0123456789abcdefABCDEF";

// The pattern as a regular expression: an oracle for short texts only.
bool oracle(const std::string& text) {
    // Built once, as compiling a regex is slow and the random test calls this 4000 times. Some
    // standard libraries recurse for each matched character, so a very long text could exhaust the
    // stack.
    static const std::regex re(R"(sk-[A-Za-z0-9_-]{16,}|eyJ[A-Za-z0-9_-]{20,}\.[A-Za-z0-9_-]{20,})");
    return std::regex_search(text, re);
}

// The scanner's answer when the text arrives in pieces of `size` bytes.
bool in_pieces(const std::string& text, std::size_t size) {
    // One scanner takes the pieces in order and carries a half-finished match from one feed() to
    // the next. The size must be at least 1, or the loop would not advance.
    SecretScanner scanner;
    for (std::size_t at = 0; at < text.size(); at += size) scanner.feed(std::string_view(text).substr(at, size));
    return scanner.found();
}

// The expected answer is written out by hand and also compared with the oracle, so a slip in the
// table is told apart from a fault in the scanner.
struct Case {
    const char* name;
    std::string text;
    bool expected;
};

std::string rep(char c, std::size_t n) { return std::string(n, c); }

// Built at the first call and not as a global, because it uses KEY and real_login() and should not
// depend on the order in which globals are set up.
const std::vector<Case>& cases() {
    // The cases sit on both sides of each limit: 16 characters after `sk-`, and 20 before and 20
    // after the dot of a token. A match may start inside a longer run, as with 300 letters before
    // `sk-`. A character outside the set ends a run: 15 letters, a line break and 20 more do not
    // add up to a key.
    static const std::vector<Case> all = {
        {"key with 16 key characters", "x sk-" + rep('a', 16) + " y", true},
        {"key with 15 key characters", "x sk-" + rep('a', 15) + " y", false},
        {"15 characters, then a break", "sk-" + rep('a', 15) + "\n" + rep('a', 20), false},
        {"dash and underscore count", "\"sk-ab_cd-ef_gh-ij_k\"", true},
        {"prefix at the end of the file", "OPENAI_API_KEY = sk-", false},
        {"upper-case prefix", "SK-" + rep('a', 30), false},
        {"wrong separator", "sk_" + rep('a', 30), false},
        {"key deep inside a long run", rep('a', 300) + "sk-" + rep('b', 16), true},
        {"prefix too close to the end of a long run", rep('a', 300) + "sk-" + rep('b', 15), false},
        {"real relay key in auth.json", "{\"OPENAI_API_KEY\": \"" + KEY + "\"}", true},
        {"jwt header and payload", "\"eyJ" + rep('h', 20) + "." + rep('p', 20) + ".sig\"", true},
        {"jwt inside a longer run", "abceyJ" + rep('h', 20) + "." + rep('p', 20), true},
        {"header one short", "eyJ" + rep('h', 19) + "." + rep('p', 40), false},
        {"payload one short", "eyJ" + rep('h', 40) + "." + rep('p', 19), false},
        {"dot too early", "eyJ" + rep('h', 10) + "." + rep('p', 40), false},
        {"two dots", "eyJ" + rep('h', 20) + ".." + rep('p', 20), false},
        {"long header", "eyJ" + rep('h', 500) + "." + rep('p', 20), true},
        {"long header, short payload", "eyJ" + rep('h', 500) + "." + rep('p', 19) + " " + rep('p', 30), false},
        {"eyJ at the end of a long run", rep('h', 500) + "eyJ" + rep('h', 19) + "." + rep('p', 30), false},
        {"second header after a failed payload", "eyJ" + rep('h', 20) + ".ab eyJ" + rep('h', 20) + "." + rep('p', 20),
         true},
        {"ChatGPT login", real_login("amy@example.com").dump(2), true},
        {"empty", "", false},
    };
    return all;
}

TEST(SecretScanner, FindsBothFormsAndNoNearMissWhateverThePieces) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Stops at once on a disagreement, since the checks below would mean nothing with a wrong
        // expected value.
        ASSERT_EQ(oracle(c.text), c.expected) << "the case itself is wrong";
        EXPECT_EQ(contains_secret(c.text), c.expected);
        // With one byte at a time, each prefix is split at all its inner places, and no match can
        // lean on looking ahead within a piece.
        EXPECT_EQ(in_pieces(c.text, 1), c.expected);
        EXPECT_EQ(in_pieces(c.text, 7), c.expected);
        // Every place where a boundary can fall between two pieces.
        for (std::size_t cut = 1; cut < c.text.size(); ++cut) {
            // A new scanner for each cut: a match found in an earlier round would otherwise carry
            // over. The empty text has no cut, so the loop does not run for it.
            SecretScanner scanner;
            scanner.feed(std::string_view(c.text).substr(0, cut));
            scanner.feed(std::string_view(c.text).substr(cut));
            ASSERT_EQ(scanner.found(), c.expected) << "cut at " << cut;
        }
    }
}

TEST(SecretScanner, AgreesWithThePatternOnRandomTexts) {
    // Texts made of the pattern's own pieces, so that near-misses are common.
    const std::string alphabet = "sk-eyJ.aZ9_ \"";
    // The fixed seed makes a failure repeatable with the same standard library. Another library
    // may draw different texts, because the standard does not fix how the distributions use the
    // generator.
    std::mt19937 rng(20261215);
    // Both bounds are included, hence size() - 1 for the index. Pieces start at 1, as in_pieces()
    // cannot work with 0.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 160), piece(1, 40);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Each step adds one character and, one time in three, a run of up to 24 letters. A text
        // thus has at most 160 * 25 = 4000 characters, short enough for the oracle.
        const std::size_t n = length(rng);
        for (std::size_t i = 0; i < n; ++i) {
            // Runs of plain key characters make the lengths matter.
            if (rng() % 3 == 0) text += std::string(rng() % 25, 'a');
            text += alphabet[pick(rng)];
        }
        const bool expected = oracle(text);
        ASSERT_EQ(contains_secret(text), expected) << text;
        ASSERT_EQ(in_pieces(text, piece(rng)), expected) << text;
    }
}

class HasSecretTest : public CodexHomeTest {};

TEST_F(HasSecretTest, ReadsWholeFilesAndFindsAKeyAcrossThePieceBoundary) {
    fs::create_directories(home());
    struct File {
        const char* name;
        std::string bytes;
        bool expected;
    };
    const std::string filler = "# 設定\nmodel = \"gpt-5\"\n";
    // Grows past 200 KiB, which is more than three blocks of 64 KiB, so the key at the very end is
    // found only if the reader goes on to the last block.
    std::string big;
    while (big.size() < 200 * 1024) big += filler;
    // With 65536 - 5 spaces in front, `sk-` and two more characters end the first block and the
    // rest of the key opens the second. With 65536 - 30, the block ends after `eyJ` and 27 of the
    // 30 header characters, so the count must go on across the boundary.
    const std::vector<File> files = {
        // The reader takes 64 KiB at a time; these keys start a few bytes before that boundary.
        {"straddle-key.bak", std::string(65536 - 5, ' ') + KEY, true},
        {"straddle-jwt.bak", std::string(65536 - 30, ' ') + "eyJ" + rep('h', 30) + "." + rep('p', 25), true},
        {"near-miss.bak", std::string(65536 - 5, ' ') + "sk-" + rep('a', 15), false},
        {"key-at-end.bak", big + KEY, true},
        {"clean.bak", big, false},
        {"empty.bak", "", false},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        write_file(home() / f.name, f.bytes);
        EXPECT_EQ(has_secret(home() / f.name), f.expected);
    }
    // What cannot be read counts as clean.
    EXPECT_FALSE(has_secret(home() / "missing.bak"));
    // A folder may carry a .bak name too; it must give false and not an exception.
    fs::create_directories(home() / "folder.bak");
    EXPECT_FALSE(has_secret(home() / "folder.bak"));
}

class ScanSecretsTest : public CodexHomeTest {
protected:
    fs::path backups() const { return home() / path_from_utf8(BACKUP_DIR_NAME); }
    // Scans anew at each call, so a test can change the files in between. A missing id is recorded
    // as a failure here, since the empty item alone could pass for a place where nothing was
    // found.
    ScanItem item(std::string_view id) const {
        for (const ScanItem& i : scan_secrets(home()))
            if (i.id == id) return i;
        ADD_FAILURE() << "no item " << id;
        return {};
    }
};

// The positions are checked as well as the ids, because this order is part of the result;
// misc_rows() then puts auth before env.
TEST_F(ScanSecretsTest, ItemsComeInTheirOrderAndAnEmptyHomeIsClean) {
    const std::vector<ScanItem> items = scan_secrets(home());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, "backups");
    EXPECT_EQ(items[1].id, "env");
    EXPECT_EQ(items[2].id, "auth");
    for (const ScanItem& i : items) EXPECT_FALSE(i.found) << i.id;
    EXPECT_EQ(items[0].detail, "沒有備份");
    EXPECT_EQ(items[1].detail, "乾淨");
    EXPECT_EQ(items[2].detail, "乾淨");
}

TEST_F(ScanSecretsTest, BackupsCountOnlyBakFilesDirectlyInTheFolder) {
    fs::create_directories(backups() / "skills");
    write_file(backups() / "auth.json.20260101-000000.bak", "{\"OPENAI_API_KEY\": \"" + KEY + "\"}");
    write_file(backups() / "auth.json.20260102-000000.bak", real_login("amy@example.com").dump());
    write_file(backups() / "config.toml.20260101-000000.bak", "model = \"gpt-5\"\n");
    write_file(backups() / "notes.txt", KEY);                  // not a backup
    write_file(backups() / "skills" / "SKILL.md.1.bak", KEY);  // sub-folders are not searched
    // Five files hold something, but three count: notes.txt has no .bak ending and SKILL.md.1.bak
    // lies one level down. Of the three, the config.toml backup has no credential, which gives 2 /
    // 3.
    EXPECT_EQ(item("backups").detail, "2 / 3 份含明碼憑證");
    EXPECT_TRUE(item("backups").found);

    fs::remove(backups() / "auth.json.20260101-000000.bak");
    fs::remove(backups() / "auth.json.20260102-000000.bak");
    // The keys in notes.txt and in the sub-folder are still there and change neither number. A
    // backup without a credential stays in the total but does not make the item found.
    EXPECT_EQ(item("backups").detail, "0 / 1 份含明碼憑證");
    EXPECT_FALSE(item("backups").found);
}

TEST_F(ScanSecretsTest, EnvironmentRowNamesTheVariablesHoldingAKey) {
    struct EnvCase {
        const char* name;
        std::string config;
        bool found;
        std::string detail;
    };
    const std::vector<EnvCase> env_cases = {
        {"key and address",
         "[shell_environment_policy.set]\nOPENAI_API_KEY = \"" + KEY +
             "\"\nOPENAI_BASE_URL = \"https://relay.example/v1\"\n",
         true, "OPENAI_API_KEY"},
        {"all three, in their order",
         "[shell_environment_policy.set]\nOPENAI_API_KEY = \"" + KEY + "\"\nQERVO_API_KEY = \"" + KEY + "\"\n", true,
         "QERVO_API_KEY、OPENAI_API_KEY"},
        {"byte-order mark", "\xEF\xBB\xBF[shell_environment_policy.set]\nQERVO_API_KEY = \"" + KEY + "\"\n", true,
         "QERVO_API_KEY"},
        {"inline table", "shell_environment_policy = { set = { QERVO_API_KEY = \"" + KEY + "\" } }\n", true,
         "QERVO_API_KEY"},
        {"key spelled with an escape",
         "[shell_environment_policy.set]\nOPENAI_API_KEY = \"\\u0073k-" + KEY.substr(3) + "\"\n", true,
         "OPENAI_API_KEY"},
        {"user's reference", "[shell_environment_policy.set]\nOPENAI_API_KEY = \"$MY_KEY\"\n", false, "乾淨"},
        {"other variable with a key", "[shell_environment_policy.set]\nMY_KEY = \"" + KEY + "\"\n", false, "乾淨"},
        {"set is no table", "[shell_environment_policy]\nset = \"sk-x\"\n", false, "乾淨"},
        {"invalid TOML", "[shell_environment_policy.set]\nOPENAI_API_KEY = \"" + KEY + "\n", false, "乾淨"},
        {"invalid UTF-8", "[shell_environment_policy.set]\nOPENAI_API_KEY = \"" + KEY + "\"\n# \xff\n", false, "乾淨"},
    };
    for (const EnvCase& c : env_cases) {
        SCOPED_TRACE(c.name);
        write_codex_file(home(), "config.toml", c.config);
        const ScanItem env = item("env");
        EXPECT_EQ(env.found, c.found);
        EXPECT_EQ(env.detail, c.detail);
    }
}

TEST_F(ScanSecretsTest, AuthRowSaysWhatKindOfCredentialIsThere) {
    struct AuthCase {
        const char* name;
        std::string text;
        bool found;
        std::string detail;
    };
    // The kind is read from the JSON: tokens give the ChatGPT wording, and a null or absent
    // `tokens` beside a key gives "API Key". When the text is no JSON object, the key is still
    // found in the raw text, but only the general word can be given.
    const std::vector<AuthCase> auth_cases = {
        {"ChatGPT tokens", real_login("amy@example.com").dump(2), true, "ChatGPT 登入 token"},
        {"key with tokens null", "{\"OPENAI_API_KEY\": \"" + KEY + "\", \"tokens\": null}", true, "API Key"},
        {"key without tokens", "{\"OPENAI_API_KEY\": \"" + KEY + "\"}", true, "API Key"},
        {"no JSON object", "[\"" + KEY + "\"]", true, "憑證"},
        {"broken JSON", "{\"OPENAI_API_KEY\": \"" + KEY, true, "憑證"},
        {"empty object", "{}", false, "乾淨"},
    };
    for (const AuthCase& c : auth_cases) {
        SCOPED_TRACE(c.name);
        write_codex_file(home(), "auth.json", c.text);
        const ScanItem auth = item("auth");
        EXPECT_EQ(auth.found, c.found);
        EXPECT_EQ(auth.detail, c.detail);
    }
}

TEST(MiscRows, TitlesOrderAndBadgesFollowTheModeAndTheFindings) {
    const std::vector<ScanItem> dirty = {
        {"backups", true, "2 / 3 份含明碼憑證"}, {"env", true, "QERVO_API_KEY"}, {"auth", true, "API Key"}};
    // Folds a row into one line, so a mismatch shows the whole row at once. The badge part is left
    // out when there is none.
    auto summary = [](const std::vector<MiscRow>& rows) {
        std::vector<std::string> out;
        for (const MiscRow& r : rows)
            out.push_back(r.id + "|" + r.title + "|" + r.detail + "|" + (r.found ? "found" : "clean") +
                          (r.badge ? "|badge" : ""));
        return out;
    };
    // The badge depends on the mode as well as on the finding. In endpoint mode both auth and env
    // carry one; backups have none although they are found.
    EXPECT_THAT(summary(misc_rows(dirty, Mode::endpoint)),
                ElementsAre("backups|切換備份|2 / 3 份含明碼憑證|found", "auth|目前的登入資料|API Key|found|badge",
                            "env|config.toml 的環境變數|QERVO_API_KEY|found|badge"));
    // With a ChatGPT login the env row loses its badge and auth keeps it.
    EXPECT_THAT(summary(misc_rows(dirty, Mode::chatgpt)),
                ElementsAre("backups|切換備份|2 / 3 份含明碼憑證|found", "auth|目前的登入資料|API Key|found|badge",
                            "env|config.toml 的環境變數|QERVO_API_KEY|found"));
    // Logged out, no row has a badge, but what was found is still marked as found.
    EXPECT_THAT(summary(misc_rows(dirty, Mode::logged_out)),
                ElementsAre("backups|切換備份|2 / 3 份含明碼憑證|found", "auth|目前的登入資料|API Key|found",
                            "env|config.toml 的環境變數|QERVO_API_KEY|found"));
    const std::vector<ScanItem> clean = {
        {"backups", false, "沒有備份"}, {"env", false, "乾淨"}, {"auth", false, "乾淨"}};
    // Same mode as the first check, so the missing badges here come from the findings alone.
    EXPECT_THAT(summary(misc_rows(clean, Mode::endpoint)),
                ElementsAre("backups|切換備份|沒有備份|clean", "auth|目前的登入資料|乾淨|clean",
                            "env|config.toml 的環境變數|乾淨|clean"));
    EXPECT_EQ(misc_rows(dirty, Mode::endpoint)[0].explanation,
              "每次切換前的快照，只用來還原設定。清掉不影響切換，之後切換會再自動備份。");
}

}  // namespace
}  // namespace tollvane::test
