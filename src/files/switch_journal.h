#pragma once

// A switch that a crash, a kill or a power cut stops between its two writes leaves auth.json with the
// new key beside a config.toml that still points where it pointed before; the next refresh would take
// that key for one the user set up. The switch journal is the SwitchTransaction on disk: written into
// the backup folder before the first write of a guarded region, removed when the region ended with
// whole files (the new ones, or the old ones put back). A journal found later means the region never
// ended, and the files are put back from the copies it names.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codex/codex_state.h"
#include "files/switch_transaction.h"
#include "platform/platform.h"
#include "util/json_util.h"

namespace tollvane {

// In the Codex home's backup folder. The copies of the files as they were are named
// "switch-journal.{file name}" beside it.
inline constexpr std::string_view JOURNAL_FILE_NAME = "switch-journal.json";
// Beside the journal. Whoever holds its lock is the only one writing a journal region or recovering
// one for that Codex home: the window, a second window, the command line.
inline constexpr std::string_view LOCK_FILE_NAME = "switch.lock";

std::filesystem::path journal_path(const std::filesystem::path& home);

// Guards one region that writes Codex's files. Nothing is written on construction; open() writes the
// journal, close() removes it. Destroyed while still open, it removes the journal only when every
// recorded file still holds its recorded bytes (nothing was written, e.g. a workflow stopped early);
// otherwise the journal stays, and the next refresh puts the files back.
class SwitchJournal {
public:
    // `home` is the Codex home whose files `tx` recorded; `tx` must outlive the journal. `target` says
    // what the region changes, so that it reads after "上一次" ("切換到「Qervo」"), for the report after
    // an interruption.
    SwitchJournal(std::filesystem::path home, const SwitchTransaction& tx, std::string target);
    ~SwitchJournal();
    SwitchJournal(const SwitchJournal&) = delete;
    SwitchJournal& operator=(const SwitchJournal&) = delete;

    // Takes the home's lock (waiting up to REPLACE_RETRY_SECONDS for another program's region to end),
    // then writes a copy of every recorded file that existed and the journal naming them, each
    // atomically and forced to the disk. Throws ConfigError while another program holds the lock, or
    // while the journal of an earlier interrupted region is still there (its files may be half
    // switched, and a new journal would lose what to put back), and the file errors of the lock and of
    // the atomic writers.
    void open();
    // Removes the journal, then its copies, then lets the lock go. Throws the file errors of a removal;
    // the journal then stays.
    void close();
    bool is_open() const { return open_; }
    // Ends the region without removing the journal (its files could not be put back): the lock goes, so
    // that the refresh that follows can try the recovery at once.
    void abandon();

    // Adds to the journal, forced to the disk, what the region is about to leave in `path` (nullopt:
    // it deletes the file), so that recovery can tell the region's own writes from changes made after
    // it was interrupted. Files the journal did not record are ignored. Throws the journal's write
    // errors; the caller must not write then.
    void expect_write(const std::filesystem::path& path, std::optional<std::string_view> bytes);

private:
    void write_journal();

    std::filesystem::path home_;
    const SwitchTransaction& tx_;
    std::string target_;
    bool open_ = false;
    std::unique_ptr<platform::FileLock> lock_;
    ordered_json doc_;
    SwitchJournal* outer_ = nullptr;  // the journal that was open on this thread before this one
};

// What the writers of Codex's files call right before they change `path`: the journal open on this
// thread, if any, records it (SwitchJournal::expect_write).
void expect_journaled_write(const std::filesystem::path& path, std::optional<std::string_view> bytes);

// Runs `writes` (changes of Codex's files through the guarded writers) inside a journal recorded from
// the files of `state` as they are now. When `writes` throws, any file it changed is put back before the
// error passes on. Usable anywhere a single operation changes Codex's files outside a switch workflow.
void with_switch_journal(const CodexState& state, std::string target, const std::function<void()>& writes);

// What the check for an interrupted region found and did.
struct JournalRecovery {
    bool found = false;                 // a journal was there
    bool resolved = false;              // the files were put back (or still held what was recorded) and it is gone
    bool busy = false;                  // another program (or region) holds the lock: nothing was looked at
    std::string target;                 // what the interrupted region changed to
    std::string started;                // local time it began, "%Y-%m-%d %H:%M:%S"
    std::vector<std::string> restored;  // file names written back or deleted
    // Files that had changed again after the interruption: the file name and the name of the backup
    // (in the backup folder) that keeps that content. They were put back like the others.
    std::vector<std::pair<std::string, std::string>> kept_as_backup;
    std::string problem;                // why it was left in place, a sentence part for the user
    std::string lock_problem;           // the lock could not be taken for another reason than "held"
    std::filesystem::path journal;
};

// Run before the state of `home` is read, under the home's lock: when another program holds it,
// returns `busy` and touches nothing (its region is not interrupted, it is running). Removes the
// temporary files the atomic writers leave when the process dies between writing and moving (beside
// auth.json and config.toml, and in the backup folder). When a journal is there, puts every file it
// names back into the state it recorded: a file that still holds what it held before is left; one that
// holds what the region wrote is put back; one that changed after the interruption (Codex renewed its
// login, the user edited it) is first copied into a normal backup, then put back, so that the two
// files agree again and the later content is kept. A file is never deleted without such a backup
// unless it holds the region's own write. Then the journal goes. A journal that cannot be read, that
// names a file twice, or whose copies are gone or do not hold what was recorded, is left in place and
// nothing is restored from it; so is one whose files could not all be backed up or written back.
// Never throws for file errors.
JournalRecovery recover_switch_journal(const std::filesystem::path& home);

}  // namespace tollvane
