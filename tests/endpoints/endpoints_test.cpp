/*
 * Checks the endpoint layer through its free functions and the Endpoint type, without network or
 * disk. Records are mostly built as JSON and read with Endpoint::from_json, then passed to the
 * functions that name, compare, validate or convert them, so the reading rules lie under nearly
 * every test here. Expected JSON is compared as dumped text, which makes member order part of what
 * is checked. Visible texts are expected in Chinese unless a test holds an EnglishTexts object,
 * and they must be Chinese again once that object is gone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "endpoints/endpoints.h"
#include "secrets/secrets.h"
#include "support/english.h"

namespace tollvane {
namespace {

// Goes through from_json rather than setting fields, so the tests see records as they are read.
// requires_openai_auth, model, effort and usage_path are left out of the JSON and take their
// fallbacks. wire_api is a value that validate_endpoint accepts; a test that needs another one
// overwrites it afterwards.
Endpoint record(const std::string& id, const std::string& name, const std::string& base_url,
                const std::string& provider = "") {
    ordered_json r = ordered_json::object();
    r["id"] = id;
    r["name"] = name;
    r["provider"] = provider;
    r["base_url"] = base_url;
    r["wire_api"] = "responses";
    return Endpoint::from_json(r);
}

TEST(Endpoints, AddressesShareTheConfiguredHosts) {
    // The expected addresses are put together from the host constants, so changing a host in one
    // place but not in the full address fails here.
    const std::string op = "https://" + std::string(OPERATOR_HOST);
    EXPECT_EQ(QERVO_BASE_URL, op + "/qervollmapi/v1");
    EXPECT_EQ(BRISOLT_BASE_URL, op + "/brisoltapi/v1");
    EXPECT_EQ(OPENAI_OFFICIAL_URL, "https://" + std::string(OPENAI_API_HOST) + "/v1");
    EXPECT_EQ(OPENAI_KEYS_PAGE, "https://" + std::string(OPENAI_PLATFORM_HOST) + "/api-keys");
}

TEST(Endpoints, DefaultRecordAndTemplates) {
    const EndpointList defaults = DEFAULT_ENDPOINTS();
    ASSERT_EQ(defaults.size(), 1u);
    // The dump fixes the order of the members as well as their values, because ordered_json keeps
    // insertion order. A new member, or one that moves, has to be changed here too.
    EXPECT_EQ(defaults[0].to_json().dump(),
              R"({"id":"qervo","name":"Qervo API 節點","provider":"custom","base_url":")" +
                  std::string(QERVO_BASE_URL) +
                  R"(","wire_api":"responses","requires_openai_auth":true,"model":"gpt-5.6-luna","effort":"high",)"
                  R"("usage_path":"/me/usage"})");

    const auto& templates = NODE_TEMPLATES();
    ASSERT_EQ(templates.size(), 4u);
    const char* keys[] = {"qervo", "brisolt", "openai", "blank"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(templates[i].key, keys[i]);
        // Compares addresses, not contents: node_template must return a reference into the table
        // of NODE_TEMPLATES, not to a copy.
        EXPECT_EQ(&node_template(keys[i]), &templates[i]);
        EXPECT_EQ(templates[i].fill.wire_api, "responses");
        EXPECT_EQ(templates[i].fill.requires_openai_auth, true);
    }
    const Endpoint& qervo_fill = templates[0].fill;
    // The first preset and the default record must stay equal in these five members. Otherwise a
    // relay made from the preset would differ from the one that DEFAULT_ENDPOINTS gives.
    EXPECT_EQ(qervo_fill.name, defaults[0].name);
    EXPECT_EQ(qervo_fill.base_url, defaults[0].base_url);
    EXPECT_EQ(qervo_fill.usage_path, defaults[0].usage_path);
    EXPECT_EQ(qervo_fill.model, defaults[0].model);
    EXPECT_EQ(qervo_fill.effort, defaults[0].effort);
    EXPECT_EQ(templates[1].note,
              "Qervo的 BrisoltAPI，可以查剩餘額度。\nKey 用推薦碼領取（格式 sk-brisolt-…）。\n"
              "不支援畫圖；模型不能用時，按「更新清單」看有哪些。");
    EXPECT_EQ(templates[1].key_page, BRISOLT_KEY_PAGE);
    EXPECT_EQ(templates[2].fill.base_url, OPENAI_OFFICIAL_URL);
    EXPECT_EQ(templates[2].fill.usage_path, "");
    EXPECT_EQ(templates[3].label, "其他");
    EXPECT_EQ(templates[3].key_page, "");
    // The blank preset starts with the bare scheme, which validate_endpoint refuses as it stands,
    // so a host has to be added before the record passes.
    EXPECT_EQ(templates[3].fill.base_url, "https://");
}

// A hand-edited record reads the same to every layer: numbers as their text, other non-strings as unset.
TEST(Endpoints, MembersReadByOneRule) {
    struct Case {
        const char* name;
        ordered_json value;
        std::string text;
        // The fallback is true so that a real false stands out: the empty string, zero and false
        // read as false, while null reads as true because it takes the fallback.
        bool flag;  // with fallback true
    };
    const Case cases[] = {
        {"string", " Lab ", " Lab ", true},
        {"empty string", "", "", false},
        {"whole number", 7, "7", true},
        {"zero", 0, "0", false},
        {"negative", -3, "-3", true},
        {"large unsigned", 18446744073709551615u, "18446744073709551615", true},
        {"fraction", 1.5, "1.5", true},
        {"true", true, "", true},
        {"false", false, "", false},
        {"null", nullptr, "", true},
        {"list", ordered_json::array({"a"}), "", true},
        {"object", ordered_json{{"a", 1}}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One value goes into all four members, so the functions on raw JSON and the typed
        // Endpoint are checked against the same expectation and cannot drift apart.
        const ordered_json r = {{"id", c.value}, {"name", c.value}, {"model", c.value}, {"flag", c.value}};
        EXPECT_EQ(endpoint_text(r, "model"), c.text);
        EXPECT_EQ(endpoint_id(r), c.text);
        // An empty id matches nothing, not even an empty search. Without this rule, looking for ""
        // would find the first record that has no id.
        EXPECT_EQ(endpoint_has_id(r, c.text), !c.text.empty());
        EXPECT_EQ(endpoint_flag(r, "flag", true), c.flag);
        const Endpoint typed = Endpoint::from_json(r);
        EXPECT_EQ(typed.id, c.text);
        EXPECT_EQ(typed.model, c.text);
        EXPECT_EQ(typed.has_id(c.text), !c.text.empty());
        // With equal id and name this only shows that title gives the shared text. The choice
        // between them is checked further down, where a name of true reads as unset and the id 7
        // is used.
        EXPECT_EQ(typed.title(), c.text);
        EXPECT_EQ(text_or(typed.model, "m"), c.text.empty() ? "m" : c.text);
    }
    const ordered_json missing = ordered_json::object();
    EXPECT_EQ(endpoint_id(missing), "");
    EXPECT_FALSE(endpoint_has_id(missing, ""));
    EXPECT_FALSE(endpoint_flag(missing, "flag", false));
    EXPECT_TRUE(endpoint_flag(missing, "flag", true));
    EXPECT_EQ(Endpoint::from_json({{"id", 7}, {"name", true}}).title(), "7");
    // Ids are compared as text, not as numbers: 7 becomes "7", which is not "07".
    EXPECT_FALSE(endpoint_has_id({{"id", 7}}, "07"));
}

// An edit writes only the members whose value changed, as strings and booleans, in the member's place
// or after the others; what reading cannot tell apart stays as written.
TEST(Endpoints, WritingBackChangesOnlyEditedMembers) {
    // Each odd member reads as something plain: id 7 as "7", name true and model null as "",
    // effort 3 as "3", and "yes" as a true flag.
    const ordered_json hand = ordered_json::parse(
        R"({"x": 1, "id": 7, "name": true, "model": null, "requires_openai_auth": "yes", "effort": 3})");
    struct Case {
        const char* label;
        std::function<void(Endpoint&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"no edit", [](Endpoint&) {},
         R"({"x": 1, "id": 7, "name": true, "model": null, "requires_openai_auth": "yes", "effort": 3})"},
        {"same values",
         [](Endpoint& e) {
             // Assigns exactly what reading gave, so nothing counts as an edit. Writing "" over
             // name or "3" over effort here would rewrite the user's file for no change.
             e.name = "";
             e.effort = "3";
             e.requires_openai_auth = true;
         },
         R"({"x": 1, "id": 7, "name": true, "model": null, "requires_openai_auth": "yes", "effort": 3})"},
        {"members in place",
         [](Endpoint& e) {
             // These values differ from what was read, so null, "yes" and 3 are replaced where
             // they stand, while id and name keep their original types.
             e.model = "m";
             e.effort = "low";
             e.requires_openai_auth = false;
         },
         R"({"x": 1, "id": 7, "name": true, "model": "m", "requires_openai_auth": false, "effort": "low"})"},
        {"new members after the others",
         [](Endpoint& e) {
             // Only edited members are added: base_url and wire_api are missing from the JSON too,
             // and stay missing because nobody set them.
             e.usage_path = "/u";
             e.provider = "p";
             e.adopted = true;
         },
         R"({"x": 1, "id": 7, "name": true, "model": null, "requires_openai_auth": "yes", "effort": 3,)"
         R"( "usage_path": "/u", "provider": "p", "adopted": true})"},
        {"cleared text", [](Endpoint& e) { e.id = ""; },
         R"({"x": 1, "id": "", "name": true, "model": null, "requires_openai_auth": "yes", "effort": 3})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Endpoint e = Endpoint::from_json(hand);
        c.edit(e);
        // Parsing and dumping the expected text evens out the spaces but keeps the member order,
        // so a member written in the wrong place still fails.
        EXPECT_EQ(e.to_json().dump(), ordered_json::parse(c.expected).dump());
    }

    // A record the tool makes has every member; "adopted" only when set.
    Endpoint made;
    made.id = "node1";
    made.name = "N";
    // With no JSON behind it, the record writes its unset texts as "" and its auth flag as true,
    // the default of the type.
    EXPECT_EQ(made.to_json().dump(),
              R"({"id":"node1","name":"N","base_url":"","wire_api":"","requires_openai_auth":true,"model":"",)"
              R"("effort":"","usage_path":"","provider":""})");
}

TEST(Endpoints, NewIdTakesTheSmallestFreeNumber) {
    EXPECT_EQ(new_endpoint_id({}), "node1");
    // "qervo" uses up no number, and 1 and 3 are taken, so the gap at 2 is filled instead of going
    // on to 4.
    EXPECT_EQ(new_endpoint_id({record("qervo", "", ""), record("node1", "", ""), record("node3", "", "")}), "node2");
    // The list order does not matter: 2 comes first here, yet both 1 and 2 are seen as taken.
    EXPECT_EQ(new_endpoint_id({record("node2", "", ""), record("node1", "", "")}), "node3");
}

TEST(Endpoints, DeriveProvider) {
    struct Case {
        std::string id, provider;
        std::vector<std::string> other_providers;
        std::string expected;
    };
    // Numbers are appended to the base, not counted up from it. With "node1" and "NODE12" taken,
    // the base node1 is tried first, then node12, which is taken when case is ignored, and then
    // node13.
    const Case cases[] = {
        {"qervo", "custom", {"node1"}, "custom"},      // existing ids stay
        {"node1", "", {"custom"}, "node1"},            // new endpoint: its id
        {"node1", "  my_relay-2 ", {}, "my_relay-2"},  // trimmed
        {"node1", "", {"node1"}, "node12"},            // numbers start at 2
        {"node1", "", {"node1", "NODE12"}, "node13"},  // compared without case
        {"ollama", "", {}, "ollama-custom"},           // reserved
        {"Ollama", "", {}, "Ollama-custom"},           // the result keeps the base's case
        {"node2", "Custom", {"custom"}, "node2"},      // taken ignoring case
        {"node2", "OpenAI", {}, "node2"},              // reserved ids are never kept
        {"node2", "my relay", {}, "node2"},            // a space is not allowed
        {"node2", "my.relay", {}, "node2"},            // nor a dot
        {"no de/3", "", {}, "node3"},                  // id cleaned
        {"節點", "", {}, "node"},                      // nothing left of the id
        {"", "", {"node", "node2"}, "node3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + "/" + c.provider);
        EndpointList others;
        // Only the provider of the other records varies; they all share the id "x", so a clash can
        // come only from the provider.
        for (const auto& p : c.other_providers) others.push_back(record("x", "x", "", p));
        EXPECT_EQ(derive_provider(record(c.id, "n", "", c.provider), others), c.expected);
    }
    // A record without a provider member, among others without one.
    EXPECT_EQ(derive_provider(Endpoint::from_json({{"id", "node4"}}), {Endpoint::from_json({{"id", "qervo"}})}),
              "node4");
}

TEST(Endpoints, ProviderTable) {
    Endpoint r = record("node1", "我的節點", "https://relay.test/v1//");
    // The table must say "responses" even though the record says "chat": the record's wire_api is
    // not copied. The two slashes at the end of the address are dropped as well.
    r.wire_api = "chat";
    r.requires_openai_auth = false;
    const ProviderTable expected = {{"name", std::string("我的節點")},
                                    {"base_url", std::string("https://relay.test/v1")},
                                    {"requires_openai_auth", false},
                                    {"wire_api", std::string("responses")}};
    EXPECT_EQ(endpoint_provider_table(r), expected);

    // Fallbacks: name from id, then "custom"; the auth flag true when absent.
    const ProviderTable bare = endpoint_provider_table(Endpoint::from_json({{"id", "node7"}}));
    // The entries are reached by position, so their order is part of the check: name, base_url,
    // requires_openai_auth, wire_api.
    EXPECT_EQ(bare[0].second, ProviderValue(std::string("node7")));
    EXPECT_EQ(bare[2].second, ProviderValue(true));
    EXPECT_EQ(endpoint_provider_table(Endpoint::from_json(ordered_json::object()))[0].second,
              ProviderValue(std::string("custom")));
}

TEST(Endpoints, UrlJoinAndMatching) {
    // The join leaves exactly one slash, whether both sides bring one or neither does.
    EXPECT_EQ(endpoint_url(record("a", "a", "https://h/v1/"), "/me/usage"), "https://h/v1/me/usage");
    EXPECT_EQ(endpoint_url(record("a", "a", "https://h/v1"), "me"), "https://h/v1/me");

    // "a" and "c" are the same address when case is ignored, so a match shows which of them wins;
    // "b" differs only in its scheme.
    const EndpointList list = {record("a", "A", "https://Relay.test/v1"), record("b", "B", "http://relay.test/v1"),
                               record("c", "C", "https://relay.test/v1")};
    EXPECT_EQ(match_endpoint(list, "https://relay.test/V1//").value().id, "a");  // first in list order
    EXPECT_EQ(match_endpoint(list, "http://relay.test/v1").value().id, "b");
    // Addresses are compared as text after case and end slashes are evened out. The default port
    // is not removed, so ":443" makes a different address.
    EXPECT_FALSE(match_endpoint(list, "https://relay.test:443/v1"));
    EXPECT_FALSE(match_endpoint(list, ""));
    EXPECT_FALSE(match_endpoint({Endpoint::from_json({{"id", "x"}})}, "/"));  // absent base_url never matches a URL
}

TEST(Endpoints, Validation) {
    const EndpointList others = {record("qervo", "Qervo API 節點", "https://relay.test/v1")};
    struct Case {
        std::string name, url, wire;
        // Empty when the record is accepted.
        std::string message;
    };
    const Case cases[] = {
        {"  ", "https://x/v1", "responses", "名稱不能空白。"},
        {"新節點", " \t", "responses", "呼叫網址不能空白。"},
        {"新節點", "https://", "responses", "呼叫網址要以 http:// 或 https:// 開頭。"},
        {"新節點", "https:///v1", "responses", "呼叫網址要以 http:// 或 https:// 開頭。"},
        {"新節點", "https:// x", "responses", "呼叫網址要以 http:// 或 https:// 開頭。"},
        {"新節點", "ftp://x/v1", "responses", "呼叫網址要以 http:// 或 https:// 開頭。"},
        {"新節點", "HTTPS://x/v1", "responses", "呼叫網址要以 http:// 或 https:// 開頭。"},
        {" Qervo API 節點 ", "https://x/v1", "responses", "已經有一個節點叫「Qervo API 節點」了，換個名字。"},
        {"新節點", " HTTPS://relay.test/V1/ ", "responses", "呼叫網址要以 http:// 或 https:// 開頭。"},
        {"新節點", "https://Relay.Test/v1/", "responses", "這個網址已經被節點「Qervo API 節點」用了。"},
        {"新節點", "https://x/v1", "chat", "API 格式只能是 responses（新版 Codex 已經不支援 chat）。"},
        {"qervo api 節點", "http://x:8080/a/v1", "responses", ""},  // names differ in case only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.url);
        Endpoint r = record("node1", c.name, c.url);
        r.wire_api = c.wire;
        EXPECT_EQ(validate_endpoint(r, others), c.message);
    }
}

TEST(Endpoints, ValidationAndPresetsReadInEnglish) {
    {
        // Lives only to the end of the inner block. The checks after that block rely on the texts
        // being Chinese again.
        const test::EnglishTexts english;
        const EndpointList others = {record("qervo", "Qervo API relay", "https://relay.test/v1")};
        EXPECT_EQ(validate_endpoint(record("n1", " Qervo API relay ", "https://x/v1"), others),
                  "A relay named \"Qervo API relay\" already exists; choose another name.");
        EXPECT_EQ(validate_endpoint(record("n1", "New", "https://Relay.test/v1/"), others),
                  "The relay \"Qervo API relay\" already uses this address.");
        EXPECT_EQ(DEFAULT_ENDPOINTS().front().name, "Qervo API relay");
        const NodeTemplate& brisolt = node_template("brisolt");
        EXPECT_EQ(brisolt.fill.name, "BrisoltAPI relay");
        EXPECT_NE(brisolt.note.find("(it looks like " + std::string(NODE_KEY_PREFIXES[0]) + "…)"), std::string::npos)
            << brisolt.note;
        EXPECT_EQ(node_template("blank").label, "Other");
    }
    // The presets read in English earlier do not stay: Chinese is read again in Chinese.
    EXPECT_EQ(node_template("brisolt").fill.name, "BrisoltAPI 節點");
    EXPECT_EQ(node_template("blank").label, "其他");
}

TEST(Endpoints, TemplatesTakenAndPreselected) {
    // The first preset is offered while no relay uses its address. Once the default record holds
    // it, the choice falls to "blank", not to the next preset in the table.
    EXPECT_EQ(default_template({}), "qervo");
    EXPECT_EQ(default_template(DEFAULT_ENDPOINTS()), "blank");
    // The extra end slash must not hide that the preset's address is in use.
    const EndpointList with_openai = {record("node1", "OpenAI", std::string(OPENAI_OFFICIAL_URL) + "/")};
    EXPECT_EQ(template_taken(node_template("openai"), with_openai).value().id, "node1");
    EXPECT_FALSE(template_taken(node_template("qervo"), with_openai));
    // The blank preset is never taken, not even by an endpoint whose address is only the scheme.
    EXPECT_FALSE(template_taken(node_template("blank"), {record("node2", "x", "https://")}));
    EXPECT_EQ(default_template(with_openai), "qervo");
}

}  // namespace
}  // namespace tollvane
