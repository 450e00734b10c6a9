/*
 * Exercises the on-disk record that lets an interrupted change of auth.json and config.toml be
 * undone later. A test usually takes a CodexState, builds a SwitchTransaction from it and a
 * SwitchJournal from that, then calls open() and changes a file. Dropping the journal without
 * close() after a change stands in for a process that died. recover_switch_journal() then runs on
 * the same home, and both its report and the bytes on disk are checked. What the steps share is
 * the home folder, so loops over cases wipe it before each round.
 */
#include "files/switch_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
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

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

// The old and new text of each file differ, so comparing bytes is enough to tell which side of the
// switch a file is on.
const std::string OLD_AUTH = "{\"auth_mode\": \"apikey\", \"OPENAI_API_KEY\": \"sk-old\"}\n";
const std::string OLD_CONFIG = "model = \"gpt-5\"\n";
const std::string NEW_AUTH = "{\"auth_mode\": \"apikey\", \"OPENAI_API_KEY\": \"sk-relay\"}\n";
const std::string NEW_CONFIG = "model_provider = \"relay\"\n";

class SwitchJournalTest : public CodexHomeTest {
public:
    // These helpers are public because the spoiling lambdas further down reach them through a
    // SwitchJournalTest&. The class TEST_F derives could not use protected members through such a
    // reference.
    fs::path folder() const { return home() / "_switcher_backups"; }
    // Asks the tested code for the path, while some tests write "switch-journal.json" in folder()
    // by name. Both must stay the same file, or those tests would spoil something the recovery
    // does not read.
    fs::path journal_file() const { return journal_path(home()); }
    // Parses the file anew on each call, so an edit to the returned document has no effect until
    // it is written back.
    ordered_json journal_doc() const { return parse_json(read_file(journal_file())); }
    bool exists(const fs::path& path) const { return fs::exists(path); }
    CodexState state() const { return CodexState(home()); }

    // A switch interrupted after its first write: journal on disk, auth.json already new.
    void interrupt_after_auth(bool auth_existed = true) {
        // With false there is no auth.json when the snapshot is taken, so undoing the switch means
        // deleting the file rather than restoring a text.
        if (auth_existed) write_codex_file(home(), "auth.json", OLD_AUTH);
        write_codex_file(home(), "config.toml", OLD_CONFIG);
        // Must come after the old files are in place and before the new auth.json is written: this
        // snapshot is what the recovery goes back to.
        const CodexState before = state();
        const SwitchTransaction tx(before);
        SwitchJournal journal(home(), tx, "切換到「Relay」");
        journal.open();
        // Announced before the write, because the process may die right after the file changes.
        // The announced content lets the recovery tell the switch's own bytes from a later edit by
        // someone else.
        journal.expect_write(auth_path(), NEW_AUTH);
        write_codex_file(home(), "auth.json", NEW_AUTH);
        // Never closed: a file changed, so it stays as if the process had died here.
    }
    // The names of the files in the backup folder that are backups ("*.bak").
    Lines backup_names() const {
        // The journal's own copies, such as switch-journal.auth.json, do not end in ".bak" and are
        // left out. The folder must exist, since directory_iterator throws on a missing one. The
        // order is unspecified, so callers check the count before they use an index.
        Lines out;
        for (const auto& e : fs::directory_iterator(folder()))
            if (path_to_utf8(e.path().filename()).ends_with(".bak")) out.push_back(path_to_utf8(e.path().filename()));
        return out;
    }
};

TEST_F(SwitchJournalTest, OpenRecordsTheFilesWithCopiesAndCloseRemovesEverything) {
    write_codex_file(home(), "config.toml", OLD_CONFIG);  // no auth.json yet
    const CodexState before = state();
    const SwitchTransaction tx(before);
    SwitchJournal journal(home(), tx, "切換到「Relay」");
    // Constructing the journal leaves no file behind; the record appears with open().
    EXPECT_FALSE(exists(journal_file()));

    journal.open();
    const ordered_json doc = journal_doc();
    EXPECT_EQ(doc["target"], "切換到「Relay」");
    EXPECT_EQ(doc["files"][0]["name"], "auth.json");
    // auth.json is listed although it is missing, so that a recovery knows to delete one that the
    // switch created. With nothing to copy, its entry has no "backup" field.
    EXPECT_EQ(doc["files"][0]["existed"], false);
    EXPECT_FALSE(doc["files"][0].contains("backup"));
    EXPECT_EQ(doc["files"][1]["name"], "config.toml");
    EXPECT_EQ(doc["files"][1]["backup"], "switch-journal.config.toml");
    EXPECT_EQ(read_file(folder() / "switch-journal.config.toml"), OLD_CONFIG);
    EXPECT_THAT(files_in_home(), ElementsAre("config.toml"));  // nothing of ours beside Codex's files

    // Nothing was changed in between, and close() must still remove both the journal and the copy
    // it made of config.toml.
    journal.close();
    EXPECT_FALSE(journal.is_open());
    EXPECT_FALSE(exists(journal_file()));
    EXPECT_FALSE(exists(folder() / "switch-journal.config.toml"));
}

// The two blocks differ just in the write, and neither calls expect_write(). Whether the journal
// stays must therefore follow from the files having changed, not from an announcement. The first
// block has to clean up after itself, or the second open() would be refused.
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
    // Taken after the interruption, so it holds NEW_AUTH. A journal opened from it would put
    // NEW_AUTH in place of the copy of OLD_AUTH, and the text from before the switch would be
    // lost.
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
    // The refusal must leave the old record and its copy byte for byte as they were, since a later
    // recovery depends on both.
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
        // Clears the journal of the previous round too; otherwise open() in interrupt_after_auth()
        // would refuse to start.
        fs::remove_all(home());
        interrupt_after_auth(c.auth_existed);
        // The first five characters of NEW_CONFIG are "model", a fragment that must neither reach
        // config.toml nor stay behind.
        write_codex_file(home(), "config.toml.tmp-switcher", NEW_CONFIG.substr(0, 5));  // died mid-write

        const JournalRecovery found = recover_switch_journal(home());

        EXPECT_TRUE(found.found);
        EXPECT_TRUE(found.resolved);
        EXPECT_THAT(found.problem, IsEmpty());
        EXPECT_EQ(found.target, "切換到「Relay」");
        EXPECT_EQ(found.started.size(), 19u);
        // config.toml is not listed because the interrupted switch never changed it. auth.json is
        // listed in both cases, even where putting it back means deleting it.
        EXPECT_THAT(found.restored, ElementsAre("auth.json"));
        EXPECT_EQ(bytes_of(auth_path()), c.auth_existed ? std::optional(OLD_AUTH) : std::nullopt);
        EXPECT_EQ(bytes_of(config_path()), OLD_CONFIG);
        EXPECT_EQ(files_in_home(), c.auth_existed ? Lines({"auth.json", "config.toml"}) : Lines({"config.toml"}));
        // auth.json still held the announced NEW_AUTH, so there was no foreign content to keep.
        EXPECT_THAT(backup_contents(), IsEmpty());
    }
}

// Without a journal nothing says what to restore, so the recovery tidies up by file name alone.
// The temporary files and the stray journal copy go, while auth.json and the timestamped backup
// stay.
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
        // Receives the fixture as a parameter, so the lambdas in the table need no capture. It
        // runs after the interruption and damages one part of an otherwise good record.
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
        {"journal names a file twice",
         [](SwitchJournalTest& t) {
             ordered_json doc = t.journal_doc();
             // Entry 1 was config.toml, so this names auth.json twice and also drops config.toml
             // from the record. The digest set next has 64 characters, the length of a SHA-256 in
             // hex, so the field keeps its shape.
             doc["files"][1] = doc["files"][0];
             doc["files"][1]["sha256"] = std::string(64, '0');
             write_codex_file(t.folder(), "switch-journal.json", doc.dump());
         },
         "紀錄檔 switch-journal.json 的內容不對"},
        {"journal names another file",
         [](SwitchJournalTest& t) {
             ordered_json doc = t.journal_doc();
             // The name climbs out of the home folder. The check for outside.toml at the end of
             // the loop shows that it was not followed.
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
        // Read after the spoiling, because the journal has to stay in its damaged form.
        const std::string journal_text = read_file(journal_file());

        const JournalRecovery found = recover_switch_journal(home());

        EXPECT_TRUE(found.found);
        EXPECT_FALSE(found.resolved);
        EXPECT_THAT(found.problem, HasSubstr(c.problem));
        EXPECT_THAT(found.restored, IsEmpty());
        // Several cases leave the entry and copy for auth.json intact, yet it is not restored. The
        // whole record has to be checked before the first file is written.
        EXPECT_EQ(bytes_of(auth_path()), NEW_AUTH) << "half restored would be a third state";
        EXPECT_EQ(bytes_of(config_path()), OLD_CONFIG);
        EXPECT_EQ(read_file(journal_file()), journal_text);
        EXPECT_FALSE(exists(dir / "outside.toml"));
    }
}

TEST_F(SwitchJournalTest, AFileThatCannotBeWrittenBackKeepsTheJournalForTheNextTry) {
    interrupt_after_auth();
    // Makes the write back fail while the journal and its copy are in order, so this is a failure
    // that a later try can get past.
    platform::set_read_only(auth_path(), true);

    JournalRecovery found = recover_switch_journal(home());
    EXPECT_FALSE(found.resolved);
    EXPECT_EQ(found.problem, "auth.json 沒能寫回（可能正被 Codex 開著，或被設成唯讀）");
    // The second try takes OLD_AUTH from what the first one left, so a failed restore must not
    // remove the record.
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
                                         // The error names auth.json although config.toml was the
                                         // file written. The undo must go by what changed on disk,
                                         // not by the path in the error.
                                         throw FileBusyError(auth_path(), {});
                                     }),
                 FileBusyError);
    EXPECT_EQ(bytes_of(config_path()), OLD_CONFIG);
    EXPECT_FALSE(exists(journal_file()));

    // The snapshot can be used again because the failed region put back the files it describes. A
    // journal left over from that region would make this call throw.
    with_switch_journal(now, "更換模型為 gpt-5.6 / high", [&] { write_text_atomic(config_path(), NEW_CONFIG); });
    EXPECT_EQ(bytes_of(config_path()), NEW_CONFIG);
    EXPECT_THAT(backup_contents(), IsEmpty());
}

// After the interruption Codex may renew its login, or the user may log in or edit a file by hand:
// that content must survive, in a backup, and the report must say where.
TEST_F(SwitchJournalTest, WhatChangedAfterTheInterruptionIsBackedUpBeforeTheFilesArePutBack) {
    const std::string LATER_AUTH = "{\"auth_mode\": \"chatgpt\", \"tokens\": {\"refresh_token\": \"rt-new\"}}\n";
    // later is what auth.json holds when the recovery starts, and backed_up is the text expected
    // in a new backup, with nullopt for no backup. In the second case the switch created auth.json
    // and LATER_AUTH then replaced it: the recovery deletes the file, so the backup is what keeps
    // that text.
    struct Case {
        const char* name;
        bool auth_existed;
        std::optional<std::string> later;  // auth.json after the interruption; nullopt: deleted
        bool format_1;                     // a journal written before the region's writes were recorded
        std::optional<std::string> backed_up;
    };
    const Case cases[] = {
        {"renewed after the switch's write", true, LATER_AUTH, false, LATER_AUTH},
        {"created by the switch, then changed", false, LATER_AUTH, false, LATER_AUTH},
        {"deleted after the switch's write", true, std::nullopt, false, std::nullopt},
        {"the switch's own write", true, NEW_AUTH, false, std::nullopt},
        {"older journal: a write it cannot tell apart", true, NEW_AUTH, true, NEW_AUTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home());
        interrupt_after_auth(c.auth_existed);
        // Turns the journal into the older form by changing the format tag and dropping "written".
        // Nothing then links NEW_AUTH to the switch, so the recovery has to keep it as if someone
        // else had written it.
        if (c.format_1) {
            ordered_json doc = journal_doc();
            doc["format"] = "tollvane-switch-journal/1";
            for (ordered_json& file : doc["files"]) file.erase("written");
            write_codex_file(folder(), "switch-journal.json", doc.dump(2));
        }
        if (c.later)
            write_codex_file(home(), "auth.json", *c.later);
        else
            fs::remove(auth_path());

        const JournalRecovery found = recover_switch_journal(home());

        EXPECT_TRUE(found.resolved) << found.problem;
        EXPECT_EQ(bytes_of(auth_path()), c.auth_existed ? std::optional(OLD_AUTH) : std::nullopt);
        EXPECT_EQ(bytes_of(config_path()), OLD_CONFIG);
        EXPECT_FALSE(exists(journal_file()));
        if (c.backed_up) {
            const Lines names = backup_names();
            // Stops the test here on a wrong count, so names[0] below cannot read past the end.
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(bytes_of(folder() / names[0]), *c.backed_up);
            ASSERT_EQ(found.kept_as_backup.size(), 1u);
            EXPECT_EQ(found.kept_as_backup[0].first, "auth.json");
            // The report has to give the name of the backup actually found on disk, since that is
            // how a user gets the content back.
            EXPECT_EQ(found.kept_as_backup[0].second, names[0]);
        } else {
            EXPECT_THAT(backup_names(), IsEmpty());
            EXPECT_THAT(found.kept_as_backup, IsEmpty());
        }
    }
}

TEST_F(SwitchJournalTest, ARestoreThatKeepsFailingBacksUpTheLaterContentOnce) {
    interrupt_after_auth();
    write_codex_file(home(), "auth.json", "{\"auth_mode\": \"chatgpt\"}\n");
    platform::set_read_only(auth_path(), true);
    // With the successful run below, four recoveries meet the same later content. A backup for
    // each try would leave four files instead of one.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(recover_switch_journal(home()).resolved);
    platform::set_read_only(auth_path(), false);
    const JournalRecovery found = recover_switch_journal(home());
    EXPECT_TRUE(found.resolved);
    EXPECT_EQ(backup_names().size(), 1u);
    // The last run must report the backup whichever run made it, or the user would not learn where
    // the content went.
    ASSERT_EQ(found.kept_as_backup.size(), 1u);
    EXPECT_EQ(bytes_of(folder() / found.kept_as_backup[0].second), "{\"auth_mode\": \"chatgpt\"}\n");
}

// A region in progress (another window, the command line) is not an interrupted one.
TEST_F(SwitchJournalTest, RecoveryLeavesARegionThatHoldsTheLockAlone) {
    write_codex_file(home(), "auth.json", OLD_AUTH);
    const CodexState before = state();
    const SwitchTransaction tx(before);
    SwitchJournal running(home(), tx, "切換到「Relay」");
    // The lock stays held until close() below. Holder and recovery share one process and thread
    // here, so the lock must also exclude a second handle in the same process.
    running.open();
    running.expect_write(auth_path(), NEW_AUTH);
    write_codex_file(home(), "auth.json", NEW_AUTH);
    write_codex_file(home(), "config.toml.tmp-switcher", "model_pro");  // its write under way

    JournalRecovery found = recover_switch_journal(home());
    EXPECT_TRUE(found.busy);
    EXPECT_FALSE(found.resolved);
    EXPECT_EQ(bytes_of(auth_path()), NEW_AUTH);
    // This file looks just like a leftover of a dead process. The held lock is what tells them
    // apart, so cleaning up has to wait until the lock is taken.
    EXPECT_TRUE(exists(home() / "config.toml.tmp-switcher"));
    EXPECT_TRUE(exists(journal_file()));

    // A second region waits for the lock, then refuses.
    const SwitchTransaction other_tx(state());
    SwitchJournal other(home(), other_tx, "登出");
    auto clock = std::chrono::steady_clock::now();
    // Replaces waiting with a clock that each sleep moves forward by the requested pause, so the
    // wait for the lock runs out at once. If sleep left the clock alone, a wait measured by now()
    // would not end.
    ScopedReplaceSteps fast({.now = [&] { return clock; }, .sleep = [&](auto pause) {
                                 clock += std::chrono::duration_cast<std::chrono::steady_clock::duration>(pause);
                             }});
    try {
        other.open();
        ADD_FAILURE() << "opened while another region holds the lock";
    } catch (const ConfigError& e) {
        EXPECT_THAT(e.what(), HasSubstr("正在修改 Codex 的設定檔"));
    }

    // close() ends the region normally, so NEW_AUTH is accepted and there is nothing to recover.
    // The temporary file has no owner any more and the next recovery removes it.
    running.close();
    found = recover_switch_journal(home());
    EXPECT_FALSE(found.busy);
    EXPECT_FALSE(found.found);
    EXPECT_FALSE(exists(home() / "config.toml.tmp-switcher"));
}

TEST_F(SwitchJournalTest, ALockThatCannotBeTakenIsReportedAndNothingIsTouched) {
    interrupt_after_auth();
    fs::remove(folder() / "switch.lock");
    fs::create_directories(folder() / "switch.lock");  // cannot be opened as a file
    const JournalRecovery found = recover_switch_journal(home());
    EXPECT_FALSE(found.resolved);
    // A lock that cannot be opened is reported in its own field, apart from busy, which means that
    // another region holds it.
    EXPECT_FALSE(found.lock_problem.empty());
    EXPECT_EQ(bytes_of(auth_path()), NEW_AUTH);
    EXPECT_TRUE(exists(journal_file()));
}

#if !defined(_WIN32)
TEST_F(SwitchJournalTest, ACopyThatIsALinkToAPipeIsRefusedWithoutWaiting) {
    interrupt_after_auth();
    const fs::path copy = folder() / "switch-journal.auth.json";
    fs::remove(copy);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The pipe lies outside the home and is reached through a link, so the check has to look at
    // what the link leads to. Opening a pipe for reading normally blocks until a writer appears,
    // and here none does.
    fs::create_symlink(dir / "pipe", copy);
    // Runs on another thread so that a blocked recovery shows up as a timeout. std::launch::async
    // is needed because a deferred call would not start during wait_for().
    auto recovery = std::async(std::launch::async, [&] { return recover_switch_journal(home()); });
    ASSERT_EQ(recovery.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "blocked on the pipe";
    const JournalRecovery found = recovery.get();
    EXPECT_FALSE(found.resolved);
    EXPECT_EQ(found.problem, "修改前的備份 switch-journal.auth.json 不是一般的檔案");
    EXPECT_EQ(bytes_of(auth_path()), NEW_AUTH);
}
#endif

}  // namespace
}  // namespace tollvane::test
