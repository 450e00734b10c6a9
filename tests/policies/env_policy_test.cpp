/*
 * Checks how apply_env_policy edits the [shell_environment_policy.set] table of a TOML text and
 * which names it reports as left alone. Most tests hand rows to run_cases, which applies the
 * policy to a fresh document and compares the returned names and the parsed table with the row.
 * Where layout matters, the raw text is compared instead. The last tests cover the log lines built
 * from the reported names, and the set of own values gathered from a Store and the auth key.
 */
#include "policies/env_policy.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/temp_dir.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {

using Names = std::vector<std::string>;
// The order counts: reported names are compared as vectors, so expected lists follow this order
// whatever order the lines have in the text.
const Names ALL = {"QERVO_API_KEY", "OPENAI_API_KEY", "OPENAI_BASE_URL"};

const std::string KEY = "sk-endpoint-key-1";
const std::string URL = "https://relay.example/v1";

// The [shell_environment_policy.set] table of a text, keys sorted; null when the table is absent.
nlohmann::json env_table(const std::string& text) {
    const nlohmann::json doc = nlohmann::json::parse(parse_toml(text).dump());
    // Null and an empty object are different results: a table that lost its last entry but kept
    // its header equals object(), while a text without the table gives null.
    if (!doc.contains("shell_environment_policy") || !doc["shell_environment_policy"].contains("set")) return nullptr;
    return doc["shell_environment_policy"]["set"];
}

// Rows fill this by position, so the field order must match them. Values in own are compared as
// plain text, those in fps by fingerprint; a match in either marks a value as replaceable.
struct Case {
    const char* name;
    std::string input;
    bool enabled;
    std::string key;
    std::string url;
    std::set<std::string> own;
    bool force;
    std::set<std::string> fps;
    nlohmann::json table;  // expected content of the table afterwards
    Names skipped;
};

void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TomlDoc doc(c.input);
        const Names skipped = apply_env_policy(
            doc, {.enabled = c.enabled, .key = c.key, .base_url = c.url, .own_values = c.own, .own_fingerprints = c.fps, .force = c.force});
        EXPECT_EQ(skipped, c.skipped);
        // A failed ASSERT returns from run_cases, so broken output does not reach the parser in
        // env_table; the remaining rows of this call are not run either.
        ASSERT_TRUE(toml_parses(doc.text())) << doc.text();
        EXPECT_EQ(env_table(doc.text()), c.table) << doc.text();
    }
}

TEST(ApplyEnvPolicy, InlineAndDottedTablesAreLeftWhole) {
    const std::string forms[] = {
        "[shell_environment_policy]\ninherit = \"all\"\nset = { OPENAI_API_KEY = \"sk-mine\" }\n",
        "shell_environment_policy = { set = { OPENAI_API_KEY = \"sk-mine\" } }\n",
        "shell_environment_policy.set.OPENAI_API_KEY = \"sk-mine\"\n",
        "[shell_environment_policy]\nset.OPENAI_API_KEY = \"sk-mine\"\n",
        "[[shell_environment_policy.set]]\nOPENAI_API_KEY = \"sk-mine\"\n",
    };
    for (const std::string& input : forms) {
        SCOPED_TRACE(input);
        for (const bool enabled : {true, false}) {
            TomlDoc doc(input);
            // Even a force or an own value does not open an inline table.
            const Names skipped = apply_env_policy(
                doc, {.enabled = enabled, .key = enabled ? KEY : "", .base_url = URL, .own_values = {"sk-mine"}, .force = !enabled});
            // When enabled, all three names come back although the text holds only OPENAI_API_KEY,
            // since none could be written. When disabled, nothing is reported although sk-mine
            // stays in place.
            EXPECT_EQ(skipped, enabled ? ALL : Names{});
            EXPECT_EQ(doc.text(), input);
        }
    }
}

TEST(ApplyEnvPolicy, SwitchingToAnEndpoint) {
    const std::string header = "[shell_environment_policy.set]\n";
    const nlohmann::json all_set = {{"QERVO_API_KEY", KEY}, {"OPENAI_API_KEY", KEY}, {"OPENAI_BASE_URL", URL}};
    run_cases({
        {"no table: created with all three", "model = \"m\"\n", true, KEY, URL + "//", {}, false, {}, all_set, {}},
        {"other variables stay",
         header + "PATH_EXTRA = \"x\"\n",
         true,
         KEY,
         URL,
         {},
         false,
         {},
         {{"PATH_EXTRA", "x"}, {"QERVO_API_KEY", KEY}, {"OPENAI_API_KEY", KEY}, {"OPENAI_BASE_URL", URL}},
         {}},
        {"the user's own key keeps the address unwritten; both reported",
         header + "OPENAI_API_KEY = \"sk-users-own\"\n",
         true,
         KEY,
         URL,
         {KEY, URL},
         false,
         {},
         {{"QERVO_API_KEY", KEY}, {"OPENAI_API_KEY", "sk-users-own"}},
         {"OPENAI_API_KEY", "OPENAI_BASE_URL"}},
        {"values of another known endpoint are replaced",
         header +
             "QERVO_API_KEY = \"sk-other\"\nOPENAI_API_KEY = \"sk-other\"\nOPENAI_BASE_URL = \"https://b.example/\"\n",
         true,
         KEY,
         URL,
         {"sk-other", "https://b.example"},
         false,
         {},
         all_set,
         {}},
        {"a value already wanted is no one else's",
         header + "QERVO_API_KEY = \"" + KEY + "\"\nOPENAI_API_KEY = 'sk-foreign'\nOPENAI_BASE_URL = \"" + URL + "\"\n",
         true,
         KEY,
         URL,
         {},
         false,
         {},
         {{"QERVO_API_KEY", KEY}, {"OPENAI_API_KEY", "sk-foreign"}, {"OPENAI_BASE_URL", URL}},
         {"OPENAI_API_KEY", "OPENAI_BASE_URL"}},
        {"a value that is not text is the user's",
         header + "OPENAI_BASE_URL = 5\n",
         true,
         KEY,
         URL,
         {"5"},
         false,
         {},
         {{"QERVO_API_KEY", KEY}, {"OPENAI_BASE_URL", 5}},
         {"OPENAI_API_KEY", "OPENAI_BASE_URL"}},
        {"no key: nothing to write, own values removed",
         header + "QERVO_API_KEY = \"sk-old\"\n",
         true,
         "",
         URL,
         {"sk-old"},
         false,
         {},
         nlohmann::json::object(),
         {}},
    });
}

TEST(ApplyEnvPolicy, SwitchingAway) {
    const std::string header = "[shell_environment_policy.set]\n";
    const std::string written = header + "QERVO_API_KEY = \"" + KEY +
                                "\"\nOPENAI_API_KEY = \"sk-users-own\"\nOPENAI_BASE_URL = \"" + URL +
                                "\"\nEDITOR = \"vim\"\n";
    // The address ends in a slash but the fingerprint below is taken without one, so a match needs
    // the slash trimmed before hashing.
    const std::string old_values = header +
                                   "QERVO_API_KEY = \"sk-deleted\"\nOPENAI_API_KEY = \"sk-deleted\"\n"
                                   "OPENAI_BASE_URL = \"https://gone.example/v1/\"\n";
    // With enabled off, a value goes if own, fps or force covers it; what is left of the three
    // names is reported. Passing KEY and URL does not change that. Force on a text without the
    // table creates none, hence the expected null.
    run_cases({
        {"own values removed, the user's reported",
         written,
         false,
         "",
         "",
         {KEY, URL},
         false,
         {},
         {{"OPENAI_API_KEY", "sk-users-own"}, {"EDITOR", "vim"}},
         {"OPENAI_API_KEY"}},
        {"a deleted endpoint's values by fingerprint",
         old_values,
         false,
         "",
         "",
         {},
         false,
         {Store::key_fingerprint("sk-deleted"), Store::key_fingerprint("https://gone.example/v1")},
         nlohmann::json::object(),
         {}},
        {"unknown fingerprints: all reported",
         old_values,
         false,
         "",
         "",
         {},
         false,
         {Store::key_fingerprint("sk-x")},
         {{"QERVO_API_KEY", "sk-deleted"},
          {"OPENAI_API_KEY", "sk-deleted"},
          {"OPENAI_BASE_URL", "https://gone.example/v1/"}},
         ALL},
        {"a trailing slash still counts as own",
         header + "OPENAI_BASE_URL = \"" + URL + "///\"\n",
         false,
         "",
         "",
         {URL},
         false,
         {},
         nlohmann::json::object(),
         {}},
        {"force removes all three whatever they hold",
         written + "[other]\nx = 1\n",
         false,
         "",
         "",
         {},
         true,
         {},
         {{"EDITOR", "vim"}},
         {}},
        {"policy off at an endpoint switch",
         written,
         false,
         KEY,
         URL,
         {KEY, URL},
         false,
         {},
         {{"OPENAI_API_KEY", "sk-users-own"}, {"EDITOR", "vim"}},
         {"OPENAI_API_KEY"}},
        {"absent names are skipped silently", "model = \"m\"\n", false, "", "", {}, true, {}, nullptr, {}},
    });
}

// OpenAI's clients send OPENAI_API_KEY to OPENAI_BASE_URL, so the two are written together or not at
// all; QERVO_API_KEY goes its own way. Every combination of owned, foreign and absent, both directions.
TEST(ApplyEnvPolicy, KeyAndAddressAreWrittenAsAPair) {
    enum Held { ABSENT, OWNED, FOREIGN };
    const char* held_name[] = {"absent", "owned", "foreign"};
    const std::set<std::string> own = {"sk-old-relay-key", "https://old.example/v1", KEY, URL};
    // ABSENT would come out as foreign here, so callers test for it first.
    const auto value = [](Held held, const std::string& owned, const std::string& foreign) {
        return held == OWNED ? nlohmann::json(owned) : nlohmann::json(foreign);
    };
    // QERVO_API_KEY is tried only as owned or foreign, so the table has at least one entry in
    // every text: 2 x 3 x 3 gives 18 texts, each run in both directions.
    for (const Held qervo : {OWNED, FOREIGN}) {
        for (const Held api_key : {ABSENT, OWNED, FOREIGN}) {
            for (const Held base_url : {ABSENT, OWNED, FOREIGN}) {
                SCOPED_TRACE(std::string("QERVO ") + held_name[qervo] + ", key " + held_name[api_key] + ", url " +
                             held_name[base_url]);
                nlohmann::json before = nlohmann::json::object();
                before["QERVO_API_KEY"] = value(qervo, "sk-old-relay-key", "sk-users-qervo");
                if (api_key != ABSENT) before["OPENAI_API_KEY"] = value(api_key, "sk-old-relay-key", "sk-users-own");
                if (base_url != ABSENT)
                    before["OPENAI_BASE_URL"] =
                        value(base_url, "https://old.example/v1", "https://proxy.users.example");
                std::string text = "[shell_environment_policy.set]\n";
                // items() runs in sorted order, so QERVO_API_KEY comes last in the text but first
                // in the expected reports. For these plain values a dumped JSON string is also a
                // valid TOML string.
                for (const auto& [name, v] : before.items()) text += name + " = " + v.dump() + "\n";

                // Switching to an endpoint.
                const bool pair_foreign = api_key == FOREIGN || base_url == FOREIGN;
                nlohmann::json written = before;
                Names skipped;
                if (qervo == OWNED)
                    written["QERVO_API_KEY"] = KEY;
                else
                    skipped.push_back("QERVO_API_KEY");
                // One foreign half blocks both, and both are reported even if the other is absent.
                // With an owned key and a foreign address, sk-old-relay-key stays under
                // OPENAI_API_KEY.
                if (pair_foreign) {
                    skipped.insert(skipped.end(), {"OPENAI_API_KEY", "OPENAI_BASE_URL"});
                } else {
                    written["OPENAI_API_KEY"] = KEY;
                    written["OPENAI_BASE_URL"] = URL;
                }
                run_cases({{"to an endpoint", text, true, KEY, URL, own, false, {}, written, skipped}});

                // Switching away: each owned value goes, each foreign one stays and is reported.
                nlohmann::json kept = nlohmann::json::object();
                Names reported;
                // Removal does not pair the names: with an owned key and a foreign address, the
                // key goes and the address is kept and reported. The names are listed in the order
                // of ALL because reported is compared as a vector.
                for (const auto& [name, held] : {std::pair<std::string, Held>{"QERVO_API_KEY", qervo},
                                                 {"OPENAI_API_KEY", api_key},
                                                 {"OPENAI_BASE_URL", base_url}}) {
                    if (held != FOREIGN) continue;
                    kept[name] = before[name];
                    reported.push_back(name);
                }
                run_cases({{"away", text, false, "", "", own, false, {}, kept, reported}});
            }
        }
    }
}

TEST(ApplyEnvPolicy, EmptiedTableKeepsItsHeader) {
    TomlDoc doc("model = \"m\"\n\n[shell_environment_policy.set]\nQERVO_API_KEY = \"" + KEY +
                "\"\n\n[projects.'C:\\x']\ntrust_level = \"trusted\"\n");
    // The fields left out take their defaults, which here amounts to a removal. One line goes; the
    // header, the blank line and the next table must stay character for character.
    EXPECT_EQ(apply_env_policy(doc, {.own_values = {KEY}}), Names{});
    EXPECT_EQ(doc.text(),
              "model = \"m\"\n\n[shell_environment_policy.set]\n\n[projects.'C:\\x']\ntrust_level = \"trusted\"\n");
}

TEST(ApplyEnvPolicy, RoundTripWithTheUsersOwnKey) {
    TomlDoc doc("[shell_environment_policy.set]\nOPENAI_API_KEY = \"sk-users-own\"\n");
    EXPECT_EQ(apply_env_policy(doc, {.enabled = true, .key = KEY, .base_url = URL, .own_values = {KEY, URL}}), (Names{"OPENAI_API_KEY", "OPENAI_BASE_URL"}));
    // Works on the text the first call left, where only QERVO_API_KEY was added, and recognises
    // KEY by fingerprint alone. OPENAI_BASE_URL is no longer reported because it was not written
    // and so is absent.
    EXPECT_EQ(apply_env_policy(doc, {.own_fingerprints = {Store::key_fingerprint(KEY), Store::key_fingerprint(URL)}}),
              Names{"OPENAI_API_KEY"});
    EXPECT_EQ(doc.text(), "[shell_environment_policy.set]\nOPENAI_API_KEY = \"sk-users-own\"\n");
}

TEST(EnvPolicyTexts, LogLines) {
    // The argument holds the skipped names and the line lists the others; with all three skipped
    // there is nothing to announce and the result is empty.
    EXPECT_EQ(env_written_line({}), "已寫入環境變數 QERVO_API_KEY、OPENAI_API_KEY、OPENAI_BASE_URL");
    EXPECT_EQ(env_written_line({"OPENAI_API_KEY"}), "已寫入環境變數 QERVO_API_KEY、OPENAI_BASE_URL");
    EXPECT_EQ(env_written_line(ALL), "");

    std::vector<std::string> lines;
    const LogFn log = [&](const std::string& line) { lines.push_back(line); };
    // An empty list must not call log at all, while two skipped names share a single line.
    log_env_skipped({}, log);
    EXPECT_TRUE(lines.empty());
    log_env_skipped({"OPENAI_API_KEY", "OPENAI_BASE_URL"}, log);
    EXPECT_EQ(lines, Names{"沒有動環境變數 OPENAI_API_KEY、OPENAI_BASE_URL："
                           "那是你自己設定的值（或用了內嵌寫法），工具不覆蓋也不刪除"});

    EXPECT_EQ(env_toggled_log(true), "環境變數注入已開啟（下次切換到 Qervo 時生效）");
    EXPECT_EQ(env_toggled_log(false), "環境變數注入已關閉（下次切換到 Qervo 時生效）");
}

class OwnedEnvValues : public test::TempDirTest {};

TEST_F(OwnedEnvValues, ComeFromTheStoreAndAuth) {
    Store store(dir / "profiles.json", "PC1|alice");
    // The second endpoint has an empty address and gets an empty key below, so it contributes
    // nothing. The third has a numeric id and no name, yet its address still counts. The first
    // address is expected without its trailing slashes.
    EndpointList list = {
        Endpoint::from_json({{"id", "qervo"}, {"name", "Qervo"}, {"base_url", "https://relay.example/v1//"}}),
        Endpoint::from_json({{"id", "node1"}, {"name", "no key"}, {"base_url", ""}}),
        Endpoint::from_json({{"id", 7}, {"base_url", "https://odd.example"}}),
    };
    store.save_endpoints(list);
    store.set_endpoint_key("qervo", "sk-qervo-key");
    store.set_endpoint_key("node1", "");
    EXPECT_EQ(owned_env_values(store, "sk-in-auth"),
              (std::set<std::string>{"sk-qervo-key", "https://relay.example/v1", "https://odd.example", "sk-in-auth"}));
    // An empty auth key is left out and does not enter the set as an empty string, which would
    // otherwise make it a fourth member.
    EXPECT_EQ(owned_env_values(store, ""),
              (std::set<std::string>{"sk-qervo-key", "https://relay.example/v1", "https://odd.example"}));
}

}  // namespace
}  // namespace tollvane
