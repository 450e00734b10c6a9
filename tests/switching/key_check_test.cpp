/*
 * Checks the warning that key_mismatch gives for a key typed into the OpenAI slot or into an
 * endpoint's slot, and the question that key_ok_question adds below a warning. The fixture saves
 * three endpoints and two keys in a store, and one table then runs key after key against that same
 * store. An empty expected string means that the key passes without a warning. The messages are
 * compared whole, so a change of wording has to be made here as well.
 */
#include "switching/key_check.h"

#include <gtest/gtest.h>

#include "endpoints/web_addresses.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace tollvane {
namespace {

class KeyMismatch : public test::TempDirTest {
protected:
    void SetUp() override {
        store.save_endpoints({
            Endpoint::from_json({{"id", "qervo"}, {"name", "Qervo API"}}),
            Endpoint::from_json({{"id", "node1"}, {"name", "我的節點"}}),
            Endpoint::from_json({{"id", "node2"}, {"name", "沒有 Key"}}),
        });
        // The third endpoint gets no key, so the search for a stored key also meets an endpoint
        // without one.
        store.set_endpoint_key("qervo", QERVO_KEY_LIKE_OPENAI);
        store.set_endpoint_key("node1", "sk-brisolt-stored-1");
    }

    // Stored for an endpoint although it has an OpenAI key's shape.
    static constexpr const char* QERVO_KEY_LIKE_OPENAI = "sk-proj-abcT3BlbkFJxyz";
    // dir belongs to the base class, which is constructed first, so the path is ready when this
    // initialiser runs.
    Store store{dir / "profiles.json", "PC1|alice"};
};

TEST_F(KeyMismatch, WarningsForEachSlot) {
    const std::string host(OPENAI_API_HOST);
    const auto stored_as = [&](const std::string& name) {
        return "這把 Key 已經存成節點「" + name + "」的 Key 了。\n\n「OpenAI 官方 API」是直接連 " + host +
               "，用節點的 Key 一定會失敗。";
    };
    const std::string node_key =
        "這看起來是中轉站（BrisoltAPI）發的 Key，不是 OpenAI 官方的 "
        "Key。\n\n要用它請按「否」，回去點那個節點的卡片輸入。";
    const std::string not_openai =
        "這裡要填的是 OpenAI 官方（" + host +
        "）的 Key，現在都是 sk-proj- 開頭。\n\n你貼的這把看起來不是。如果它是 Qervo 或 BrisoltAPI 的 Key，請按「否」，"
        "回去點那張節點卡片輸入 —— 填在這裡的話，Codex 會拿它去打 OpenAI 官方，全部都會失敗。";
    const auto openai_for = [](const std::string& name) {
        return "這看起來是 OpenAI 官方的 Key，不是「" + name +
               "」的 Key。\n\n填在這裡的話，你的 OpenAI Key 會被送去這個節點的網址。";
    };

    struct Case {
        const char* name;
        std::string key;
        bool for_openai;
        std::string endpoint;
        std::string warning;
    };
    // Stored keys are matched whole: sk-proj-abcT3BlbkFJxyz is refused in the OpenAI slot as an
    // endpoint's key, but without its last letter it is an ordinary project key and passes.
    // SK-BRISOLT-new shows that the node prefix is matched in capitals too. sk-0123456789abcdef is
    // doubted in the OpenAI slot yet draws no warning in an endpoint slot.
    const Case cases[] = {
        {"empty, OpenAI slot", "", true, "", ""},
        {"empty, endpoint slot", "", false, "Qervo API", ""},
        {"an endpoint's key even when it looks like OpenAI's", QERVO_KEY_LIKE_OPENAI, true, "", stored_as("Qervo API")},
        {"a stored node key: the endpoint rule comes first", "sk-brisolt-stored-1", true, "", stored_as("我的節點")},
        {"a node key not stored", "SK-BRISOLT-new", true, "", node_key},
        {"neither prefix nor marker", "sk-qervo-123456", true, "", not_openai},
        {"an old OpenAI key without marker", "sk-0123456789abcdef", true, "", not_openai},
        {"a project key", "sk-proj-new-key", true, "", ""},
        {"the OpenAI marker", "sk-abcT3BlbkFJdef", true, "", ""},
        {"a stored key's prefix is not the key", "sk-proj-abcT3BlbkFJxy", true, "", ""},
        {"the marker in an endpoint slot", "sk-abcT3BlbkFJdef", false, "Qervo API", openai_for("Qervo API")},
        {"a service key in an endpoint slot", "sk-svcacct-1", false, "我的節點", openai_for("我的節點")},
        {"an old OpenAI key in an endpoint slot", "sk-0123456789abcdef", false, "Qervo API", ""},
        {"a node key in its own slot", "sk-brisolt-stored-1", false, "我的節點", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_mismatch(c.key, c.for_openai, c.endpoint, store), c.warning);
    }
}

TEST(KeyOkQuestion, AppendsTheQuestion) { EXPECT_EQ(key_ok_question("警告"), "警告\n\n仍要用這把 Key 嗎？"); }

}  // namespace
}  // namespace tollvane
