#include "files/switch_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "files/atomic_write.h"
#include "platform/platform.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "util/errors.h"
#include "util/json_util.h"
#include "util/paths.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

const std::string OLD_AUTH = "{\"auth_mode\": \"apikey\", \"OPENAI_API_KEY\": \"sk-old\"}\n";
const std::string OLD_CONFIG = "model = \"gpt-5\"\n";
const std::string NEW_AUTH = "{\"auth_mode\": \"apikey\", \"OPENAI_API_KEY\": \"sk-relay\"}\n";
const std::string NEW_CONFIG = "model_provider = \"relay\"\n";

class SwitchJournalTest : public CodexHomeTest {
public:
    fs::path folder() const { return home() / "_switcher_backups"; }
    fs::path journal_file() const { return journal_path(home()); }
    ordered_json journal_doc() const { return parse_json(read_file(journal_file())); }
    bool exists(const fs::path& path) const { return fs::exists(path); }
    CodexState state() const { return CodexState(home()); }

    // A switch interrupted after its first write: journal on disk, auth.json already new.
    void interrupt_after_auth(bool auth_existed = true) {
        if (auth_existed) write_codex_file(home(), "auth.json", OLD_AUTH);
        write_codex_file(home(), "config.toml", OLD_CONFIG);
        const CodexState before = state();
        const SwitchTransaction tx(before);
        SwitchJournal journal(home(), tx, "切換到「Relay」");
        journal.open();
        write_codex_file(home(), "auth.json", NEW_AUTH);
        // Never closed: a file changed, so it stays as if the process had died here.
    }
};

TEST_F(SwitchJournalTest, OpenRecordsTheFilesWithCopiesAndCloseRemovesEverything) {
    write_codex_file(home(), "config.toml", OLD_CONFIG);  // no auth.json yet
    const CodexState before = state();
    const SwitchTransaction tx(before);
    SwitchJournal journal(home(), tx, "切換到「Relay」");
    EXPECT_FALSE(exists(journal_file()));

    journal.open();
    const ordered_json doc = journal_doc();
    EXPECT_EQ(doc["target"], "切換到「Relay」");
    EXPECT_EQ(doc["files"][0]["name"], "auth.json");
    EXPECT_EQ(doc["files"][0]["existed"], false);
    EXPECT_FALSE(doc["files"][0].contains("backup"));
    EXPECT_EQ(doc["files"][1]["name"], "config.toml");
    EXPECT_EQ(doc["files"][1]["backup"], "switch-journal.config.toml");
    EXPECT_EQ(read_file(folder() / "switch-journal.config.toml"), OLD_CONFIG);
    EXPECT_THAT(files_in_home(), ElementsAre("config.toml"));  // nothing of ours beside Codex's files

    journal.close();
    EXPECT_FALSE(journal.is_open());
    EXPECT_FALSE(exists(journal_file()));
    EXPECT_FALSE(exists(folder() / "switch-journal.config.toml"));
}

TEST_F(SwitchJournalTest, DroppedJournalStaysOnlyWhenAFileWasWritten) {
    write_codex_file(home(), "auth.json", OLD_AUTH);
    const CodexState before = state();
    const SwitchTransaction tx(before);
    {
        SwitchJournal journal(home(), tx, "登出");
        journal.open();
    }
    EXPECT_FALSE(exists(journal_file())) << "nothing was written, so nothing is half done";
    {
        SwitchJournal journal(home(), tx, "登出");
        journal.open();
        write_codex_file(home(), "auth.json", NEW_AUTH);
    }
    EXPECT_TRUE(exists(journal_file())) << "an unexpected way out after a write leaves it for the next refresh";
}

TEST_F(SwitchJournalTest, AnUnresolvedJournalRefusesTheNextRegion) {
    interrupt_after_auth();
    const std::string recorded = read_file(journal_file());
    const CodexState now = state();
    const SwitchTransaction tx(now);
    SwitchJournal journal(home(), tx, "切換到 OpenAI 官方 API");
    try {
        journal.open();
        FAIL() << "opened over an unresolved journal";
    } catch (const ConfigError& e) {
        EXPECT_THAT(e.what(), HasSubstr("上一次修改 Codex 設定檔時被中斷"));
    }
    EXPECT_FALSE(journal.is_open());
    EXPECT_EQ(read_file(journal_file()), recorded);
    EXPECT_EQ(read_file(folder() / "switch-journal.auth.json"), OLD_AUTH);
}

TEST_F(SwitchJournalTest, RecoveryPutsBothFilesBackAndRemovesOurFiles) {
    struct Case {
        const char* name;
        bool auth_existed;
    };
    for (const Case& c : {Case{"auth.json existed", true}, Case{"auth.json was created", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home());
        interrupt_after_auth(c.auth_existed);
        write_codex_file(home(), "config.toml.tmp-switcher", NEW_CONFIG.substr(0, 5));  // died mid-write

        const JournalRecovery found = recover_switch_journal(home());

        EXPECT_TRUE(found.found);
        EXPECT_TRUE(found.resolved);
        EXPECT_THAT(found.problem, IsEmpty());
        EXPECT_EQ(found.target, "切換到「Relay」");
        EXPECT_EQ(found.started.size(), 19u);
        EXPECT_THAT(found.restored, ElementsAre("auth.json"));
        EXPECT_EQ(bytes_of(auth_path()), c.auth_existed ? std::optional(OLD_AUTH) : std::nullopt);
        EXPECT_EQ(bytes_of(config_path()), OLD_CONFIG);
        EXPECT_EQ(files_in_home(), c.auth_existed ? Lines({"auth.json", "config.toml"}) : Lines({"config.toml"}));
        EXPECT_THAT(backup_contents(), IsEmpty());
    }
}

TEST_F(SwitchJournalTest, WithoutAJournalOnlyOurLeftoversGo) {
    write_codex_file(home(), "auth.json", OLD_AUTH);
    write_codex_file(home(), "auth.json.tmp-switcher", "{\"auth");
    write_codex_file(folder(), "switch-journal.json.tmp-switcher", "{");
    write_codex_file(folder(), "switch-journal.auth.json", OLD_AUTH);  // died before the journal was written
    write_codex_file(folder(), "auth.json.20250301-142233.bak", OLD_AUTH);

    const JournalRecovery found = recover_switch_journal(home());

    EXPECT_FALSE(found.found);
    EXPECT_THAT(files_in_home(), ElementsAre("auth.json"));
    EXPECT_THAT(backup_contents(), ElementsAre(OLD_AUTH)) << "the user's backup stays";
    EXPECT_EQ(bytes_of(auth_path()), OLD_AUTH);
}

TEST_F(SwitchJournalTest, AJournalThatCannotBeTrustedIsLeftAndNothingIsRestored) {
    struct Case {
        const char* name;
        std::function<void(SwitchJournalTest&)> spoil;
        const char* problem;
    };
    const Case cases[] = {
        {"copy gone", [](SwitchJournalTest& t) { fs::remove(t.folder() / "switch-journal.auth.json"); },
         "修改前的備份 switch-journal.auth.json 不見了"},
        {"copy altered", [](SwitchJournalTest& t) { write_codex_file(t.folder(), "switch-journal.auth.json", "{}"); },
         "修改前的備份 switch-journal.auth.json 的內容不完整"},
        {"journal not JSON", [](SwitchJournalTest& t) { write_codex_file(t.folder(), "switch-journal.json", "{\"fo"); },
         "紀錄檔 switch-journal.json 讀不出來（JSONDecodeError: "},
        {"journal names another file",
         [](SwitchJournalTest& t) {
             ordered_json doc = t.journal_doc();
             doc["files"][1]["name"] = "../outside.toml";
             write_codex_file(t.folder(), "switch-journal.json", doc.dump());
         },
         "紀錄檔 switch-journal.json 的內容不對"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home());
        interrupt_after_auth();
        c.spoil(*this);
        const std::string journal_text = read_file(journal_file());

        const JournalRecovery found = recover_switch_journal(home());

        EXPECT_TRUE(found.found);
        EXPECT_FALSE(found.resolved);
        EXPECT_THAT(found.problem, HasSubstr(c.problem));
        EXPECT_THAT(found.restored, IsEmpty());
        EXPECT_EQ(bytes_of(auth_path()), NEW_AUTH) << "half restored would be a third state";
        EXPECT_EQ(bytes_of(config_path()), OLD_CONFIG);
        EXPECT_EQ(read_file(journal_file()), journal_text);
        EXPECT_FALSE(exists(dir / "outside.toml"));
    }
}

TEST_F(SwitchJournalTest, AFileThatCannotBeWrittenBackKeepsTheJournalForTheNextTry) {
    interrupt_after_auth();
    platform::set_read_only(auth_path(), true);

    JournalRecovery found = recover_switch_journal(home());
    EXPECT_FALSE(found.resolved);
    EXPECT_EQ(found.problem, "auth.json 沒能寫回（可能正被 Codex 開著，或被設成唯讀）");
    EXPECT_TRUE(exists(journal_file()));

    platform::set_read_only(auth_path(), false);
    found = recover_switch_journal(home());
    EXPECT_TRUE(found.resolved);
    EXPECT_EQ(bytes_of(auth_path()), OLD_AUTH);
    EXPECT_FALSE(exists(journal_file()));
}

TEST_F(SwitchJournalTest, WrappedRegionThatFailsPutsItsWritesBackAndPassesTheErrorOn) {
    write_codex_file(home(), "auth.json", OLD_AUTH);
    write_codex_file(home(), "config.toml", OLD_CONFIG);
    const CodexState now = state();
    EXPECT_THROW(with_switch_journal(now, "清除 config.toml 的環境變數",
                                     [&] {
                                         EXPECT_TRUE(exists(journal_file()));
                                         write_text_atomic(config_path(), NEW_CONFIG);
                                         throw FileBusyError(auth_path(), {});
                                     }),
                 FileBusyError);
    EXPECT_EQ(bytes_of(config_path()), OLD_CONFIG);
    EXPECT_FALSE(exists(journal_file()));

    with_switch_journal(now, "更換模型為 gpt-5.6 / high", [&] { write_text_atomic(config_path(), NEW_CONFIG); });
    EXPECT_EQ(bytes_of(config_path()), NEW_CONFIG);
    EXPECT_THAT(backup_contents(), IsEmpty());
}

}  // namespace
}  // namespace tollvane::test
