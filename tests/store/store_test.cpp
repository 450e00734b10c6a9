#include "store/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <regex>

#include "files/atomic_write.h"
#include "platform/platform.h"
#include "secrets/secrets.h"
#include "support/english.h"
#include "support/stored_endpoint.h"
#include "support/temp_dir.h"
#include "util/errors.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::TempDirTest;
using test::write_file;

// Files that name this machine, in whatever letter case, are taken as the store's own; a different
// name makes a file foreign.
const std::string MACHINE = "PC1|alice";
const std::string READ_ONLY_SAVE_ERROR = "設定檔這次開啟時讀不到，為了不蓋掉它，不會存檔";
// Takes the place of the new file name in the damage message when the move did not succeed.
const std::string RENAME_FAILED = "（改名失敗，原檔保留不動）";

// The kind is the name of an error class, such as "PermissionError". This text is for a file that
// could not be read at all, as opposed to one that was read and made no sense.
std::string unreadable_message(const std::string& kind) {
    return "設定檔暫時讀不到（" + kind + "），這次開啟不會存任何變更。請關掉程式後再開一次。";
}

std::string damaged_message(const std::string& kind, const std::string& where) {
    return "設定檔損毀，讀不出來（" + kind + "）。原檔已另存為 " + where + "，這次改用全新設定。";
}

// The text the store writes for a document, with this platform's line ends.
std::string file_text(const ordered_json& doc) {
    // Two spaces of indent, member order as in the document, and no escaping of non-ASCII text, so
    // Chinese paths stay legible in the file. There is no line end after the closing brace.
    const std::string text = doc.dump(2, ' ', false);
    return platform::is_windows() ? crlf_line_ends(text) : text;
}

std::vector<std::string> member_names(const ordered_json& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
    return names;
}

// Sorted because directory iteration has no fixed order, so the lists can be compared directly.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(path_to_utf8(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the same local-time stamp the store puts in the names of damaged files: eight digits, a
// dash, six digits.
std::string local_stamp(std::time_t t) {
    char buf[32];
    const size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::localtime(&t));
    return std::string(buf, n);
}

// Counts the moves of finished files over their targets: one per write of the store file.
class WriteCounter {
public:
    // The installed step holds a pointer to this object, so the counter must stay where it was
    // built for as long as the scope lasts.
    WriteCounter() : scope_(counting_steps()) {}
    int writes = 0;

private:
    ReplaceSteps counting_steps() {
        ReplaceSteps steps;
        steps.replace = [this](const fs::path& from, const fs::path& to) {
            // Counts the attempt and then does the real move, so tests with a counter still get
            // their file.
            ++writes;
            platform::replace_file(from, to);
        };
        return steps;
    }
    // Declared after writes, so the count is already zero when the step goes in, and the step is
    // taken out again before the count goes away.
    ScopedReplaceSteps scope_;
};

class StoreTest : public TempDirTest {
protected:
    fs::path file() const { return dir.path() / "profiles.json"; }
    // Each call reads the file anew, so checks on open() see what is on disk and not what another
    // Store still holds in memory.
    Store open() const { return Store(file(), MACHINE); }
};

TEST_F(StoreTest, NewStoreStartsWithDefaultsAndReachesDiskWithItsFirstChange) {
    // Neither folder exists yet and one has a non-ASCII name; the store has to create both, but
    // not before there is something to save.
    const fs::path nested = dir / "程式資料/store/profiles.json";
    WriteCounter counter;
    Store store(nested, MACHINE);

    EXPECT_EQ(store.path, nested);
    EXPECT_EQ(store.load_error, "");
    EXPECT_EQ(store.foreign_from, "");
    EXPECT_FALSE(store.is_read_only());
    // The order is part of the check, since members are written in the order they stand in the
    // document.
    EXPECT_EQ(member_names(store.data),
              (std::vector<std::string>{"codex_home", "qervo_key", "openai_key", "chatgpt_accounts", "models",
                                        "endpoint_keys", "endpoints", "managed_providers", "machine"}));
    ASSERT_EQ(store.endpoint_list().size(), 1u);
    ASSERT_TRUE(store.endpoint("qervo"));
    EXPECT_EQ(stored_endpoint(store, "qervo")->at("wire_api"), "responses");
    EXPECT_EQ(store.managed_providers(), std::vector<std::string>{"custom"});
    EXPECT_EQ(store.data["machine"], MACHINE);

    // Reading and changes that change nothing stay off the disk.
    EXPECT_TRUE(store.get_flag(FLAG_SAVER, FLAG_SAVER_DEFAULT));
    EXPECT_TRUE(store.accounts().empty());
    // "custom" is listed already and an empty model list is ignored, so neither call counts as a
    // change.
    store.add_managed_provider("custom");
    store.set_model_list({});
    // Even the folder is missing: opening a store and looking at it leaves no trace.
    EXPECT_FALSE(fs::exists(nested.parent_path()));
    EXPECT_EQ(counter.writes, 0);

    store.set_flag(FLAG_SAVER, false);
    EXPECT_EQ(store.save_error, "");
    EXPECT_EQ(counter.writes, 1);
    // The write goes through a temporary file, which must be gone afterwards.
    EXPECT_EQ(names_in(nested.parent_path()), std::vector<std::string>{"profiles.json"});
    const std::string bytes = read_file(nested);
    EXPECT_EQ(bytes, file_text(store.data));
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    // "flags" is not among the defaults, so its first use adds it at the end.
    EXPECT_EQ(member_names(parse_json(bytes)).back(), "flags");
    if (!platform::is_windows()) {
        // Outside Windows keys are stored as plain Base64, so the file's mode lets just its owner
        // read and write it.
        EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }

    store.save();
    store.set_flag(FLAG_SAVER, false);
    EXPECT_EQ(counter.writes, 1) << "an unchanged document is not written again";

    // A direct edit of data does not save by itself. The following save() finds the document
    // different from the last one written and writes it.
    store.data["codex_home"] = "D:/使用者/程式/.codex";
    store.save();
    EXPECT_EQ(counter.writes, 2);
    EXPECT_NE(read_file(nested).find("\"codex_home\": \"D:/使用者/程式/.codex\""), std::string::npos);
}

// Setters inside batches reach the disk together, in one write when the outermost batch ends; a batch
// in which nothing changed writes nothing.
TEST_F(StoreTest, SettersInsideABatchAreWrittenOnceWhenTheLastBatchEnds) {
    Store store = open();
    store.set_flag(FLAG_SAVER, false);
    WriteCounter counter;
    {
        const Store::SaveBatch outer(store);
        {
            const Store::SaveBatch inner(store);
            store.mark_auth_seen(endpoint_slot("one"), "sk-one-0123456789abcdef");
            store.mark_config_seen(endpoint_slot("one"), "m1|high");
        }
        store.add_managed_provider("one");
        EXPECT_EQ(counter.writes, 0);
        EXPECT_EQ(read_file(file()).find("m1|high"), std::string::npos);
    }
    EXPECT_EQ(counter.writes, 1);
    EXPECT_EQ(store.save_error, "");
    const Store reread = open();
    EXPECT_FALSE(reread.auth_changed(endpoint_slot("one"), "sk-one-0123456789abcdef"));
    EXPECT_EQ(reread.config_seen(endpoint_slot("one")), "m1|high");
    EXPECT_EQ(reread.managed_providers(), (std::vector<std::string>{"custom", "one"}));
    {
        const Store::SaveBatch idle(store);
        store.add_managed_provider("one");
    }
    EXPECT_EQ(counter.writes, 1);
}

TEST_F(StoreTest, DamagedFileIsMovedAsideAndTheStoreStartsFresh) {
    // Each kind of damage is reported under its own name: bad JSON or none, valid JSON that is not
    // an object, and bytes that are not UTF-8.
    const struct {
        const char* label;
        std::string bytes;
        std::string kind;
    } cases[] = {
        {"empty", "", "JSONDecodeError"},
        {"blanks and line breaks", "  \r\n\t\n  ", "JSONDecodeError"},
        {"array at the top", "[{\"codex_home\": \"C:/x\"}]", "ValueError"},
        {"invalid UTF-8", "{\"codex_home\": \"C:/\xff\xfe\"}", "UnicodeDecodeError"},
        {"cut short", "{\"codex_home\": \"C:/x\",", "JSONDecodeError"},
    };
    const std::regex aside_name(R"(profiles\.json\.corrupt-\d{8}-\d{6})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A folder for each case, since the dated name is exact to the second and two cases in one
        // folder could claim the same one.
        TempDir folder("damaged");
        const fs::path path = folder / "profiles.json";
        write_file(path, c.bytes);

        Store store(path, MACHINE);
        const std::vector<std::string> names = names_in(folder.path());
        // One file means the original was moved, not copied, and no new profile was written yet.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(std::regex_match(names[0], aside_name)) << names[0];
        EXPECT_EQ(read_file(folder.path() / names[0]), c.bytes);
        EXPECT_EQ(store.load_error, damaged_message(c.kind, names[0]));
        // With the original kept under another name, nothing can be overwritten, so the fresh
        // store may save.
        EXPECT_FALSE(store.is_read_only());
        EXPECT_EQ(store.data["codex_home"], "");
        EXPECT_EQ(store.endpoint_list().size(), 1u);

        store.set_flag(FLAG_SAVER, true);
        EXPECT_EQ(store.save_error, "");
        // The usual path is filled again by the first change, not by the load.
        EXPECT_TRUE(fs::exists(path));
    }
}

TEST_F(StoreTest, DamagedFileIsReportedInEnglish) {
    const test::EnglishTexts english;
    write_file(file(), "[1]");
    const Store store = open();
    const std::vector<std::string> names = names_in(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(store.load_error,
              "The configuration file is damaged and cannot be read (ValueError). The original was kept as " +
                  names[0] + "; this time Tollvane starts with fresh settings.");
}

TEST_F(StoreTest, ByteOrderMarkAndCrLfLoadNormally) {
    // Both are common after editing in a Windows text editor. The mark must be skipped before
    // parsing, or the file would count as damaged.
    write_file(file(), "\xEF\xBB\xBF{\r\n  \"codex_home\": \"C:/codex\",\r\n  \"model_list\": [\"m1\"]\r\n}\r\n");
    const Store store = open();
    EXPECT_EQ(store.load_error, "");
    EXPECT_EQ(store.data["codex_home"], "C:/codex");
    EXPECT_EQ(store.get_model_list(), std::vector<std::string>{"m1"});
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"profiles.json"});
}

TEST_F(StoreTest, FileThatCannotBeReadOrMovedAsideIsNeverOverwritten) {
    struct Case {
        const char* label;
        std::string content;  // written first unless empty
        // Finishes the setup; gives the expected load_error, or empty text where the case cannot be made.
        std::function<std::string(const fs::path& path)> prepare;
    };
    // Lives outside the table so that a case can fill it and the loop can let it go before reading
    // the file.
    std::unique_ptr<platform::ExclusiveHold> hold;
    const Case cases[] = {
        {"path is a folder", "",
         [](const fs::path& path) {
             // Creating a folder inside makes profiles.json itself a folder that is not empty,
             // which a file cannot replace.
             fs::create_directories(path / "inside");
             return unreadable_message("IsADirectoryError");
         }},
        {"damaged, and its dated name is taken", "[\"C:/kept\"]",
         [](const fs::path& path) {
             // Every name the next seconds could give is a folder already, so the move must fail.
             const std::time_t now = std::time(nullptr);
             // The store reads the clock later than this line does, so one name would not be
             // enough if the second turned over. Thirty names leave ample time, and the "x" inside
             // each keeps it from being replaced.
             for (int s = 0; s < 30; ++s) {
                 const std::string name = "profiles.json.corrupt-" + local_stamp(now + s);
                 fs::create_directories(path.parent_path() / path_from_utf8(name) / "x");
             }
             return damaged_message("ValueError", RENAME_FAILED);
         }},
        {"held open by another program (Windows only)", "{\"codex_home\": \"C:/kept\"}",
         [&hold](const fs::path& path) {
             // The hold is null where the platform cannot do this; the empty text then makes the
             // loop skip the case.
             hold = platform::hold_exclusively(path);
             return hold ? unreadable_message("PermissionError") : std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir folder("readonly");
        const fs::path path = folder / "profiles.json";
        if (!c.content.empty()) write_file(path, c.content);
        const std::string expected = c.prepare(path);
        if (expected.empty()) continue;
        // Taken after the preparation, which creates files and folders of its own.
        const std::vector<std::string> before = names_in(folder.path());

        Store store(path, MACHINE);
        EXPECT_EQ(store.load_error, expected);
        // The original is still at the path and could not be kept elsewhere, so saving is blocked
        // until the program is started again.
        EXPECT_TRUE(store.is_read_only());
        EXPECT_EQ(store.data["codex_home"], "");
        EXPECT_EQ(store.endpoint_list().size(), 1u);

        store.set_key("openai", "sk-typed-in-this-run");
        // The change is accepted and the refusal recorded in save_error. Nothing is thrown, so the
        // user can go on working with the key in this run.
        EXPECT_EQ(store.save_error, READ_ONLY_SAVE_ERROR);
        EXPECT_EQ(store.get_key("openai"), "sk-typed-in-this-run") << "the change lives in memory";
        store.save();
        EXPECT_EQ(store.save_error, READ_ONLY_SAVE_ERROR);
        // Released first, because an exclusive hold would keep the test itself from reading the
        // file.
        hold.reset();
        EXPECT_EQ(names_in(folder.path()), before);
        if (!c.content.empty()) {
            EXPECT_EQ(read_file(path), c.content);
        } else {
            EXPECT_TRUE(fs::is_directory(path));
        }
    }
}

TEST_F(StoreTest, OldSingleRelayFileMigratesWithoutBeingRewritten) {
    // The old format: one relay whose key stands at the top level and whose model and effort stand
    // under "models".
    const std::string stored_key = protect_secret("sk-old-relay-key-0001");
    const std::string original =
        ordered_json{{"qervo_key", stored_key}, {"models", {{"qervo_api", "gpt-old"}, {"qervo_api_effort", "low"}}}}
            .dump();
    write_file(file(), original);
    WriteCounter counter;
    const Store store = open();

    ASSERT_EQ(store.endpoint_list().size(), 1u);
    const ordered_json& relay = *stored_endpoint(store, "qervo");
    EXPECT_EQ(relay["model"], "gpt-old");
    EXPECT_EQ(relay["effort"], "low");
    // The stored text moves over as it is; it is not decrypted and protected again.
    EXPECT_EQ(store.data["endpoint_keys"]["qervo"], stored_key);
    EXPECT_EQ(store.endpoint_key("qervo"), "sk-old-relay-key-0001");
    // The old slot is emptied once the key has moved, so there are not two places that could
    // disagree. The old model entry is left where it was.
    EXPECT_EQ(store.data["qervo_key"], "");
    EXPECT_EQ(store.data["models"]["qervo_api"], "gpt-old");
    EXPECT_EQ(store.managed_providers(), std::vector<std::string>{"custom"});
    // The migration stays in memory. Until something is changed and saved, each load does it again
    // from the same old file.
    EXPECT_EQ(counter.writes, 0);
    EXPECT_EQ(read_file(file()), original);
}

TEST_F(StoreTest, EndpointListIsTakenAsFoundAndRepairedInMemory) {
    const std::string stored_key = protect_secret("sk-left-behind-0002");
    // An empty endpoint list is a choice and stays empty; only a file with no list at all gets the
    // default relay.
    const struct {
        const char* label;
        ordered_json doc;
        std::vector<std::string> ids;
        // A missing list is built from the records' providers, sorted and without repeats: zeta,
        // alpha, alpha gives alpha, zeta. Adopted records and empty names do not count. A list
        // that is present is taken as it is, even with "kept" twice.
        std::vector<std::string> managed;
        // The key from the old top-level slot, which must reach the endpoint even though an
        // endpoint list already exists.
        std::string qervo_key;
    } cases[] = {
        {"deleting every endpoint is kept", {{"endpoints", ordered_json::array()}}, {}, {}, ""},
        {"providers from own records only",
         {{"endpoints",
           {{{"id", "a"}, {"provider", "zeta"}, {"wire_api", "chat"}},
            "not a record",
            {{"id", "b"}, {"provider", "alpha"}},
            {{"id", "c"}, {"provider", "alpha"}},
            {{"id", "d"}, {"provider", "theirs"}, {"adopted", true}},
            {{"id", "e"}, {"provider", ""}, {"wire_api", 3}}}}},
         {"a", "b", "c", "d", "e"},
         {"alpha", "zeta"},
         ""},
        {"listed providers stay",
         {{"endpoints", {{{"id", "a"}, {"provider", "zeta"}}}}, {"managed_providers", {"kept", "kept"}}},
         {"a"},
         {"kept", "kept"},
         ""},
        {"old key beside an endpoint list is not lost",
         {{"qervo_key", stored_key}, {"endpoints", {{{"id", "qervo"}, {"provider", "custom"}}}}},
         {"qervo"},
         {"custom"},
         "sk-left-behind-0002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string original = c.doc.dump();
        write_file(file(), original);
        WriteCounter counter;
        const Store store = open();

        std::vector<std::string> ids;
        for (const Endpoint& record : store.endpoint_list()) {
            ids.push_back(record.id);
            // "chat", a number and a missing value all read as "responses" after loading.
            EXPECT_EQ((*stored_endpoint(store, record.id))["wire_api"], "responses");
        }
        EXPECT_EQ(ids, c.ids);
        // endpoint_list() passes over "not a record", while the raw array keeps it, so the sizes
        // are compared on the raw array.
        EXPECT_EQ(store.data.at("endpoints").size(), c.doc["endpoints"].size()) << "entries that are not records stay";
        EXPECT_EQ(store.managed_providers(), c.managed);
        EXPECT_EQ(store.endpoint_key("qervo"), c.qervo_key);
        EXPECT_EQ(store.data["qervo_key"], "");
        EXPECT_EQ(counter.writes, 0);
        EXPECT_EQ(read_file(file()), original);
    }
}

// Users edit profiles.json by hand: records read and written back without an edit keep what they were.
TEST_F(StoreTest, EndpointRecordsSurviveLoadListAndSaveUnchanged) {
    // The records already say "responses", because any other value would be repaired on load and
    // hide the difference this looks for.
    const struct {
        const char* label;
        const char* entries;
    } cases[] = {
        {"numeric id", R"([{"id": 7, "name": "Seven", "base_url": "https://a.example/v1", "wire_api": "responses"}])"},
        {"missing name and provider", R"([{"id": "n2", "base_url": "https://b.example/v1", "wire_api": "responses"}])"},
        {"unknown members in their own order",
         R"([{"note": "mine", "wire_api": "responses", "id": "n3", "extra": {"a": [1, 2.5]}, "name": "x"}])"},
        {"null model and effort", R"([{"id": "n4", "model": null, "effort": null, "wire_api": "responses"}])"},
        {"values that only read as text or flags",
         R"([{"id": "n5", "name": true, "effort": 3, "usage_path": [], "requires_openai_auth": "yes",)"
         R"( "adopted": 0, "wire_api": "responses"}])"},
        {"a false flag", R"([{"id": "n6", "requires_openai_auth": false, "adopted": true, "wire_api": "responses"}])"},
        {"entries that are not records between records",
         R"(["text", {"id": "a", "wire_api": "responses"}, 5, null, {"id": "b", "wire_api": "responses"}, [1]])"},
        {"duplicate ids",
         R"([{"id": "d", "name": "1", "wire_api": "responses"}, {"id": "d", "wire_api": "responses"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ordered_json entries = ordered_json::parse(c.entries);
        write_file(file(), ordered_json{{"endpoints", entries}}.dump());
        Store store = open();
        // Loading alone must not touch them: no defaults filled in, no numbers or flags turned
        // into text.
        EXPECT_EQ(store.data["endpoints"], entries);
        // The records pass through the Endpoint type and back. Members it does not know, or whose
        // type is wrong, have to be carried along for this to come out equal.
        store.save_endpoints(store.endpoint_list());
        EXPECT_EQ(store.save_error, "");
        EXPECT_EQ(parse_json(read_file(file()))["endpoints"], entries);
    }
}

// An entry that is not a record is named once by its place and stays there through a rewrite.
TEST_F(StoreTest, EndpointEntriesThatAreNotRecordsAreFoundAndKeptInPlace) {
    const ordered_json entries = ordered_json::parse(
        R"([{"id": "a", "wire_api": "responses"}, "junk", {"id": "b", "wire_api": "responses"}, 5])");
    write_file(file(), ordered_json{{"endpoints", entries}}.dump());
    Store store = open();
    // Places in the raw array, counted from zero, so a message can point at the entry in the file.
    EXPECT_EQ(store.unreadable_endpoints, (std::vector<std::size_t>{1, 3}));

    EndpointList list = store.endpoint_list();
    ASSERT_EQ(list.size(), 2u);
    // Position 1 among the records is position 2 in the file, since "junk" stands between them.
    // The change must land on "b" without moving its neighbours.
    list[1].name = "B";
    list.push_back(Endpoint::from_json({{"id", "c"}, {"wire_api", "responses"}}));
    store.save_endpoints(list);
    // Both stray entries keep their places, the new record comes after the last of them, and the
    // name set on "b" is added behind its existing members.
    EXPECT_EQ(parse_json(read_file(file()))["endpoints"],
              ordered_json::parse(R"([{"id": "a", "wire_api": "responses"}, "junk",
                  {"id": "b", "wire_api": "responses", "name": "B"}, 5, {"id": "c", "wire_api": "responses"}])"));

    // A record without wire_api is incomplete but still a record; it is repaired and not reported.
    write_file(file(), R"({"endpoints": [{"id": "a"}]})");
    EXPECT_TRUE(open().unreadable_endpoints.empty());
}

TEST_F(StoreTest, FileFromAnotherMachineDropsWhatWasSeenThereAndIsSavedAtOnce) {
    const fs::path existing_home = dir / "codex-home";
    fs::create_directories(existing_home);
    // Machine names are compared without regard to case. For a foreign file the home folder is
    // kept if it exists here and emptied if not, because a path from elsewhere may lead nowhere.
    const struct {
        const char* label;
        std::string machine;
        std::string home;
        bool foreign;
        std::string home_after;
    } cases[] = {
        {"letter case only", "pc1|ALICE", "C:/nowhere/.codex", false, "C:/nowhere/.codex"},
        {"other machine, home exists", "laptop|bob", path_to_utf8(existing_home), true, path_to_utf8(existing_home)},
        {"other machine, home missing", "laptop|bob", "C:/nowhere/.codex", true, ""},
    };
    // Protected on this computer, so it can still be read in each case and shows that endpoint
    // keys are not among what is dropped.
    const std::string stored_key = protect_secret("sk-relay-key-0003");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(file(), ordered_json{{"codex_home", c.home},
                                        {"endpoint_keys", {{"qervo", stored_key}}},
                                        {"auth_seen", {{"openai", "0123456789abcdef"}}},
                                        {"config_seen", {{"ep:qervo", "gpt|high"}}},
                                        {"env_injected", ordered_json::array({"0123456789abcdef"})},
                                        {"machine", c.machine}}
                               .dump());
        WriteCounter counter;
        const Store store = open();

        EXPECT_EQ(store.foreign_from, c.foreign ? c.machine : "");
        EXPECT_EQ(store.data["codex_home"], c.home_after);
        // These describe what was seen on the other computer and say nothing about this one.
        for (const char* name : {"auth_seen", "config_seen", "env_injected"})
            EXPECT_EQ(store.data.contains(name), !c.foreign) << name;
        EXPECT_EQ(store.endpoint_key("qervo"), "sk-relay-key-0003");
        // The name is brought up to date in memory even when just the letter case differs, but
        // that alone does not cause a write.
        EXPECT_EQ(store.data["machine"], MACHINE);
        // The foreign file is saved during the load, so the next start finds this machine's name
        // and does not report it again.
        EXPECT_EQ(counter.writes, c.foreign ? 1 : 0);
        if (c.foreign) {
            EXPECT_EQ(read_file(file()), file_text(store.data));
        }
    }
}

TEST_F(StoreTest, EnvValuesKeepTheLast24FingerprintsNewestLast) {
    Store store = open();
    std::vector<std::string> values;
    // Six more than are kept: values 0 to 5 fall out and 6 to 29 remain, 24 in all.
    for (int i = 0; i < 30; ++i) values.push_back("value-" + std::to_string(i));
    store.add_env_values(values);

    std::vector<std::string> expected;
    for (int i = 6; i < 30; ++i) expected.push_back(Store::key_fingerprint(values[i]));
    EXPECT_EQ(store.data["env_injected"], ordered_json(expected));

    // Empty text is skipped. A known value moves to the end once, even if named twice, so the list
    // neither grows nor pushes out another entry.
    store.add_env_values({"", "value-10", "value-10"});
    expected.erase(std::find(expected.begin(), expected.end(), Store::key_fingerprint("value-10")));
    expected.push_back(Store::key_fingerprint("value-10"));
    EXPECT_EQ(store.data["env_injected"], ordered_json(expected));
    EXPECT_EQ(store.env_fps(), std::set<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(open().data["env_injected"], ordered_json(expected));
}

TEST_F(StoreTest, ModelListAndManagedProvidersChangeOnlyForSomethingNew) {
    WriteCounter counter;
    Store store = open();
    // A member of the wrong type reads as empty and does not throw; the next set_model_list
    // replaces it.
    store.data["model_list"] = "not a list";
    EXPECT_TRUE(store.get_model_list().empty());

    store.set_model_list({"m1", "m2"});
    EXPECT_EQ(counter.writes, 1);
    // An empty list never replaces a filled one, so a query that brought no models does not wipe
    // those known.
    store.set_model_list({});
    store.add_managed_provider("custom");
    store.add_managed_provider("");
    EXPECT_EQ(counter.writes, 1);
    EXPECT_EQ(store.get_model_list(), (std::vector<std::string>{"m1", "m2"}));

    store.add_managed_provider("node1");
    EXPECT_EQ(counter.writes, 2);
    EXPECT_EQ(open().managed_providers(), (std::vector<std::string>{"custom", "node1"}));
}

TEST_F(StoreTest, FlagsReadAsJsonTruthWithTheDefaultForAbsentAndNull) {
    // Zero, empty text and an empty list are false and other text is true, so "no" turns a flag
    // on. Null counts as absent and takes the default.
    write_file(
        file(),
        R"({"flags": {"zero": 0, "null": null, "empty": "", "list": [], "one": 1, "text": "no", "off": false}})");
    Store store = open();
    const struct {
        const char* name;
        bool fallback;
        bool expected;
    } cases[] = {
        {"zero", true, false},  {"null", true, true},     {"null", false, false}, {"empty", true, false},
        {"list", true, false},  {"one", false, true},     {"text", false, true},  {"off", true, false},
        {"absent", true, true}, {"absent", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(store.get_flag(c.name, c.fallback), c.expected) << c.name;

    // With the whole member of the wrong type each flag takes its default, which is false when the
    // caller gives none.
    store.data["flags"] = ordered_json::array({true});
    EXPECT_TRUE(store.get_flag(FLAG_CHECK_UPDATE, true));
    EXPECT_FALSE(store.get_flag(FLAG_CHECK_UPDATE));
    // Setting a flag replaces the array with an object that holds the new flag alone.
    store.set_flag(FLAG_CHECK_UPDATE, false);
    EXPECT_EQ(open().data["flags"], (ordered_json{{"check_update", false}}));
}

TEST_F(StoreTest, TheUsersSettingsAreOnUntilTurnedOff) {
    Store store = open();
    EXPECT_TRUE(store.saver_enabled());
    EXPECT_TRUE(store.env_exposure_enabled());
    EXPECT_TRUE(store.update_check_enabled());
    store.set_saver_enabled(false);
    store.set_env_exposure_enabled(false);
    Store reopened = open();
    EXPECT_FALSE(reopened.saver_enabled());
    EXPECT_FALSE(reopened.env_exposure_enabled());
    EXPECT_TRUE(reopened.update_check_enabled());
    // Just the settings that were changed are written. The update check is missing from the file
    // and so follows its default.
    EXPECT_EQ(reopened.data["flags"], (ordered_json{{"saver", false}, {"env_inject", false}}));
}

TEST_F(StoreTest, AccountsAreSavedForgottenAndRemembered) {
    const ordered_json first = {{"tokens", {{"id_token", "t1"}}}, {"name", "林小姐"}};
    const ordered_json renewed = {{"tokens", {{"id_token", "t2"}}}};
    WriteCounter counter;
    Store store = open();

    store.save_account("a@example.com", first, "plus");
    store.save_account("b@example.com", first, "pro");
    // A second save for the same address replaces the record but keeps its place, so the order of
    // the list does not jump when a login is renewed.
    store.save_account("a@example.com", renewed, "team");
    EXPECT_EQ(member_names(store.accounts()), (std::vector<std::string>{"a@example.com", "b@example.com"}));
    EXPECT_EQ(store.account_auth("a@example.com"), renewed);
    EXPECT_EQ(store.accounts()["a@example.com"]["plan"], "team");
    EXPECT_TRUE(std::regex_match(store.accounts()["a@example.com"]["saved_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_EQ(counter.writes, 3);
    // An empty address, or a login that is not an object, is dropped without a write.
    store.save_account("", first, "plus");
    store.save_account("c@example.com", ordered_json::array(), "plus");
    EXPECT_EQ(counter.writes, 3);

    store.forget_account("a@example.com");
    // The second call must not add the address to the forgotten list again.
    store.forget_account("a@example.com");
    EXPECT_EQ(member_names(store.accounts()), std::vector<std::string>{"b@example.com"});
    EXPECT_TRUE(store.is_forgotten("a@example.com"));
    EXPECT_EQ(store.data["forgotten_accounts"], ordered_json::array({"a@example.com"}));
    // A forgotten account gives an empty object, the same answer as an address that was never
    // there.
    EXPECT_EQ(store.account_auth("a@example.com"), ordered_json::object());

    store.remember_account("a@example.com", first, "plus");
    const Store reloaded = open();
    EXPECT_FALSE(reloaded.is_forgotten("a@example.com"));
    EXPECT_EQ(reloaded.data["forgotten_accounts"], ordered_json::array());
    // The account comes back at the end, since its old place went with the forgotten record.
    EXPECT_EQ(member_names(reloaded.accounts()), (std::vector<std::string>{"b@example.com", "a@example.com"}));
    EXPECT_EQ(reloaded.account_auth("a@example.com"), first);

    // Forgetting again and remembering with a snapshot that cannot be saved still clears the mark on disk.
    store.forget_account("b@example.com");
    // The snapshot is refused, but the wish to have the account back still counts, so clearing the
    // mark must not depend on saving it.
    store.remember_account("b@example.com", "not an object", "pro");
    EXPECT_FALSE(open().is_forgotten("b@example.com"));
}

TEST_F(StoreTest, AccountsOfAnotherUserAreHiddenButKept) {
    const ordered_json plain_login = {{"OPENAI_API_KEY", nullptr}, {"tokens", {{"id_token", "t-old"}}}};
    // One record for each state: a login that cannot be decrypted, an old one in plain form, an
    // entry that is no record, one that decrypts to broken JSON, and a good one.
    const ordered_json doc = {
        {"chatgpt_accounts",
         {{"other-user@example.com", {{"auth_enc", "dpapi:@@not-base64@@"}, {"plan", "plus"}}},
          {"old@example.com", {{"auth", plain_login}, {"plan", ""}}},
          {"junk@example.com", "not a record"},
          {"not-json@example.com", {{"auth_enc", protect_secret("{cut")}}},
          {"mine@example.com", {{"auth_enc", protect_secret(R"({"tokens": {"id_token": "t-mine"}})")}}}}},
    };
    write_file(file(), doc.dump());
    Store store = open();

    // Listed is what can be decrypted, or was never encrypted. The broken JSON passes that test
    // and is listed, though its login reads as an empty object.
    EXPECT_EQ(member_names(store.accounts()),
              (std::vector<std::string>{"old@example.com", "not-json@example.com", "mine@example.com"}));
    EXPECT_EQ(store.account_auth("other-user@example.com"), ordered_json::object());
    EXPECT_EQ(store.account_auth("junk@example.com"), ordered_json::object());
    EXPECT_EQ(store.account_auth("old@example.com"), plain_login);
    EXPECT_EQ(store.account_auth("not-json@example.com"), ordered_json::object());
    EXPECT_EQ(store.account_auth("mine@example.com"), (ordered_json{{"tokens", {{"id_token", "t-mine"}}}}));

    // An unrelated change rewrites the whole file, and this must carry the hidden entries along
    // for the user they belong to.
    store.set_flag(FLAG_SAVER, true);
    EXPECT_EQ(open().data["chatgpt_accounts"], doc["chatgpt_accounts"]);
}

TEST_F(StoreTest, FailedSaveIsRecordedKeptInMemoryAndClearedByTheNextGoodSave) {
    // The first error is reported at once under its own name. The second is retried until the time
    // is up and then becomes a message that the file is in use.
    const struct {
        const char* label;
        std::function<void(const fs::path&, const fs::path&)> replace;
        std::string save_error;
    } cases[] = {
        {"disk full", [](const fs::path&, const fs::path&) { throw OSError("[Errno 28] No space left on device", 28); },
         "OSError: [Errno 28] No space left on device"},
        {"held open past the retry time",
         [](const fs::path&, const fs::path&) { throw PermissionError("[WinError 32] sharing violation", 32); },
         "FileBusyError: profiles.json 正被 其他程式 使用中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir folder("savefail");
        const fs::path path = folder / "profiles.json";
        Store store(path, MACHINE);
        {
            // A clock that moves only when the store sleeps, so the whole retry time passes
            // without any real waiting.
            std::chrono::steady_clock::time_point now{};
            ReplaceSteps steps;
            steps.replace = c.replace;
            steps.now = [&now] { return now; };
            steps.sleep = [&now](std::chrono::duration<double> pause) {
                now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(pause);
            };
            // No program is named as the holder, so the message falls back to its general wording.
            steps.holders = [](const fs::path&) { return std::vector<std::string>{}; };
            // Ends with the block, so the later save in this case uses the real steps again.
            ScopedReplaceSteps scope(std::move(steps));
            store.set_endpoint_key("qervo", "sk-just-typed-key-0004");
        }
        EXPECT_EQ(store.save_error, c.save_error);
        EXPECT_EQ(store.endpoint_key("qervo"), "sk-just-typed-key-0004");
        // A failed write has to remove its temporary file.
        EXPECT_TRUE(names_in(folder.path()).empty()) << "no file and no temporary file left";

        // The next save writes the whole document, so the key from the failed one goes along
        // although only a flag was changed.
        store.set_flag(FLAG_SAVER, true);
        EXPECT_EQ(store.save_error, "");
        EXPECT_EQ(Store(path, MACHINE).endpoint_key("qervo"), "sk-just-typed-key-0004");
    }
}

TEST_F(StoreTest, MemberOrderAndUnknownMembersSurviveAndWrongTypesWaitForAChange) {
    // Two members have the wrong type here, "models" and "update_skip", and "from_a_newer_version"
    // is unknown to the store.
    const ordered_json doc = {
        {"codex_home", "C:/使用者/.codex"},
        {"qervo_key", ""},
        {"openai_key", ""},
        {"chatgpt_accounts", ordered_json::object()},
        {"models", "not an object"},
        {"endpoint_keys", ordered_json::object()},
        {"from_a_newer_version", {{"keep", {1, 2.5, "三"}}}},
        {"endpoints", {{{"id", "qervo"}, {"wire_api", "responses"}, {"extra", true}}}},
        {"managed_providers", {"custom"}},
        {"machine", MACHINE},
        {"update_skip", 5},
    };
    // Written exactly as the store would write it, so the bytes can be compared later and a plain
    // save() has nothing to do.
    write_file(file(), file_text(doc));
    WriteCounter counter;
    Store store = open();

    EXPECT_EQ(store.data, doc);
    // The wrong type is passed over when reading, and the caller gets its own fallback.
    EXPECT_EQ(store.get_model(Mode::chatgpt, "fallback"), "fallback");
    EXPECT_EQ(store.skipped_update(), "");
    store.save();
    EXPECT_EQ(counter.writes, 0);

    // "models" becomes an object now, in the same place. An empty effort adds no member, and
    // "update_skip" keeps its wrong value because nothing set it.
    store.set_model(Mode::chatgpt, "gpt-x", "");
    ordered_json expected = doc;
    expected["models"] = {{"chatgpt", "gpt-x"}};
    EXPECT_EQ(read_file(file()), file_text(expected));
    EXPECT_EQ(counter.writes, 1);
}

TEST_F(StoreTest, KeysSlotsModelsAndEndpoints) {
    // The first 16 hex digits of the SHA-256 of the text. An empty key gives empty text, not the
    // hash of nothing, so it can stand for "no key".
    EXPECT_EQ(Store::key_fingerprint("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(Store::key_fingerprint(""), "");
    Store store = open();

    store.set_key("openai", "sk-openai-key-0005");
    EXPECT_EQ(store.get_key("openai"), "sk-openai-key-0005");
    const std::string stored = store.data["openai_key"].get<std::string>();
    // In neither stored form may the key be legible, not even in part.
    EXPECT_EQ(stored.find("sk-openai"), std::string::npos);
    EXPECT_EQ(is_encrypted_secret(stored), platform::is_windows());
    EXPECT_EQ(read_file(file()).find("sk-openai-key-0005"), std::string::npos);
    store.set_key("openai", "");
    // Clearing stores empty text and no scheme word.
    EXPECT_EQ(store.data["openai_key"], "");

    EXPECT_TRUE(store.auth_changed(SLOT_OPENAI, "sk-1"));
    // With nothing recorded the slot compares as empty text, so having no key now is no change,
    // while any key is one.
    EXPECT_FALSE(store.auth_changed(SLOT_OPENAI, "")) << "a missing entry is empty text";
    store.mark_auth_seen(SLOT_OPENAI, "sk-1");
    EXPECT_FALSE(store.auth_changed(SLOT_OPENAI, "sk-1"));
    EXPECT_TRUE(store.auth_changed(SLOT_OPENAI, "sk-2"));
    EXPECT_EQ(store.config_seen("ep:qervo"), std::nullopt);
    store.mark_config_seen(endpoint_slot("qervo"), "gpt|high");
    // config_seen tells "never recorded" apart from a value, unlike the check above. The slot name
    // made by endpoint_slot("qervo") is "ep:qervo".
    EXPECT_EQ(store.config_seen("ep:qervo"), "gpt|high");

    EndpointList list = store.endpoint_list();
    list.push_back(Endpoint::from_json({{"id", "node1"}, {"provider", "p1"}}));
    list.push_back(Endpoint::from_json({{"id", "node1"}, {"provider", "p2"}}));
    store.save_endpoints(list);
    // Two records share this id on purpose; a lookup gives the first.
    EXPECT_EQ(store.endpoint("node1")->provider, "p1");
    EXPECT_FALSE(store.endpoint("nope"));
    store.set_endpoint_key("node1", "sk-node-key-0006");
    store.data["models"]["node1"] = "old-model";  // per-endpoint entries of older versions
    store.data["models"]["node1_effort"] = "old-effort";
    store.set_model(Mode::chatgpt, "gpt-c", "high");
    store.mark_auth_seen(endpoint_slot("node1"), "sk-node-key-0006");
    EXPECT_EQ(store.endpoint_key("node1"), "sk-node-key-0006");

    // Removes both records with the id, the key, and the old model and effort entries, but not
    // what belongs to the other modes.
    store.forget_endpoint("node1");
    const Store reloaded = open();
    EXPECT_EQ(reloaded.endpoint_list().size(), 1u);
    EXPECT_EQ(reloaded.endpoint_key("node1"), "");
    EXPECT_FALSE(reloaded.data["endpoint_keys"].contains("node1"));
    EXPECT_EQ(reloaded.data["models"], (ordered_json{{"chatgpt", "gpt-c"}, {"chatgpt_effort", "high"}}));
    // The comparison shows that the mark is still there; had it gone, this key would count as
    // changed.
    EXPECT_FALSE(reloaded.auth_changed("ep:node1", "sk-node-key-0006")) << "seen slots stay";

    EXPECT_EQ(store.get_model(Mode::chatgpt, "d"), "gpt-c");
    EXPECT_EQ(store.get_effort(Mode::chatgpt, "d"), "high");
    // Model and effort are stored apart, so an effort can be kept with no model, and the model
    // then takes the caller's default.
    store.set_model(Mode::openai_api, "", "low");
    EXPECT_EQ(store.get_model(Mode::openai_api, "gpt-default"), "gpt-default");
    EXPECT_EQ(store.get_effort(Mode::openai_api, "medium"), "low");

    store.skip_update("1.4.0");
    EXPECT_EQ(open().skipped_update(), "1.4.0");

    // With no list to read, lookups find nothing and do not fail.
    store.data["endpoints"] = "broken";
    EXPECT_TRUE(store.endpoint_list().empty());
    EXPECT_FALSE(store.endpoint("qervo"));
}

TEST_F(StoreTest, RouterSettingsKeepTheirDefaultsUntilSetAndTheTokenIsMadeOnce) {
    Store store = open();
    EXPECT_EQ(store.router_port(), ROUTER_DEFAULT_PORT);
    EXPECT_EQ(store.router_token(), "");
    EXPECT_EQ(store.routed_endpoint(), "");

    const std::string token = store.ensure_router_token();
    // 32 bytes in lowercase hex.
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Later calls must return the same token, since a client that was given the first one would
    // otherwise be turned away.
    EXPECT_EQ(store.ensure_router_token(), token);
    store.set_routed_endpoint("qervo");
    store.set_router_port(30001);

    // The token is kept like a key, never as it is.
    EXPECT_EQ(read_file(file()).find(token), std::string::npos);
    const Store again = open();
    EXPECT_EQ(again.router_token(), token);
    EXPECT_EQ(again.routed_endpoint(), "qervo");
    EXPECT_EQ(again.router_port(), 30001);

    // Another store gets a token of its own.
    Store other(dir / "other.json", MACHINE);
    // Tokens are made for each store and not derived from the machine name, which is the same for
    // both.
    EXPECT_NE(other.ensure_router_token(), token);
}

TEST_F(StoreTest, RouterPortOutOfRangeOrNotANumberReadsAsTheDefault) {
    // A port must be a number from 1 to 65535. Zero, 70000, the text "8080" and a router member
    // that is not an object all give the default.
    const std::pair<std::string, int> cases[] = {
        {R"({"router": {"port": 8080}})", 8080},   {R"({"router": {"port": 65535}})", 65535},
        {R"({"router": {"port": 0}})", ROUTER_DEFAULT_PORT},  {R"({"router": {"port": 70000}})", ROUTER_DEFAULT_PORT},
        {R"({"router": {"port": "8080"}})", ROUTER_DEFAULT_PORT}, {R"({"router": 5})", ROUTER_DEFAULT_PORT},
    };
    for (const auto& [text, port] : cases) {
        SCOPED_TRACE(text);
        write_file(file(), text);
        EXPECT_EQ(open().router_port(), port);
    }
}

TEST_F(StoreTest, TheQueueKeepsTheRoutedEndpointFirstAndEachIdOnce) {
    Store store = open();
    EXPECT_TRUE(store.router_queue().empty());
    store.set_router_queue({"b", "a", "b", "", "c"});
    EXPECT_EQ(store.routed_endpoint(), "b");
    EXPECT_EQ(open().router_queue(), (std::vector<std::string>{"b", "a", "c"}));
    // A switch names another endpoint: it moves to the front, the rest keep their order.
    store.set_routed_endpoint("c");
    EXPECT_EQ(open().router_queue(), (std::vector<std::string>{"c", "b", "a"}));
    store.set_routed_endpoint("d");  // not queued before
    EXPECT_EQ(open().router_queue(), (std::vector<std::string>{"d", "b", "a", "c"}));
}

TEST_F(StoreTest, RouterTimingOutsideOneSecondToADayReadsAsTheDefault) {
    const struct {
        std::string router;
        int first_byte, failures, open_s;
    } cases[] = {
        {"{}", 60, 3, 30},
        {R"({"first_byte_timeout_s": 5, "breaker_failures": 1, "breaker_open_s": 86400})", 5, 1, 86400},
        {R"({"first_byte_timeout_s": 0, "breaker_failures": -2, "breaker_open_s": 86401})", 60, 3, 30},
        {R"({"first_byte_timeout_s": "5", "breaker_failures": 2.5, "breaker_open_s": null})", 60, 3, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.router);
        write_file(file(), R"({"router": )" + c.router + "}");
        const Store store = open();
        EXPECT_EQ(store.router_first_byte_seconds(), c.first_byte);
        EXPECT_EQ(store.router_breaker_failures(), c.failures);
        EXPECT_EQ(store.router_breaker_seconds(), c.open_s);
    }
}

TEST_F(StoreTest, ReadOnlyAccessLeavesADamagedOrForeignFileAsItIs) {
    write_file(file(), "{ damaged");
    const Store damaged(file(), MACHINE, Store::Access::read_only);
    // The message ends after the kind of error: nothing was moved aside, so there is no new name
    // to mention.
    EXPECT_EQ(damaged.load_error, "設定檔損毀，讀不出來（JSONDecodeError）。");
    EXPECT_EQ(read_file(file()), "{ damaged");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"profiles.json"});

    const std::string foreign = R"({"machine": "PC9|bob", "auth_seen": {"openai": "x"}})";
    write_file(file(), foreign);
    Store read(file(), MACHINE, Store::Access::read_only);
    // The origin is still recognised, but the save that normally follows on load does not take
    // place.
    EXPECT_EQ(read.foreign_from, "PC9|bob");
    read.set_routed_endpoint("qervo");
    // A store opened this way refuses changes with the same message as one whose file could not be
    // read.
    EXPECT_EQ(read.save_error, READ_ONLY_SAVE_ERROR);
    EXPECT_EQ(read_file(file()), foreign);
}

}  // namespace
}  // namespace tollvane
