/*
 * Checks which models and reasoning efforts the user is offered and which are picked for them. The
 * catalog comes from a cache file in the Codex home, or from a built-in list when that file yields
 * nothing usable. Later tests take a catalog or a relay's reply and check how names are merged,
 * filtered and ordered, and how an effort is made to fit a model. Only the fixture tests touch the
 * disk, each in its own temporary folder.
 */
#include <gtest/gtest.h>

#include "endpoints/model_catalog.h"
#include "support/temp_dir.h"

namespace tollvane {
namespace {

using test::TempDirTest;

// Keeps order and repeats, so a comparison also notices a changed order.
std::vector<std::string> slugs(const ModelCatalog& catalog) {
    std::vector<std::string> out;
    for (const auto& e : catalog) out.push_back(e.slug);
    return out;
}

class ModelCatalogTest : public TempDirTest {
protected:
    // Writes the cache under the name codex_model_catalog looks for and reads it back at once.
    // Each call replaces the cache of the call before, which lets a test loop over many contents.
    ModelCatalog catalog_from(const std::string& cache) {
        test::write_file(dir.path() / "models_cache.json", cache);
        return codex_model_catalog(dir.path());
    }
};

TEST_F(ModelCatalogTest, FallsBackWhenTheCacheGivesNothing) {
    const ModelCatalog fallback = FALLBACK_MODEL_CATALOG();
    EXPECT_EQ(slugs(fallback), (std::vector<std::string>{"gpt-5.6-luna", "gpt-5.6-sol", "gpt-5.6-terra", "gpt-6-astra"}));
    EXPECT_EQ(codex_model_catalog(dir.path()), fallback);  // no file
    // These fail at different depths: text that is no JSON, valid JSON behind a byte-order mark, a
    // wrong type at the top or under "models", an empty list, a list whose entries are all hidden,
    // nameless or not objects, and a slug that is not valid UTF-8. Each must give the whole
    // fallback, never an empty catalog.
    for (const std::string cache : {"not json", "\xEF\xBB\xBF{\"models\": [{\"slug\": \"a\", \"visibility\": \"list\"}]}",
                                    "[]", "{\"models\": {}}", "{\"models\": []}",
                                    "{\"models\": [{\"slug\": \"a\", \"visibility\": \"hide\"}, {\"slug\": \"\", "
                                    "\"visibility\": \"list\"}, 7]}",
                                    "{\"models\": [{\"slug\": \"\xff\", \"visibility\": \"list\"}]}"}) {
        SCOPED_TRACE(cache);
        EXPECT_EQ(catalog_from(cache), fallback);
    }
}

TEST_F(ModelCatalogTest, ReadsListedModelsDefaultFirst) {
    // The default model stands last in the file but comes first in the result; the others keep
    // their file order. For gpt-x the blank effort and the bare string "high" are dropped, which
    // leaves low and max. An empty effort list, as in gpt-bare, is replaced by the general one
    // with "medium" as default.
    const ModelCatalog catalog = catalog_from(R"({"models": [
        {"slug": "gpt-x", "visibility": "list", "default_reasoning_level": "low",
         "supported_reasoning_levels": [{"effort": "low"}, {"effort": ""}, "high", {"effort": "max"}]},
        {"slug": "hidden", "visibility": "none"},
        {"slug": "gpt-bare", "visibility": "list", "supported_reasoning_levels": []},
        {"slug": "gpt-5.6-luna", "visibility": "list", "supported_reasoning_levels": [{"effort": "high"}],
         "default_reasoning_level": "high", "extra": 1}
    ]})");
    const ModelCatalog expected = {
        {"gpt-5.6-luna", {"high"}, "high"},
        {"gpt-x", {"low", "max"}, "low"},
        {"gpt-bare", {"low", "medium", "high", "xhigh"}, "medium"},
    };
    EXPECT_EQ(catalog, expected);
}

TEST(ModelChoices, CatalogThenFetchedThenCurrent) {
    const ModelCatalog catalog = FALLBACK_MODEL_CATALOG();
    const std::vector<std::string> base = {"gpt-5.6-luna", "gpt-5.6-sol", "gpt-5.6-terra", "gpt-6-astra"};
    // The current model is already in the catalog, so nothing is added; an empty current model
    // adds nothing either.
    EXPECT_EQ(model_choices(catalog, std::nullopt, "gpt-5.6-sol"), base);
    EXPECT_EQ(model_choices(catalog, std::nullopt, ""), base);
    std::vector<std::string> expected = base;
    expected.insert(expected.end(), {"relay-a", "relay-b", "mine"});
    // Fetched names follow the catalog, without blanks and without names already listed:
    // gpt-5.6-sol is in the catalog and the second relay-a is a repeat. The current model goes
    // last, so a model known to neither source can still be chosen.
    EXPECT_EQ(model_choices(catalog, std::vector<std::string>{"gpt-5.6-sol", "relay-a", "", "relay-b", "relay-a"},
                            "mine"),
              expected);
}

// An effort is tried in a fixed order: the wanted one, then "high", then the model's default, then
// its first option. Without options the wanted effort is returned unchanged.
TEST(FitEffort, KeepsTheEffortLegal) {
    const ModelCatalog catalog = {
        {"five", {"low", "medium", "high", "xhigh", "max"}, "medium"},
        {"two", {"low", "medium"}, "medium"},
        {"odd", {"a", "b"}, "zzz"},
        {"none", {}, "medium"},
    };
    struct Case {
        std::string slug, wanted, expected;
    };
    // For "five" the unknown "ultra" becomes "high" although that model's own default is medium.
    // "two" has neither xhigh nor high, so its default applies. The default "zzz" of "odd" is not
    // among its options, so "a" is taken.
    const Case cases[] = {
        {"five", "max", "max"},      // allowed as it is
        {"five", "ultra", "high"},   // the general default
        {"two", "xhigh", "medium"},  // the model's default
        {"odd", "c", "a"},           // first option when the default does not fit either
        {"none", "ultra", "ultra"},  // no options at all
        {"unknown", "max", "high"},  // the general list has no "max"
        {"unknown", "low", "low"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slug + "/" + c.wanted);
        EXPECT_EQ(fit_effort(catalog, c.slug, c.wanted), c.expected);
    }
    EXPECT_EQ(efforts_for(catalog, "two"), (std::vector<std::string>{"low", "medium"}));
    EXPECT_EQ(efforts_for(catalog, "unknown"), (std::vector<std::string>{"low", "medium", "high", "xhigh"}));
}

TEST(ChatModels, FiltersAndOrders) {
    // The first two rows and the search model hold ids that are no chat models, and
    // GPT-4o-Realtime-Preview shows that case is ignored in that test. Entries with an empty,
    // numeric or absent id, and the bare string "gpt-9", are skipped without spoiling the rest.
    const ordered_json reply = ordered_json::parse(R"({"data": [
        {"id": "text-embedding-3-large"}, {"id": "whisper-1"}, {"id": "gpt-image-1"}, {"id": "tts-1"},
        {"id": "GPT-4o-Realtime-Preview"}, {"id": "gpt-4o-search-preview"}, {"id": "omni-moderation-latest"},
        {"id": "o3"}, {"id": "gpt-4.1"}, {"id": "gpt-4o"}, {"id": "gpt-5-codex"}, {"id": "gpt-5.1-codex"},
        {"id": "claude-x"}, {"id": "gpt-5.6-luna"}, {"id": "o10-mini"}, {"id": "gpt-4o"}, {"id": ""}, {"id": 5},
        "gpt-9", {"name": "no id"}, {"id": "gpt-5.1-codex-max"}, {"id": "aaa"}
    ]})");
    // Within a group the higher version wins: o10 counts as 10.0 and so precedes 4.1, which text
    // order would not give, and 4o counts as 4.0. Both 5.1 codex models tie and fall back to id
    // order.
    const std::vector<std::string> expected = {
        "gpt-5.6-luna",                                        // the default model first
        "gpt-5.1-codex", "gpt-5.1-codex-max", "gpt-5-codex",   // codex models, newest first, then by id
        "o10-mini", "gpt-4.1", "gpt-4o", "gpt-4o", "o3",       // versions compared as numbers; repeats kept
        "aaa", "claude-x",                                     // no version: 0.0, by id
    };
    EXPECT_EQ(chat_models(reply), expected);
    // A reply of the wrong shape gives an empty list, not an error.
    EXPECT_TRUE(chat_models(ordered_json::parse(R"({"data": {}})")).empty());
    EXPECT_TRUE(chat_models(ordered_json::parse(R"([{"id": "gpt-4o"}])")).empty());
}

// The default model wins wherever it stands. Next comes the plain codex model, ahead of "-max" and
// "-pro" variants even when one of those is newer and listed first. Failing both, the first entry
// is used, so the caller's order matters, and the fallback serves only an empty list.
TEST(PreferredModel, Rules) {
    EXPECT_EQ(preferred_model({"a", "gpt-5.6-luna"}, "fb"), "gpt-5.6-luna");
    EXPECT_EQ(preferred_model({"gpt-5.1-codex-max", "gpt-5-codex-pro", "gpt-5-codex"}, "fb"), "gpt-5-codex");
    EXPECT_EQ(preferred_model({"gpt-4o", "o3"}, "fb"), "gpt-4o");
    EXPECT_EQ(preferred_model({}, "fb"), "fb");
}

}  // namespace
}  // namespace tollvane
