#pragma once

// A switch that a crash, a kill or a power cut stops between its two writes leaves auth.json with the
// new key beside a config.toml that still points where it pointed before; the next refresh would take
// that key for one the user set up. The switch journal is the SwitchTransaction on disk: written into
// the backup folder before the first write of a guarded region, removed when the region ended with
// whole files (the new ones, or the old ones put back). A journal found later means the region never
// ended, and the files are put back from the copies it names.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codex/codex_state.h"
#include "files/switch_transaction.h"

namespace tollvane {

// In the Codex home's backup folder. The copies of the files as they were are named
// "switch-journal.{file name}" beside it.
inline constexpr std::string_view JOURNAL_FILE_NAME = "switch-journal.json";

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

    // Writes a copy of every recorded file that existed, then the journal naming them, each atomically
    // and forced to the disk. Throws ConfigError while the journal of an earlier interrupted region is
    // still there (its files may be half switched, and a new journal would lose what to put back), and
    // the file errors of the atomic writers.
    void open();
    // Removes the journal, then its copies. Throws the file errors of a removal; the journal then stays.
    void close();
    bool is_open() const { return open_; }

private:
    std::filesystem::path home_;
    const SwitchTransaction& tx_;
    std::string target_;
    bool open_ = false;
};

// Runs `writes` (changes of Codex's files through the guarded writers) inside a journal recorded from
// the files of `state` as they are now. When `writes` throws, any file it changed is put back before the
// error passes on. Usable anywhere a single operation changes Codex's files outside a switch workflow.
void with_switch_journal(const CodexState& state, std::string target, const std::function<void()>& writes);

// What the check for an interrupted region found and did.
struct JournalRecovery {
    bool found = false;                 // a journal was there
    bool resolved = false;              // the files were put back (or still held what was recorded) and it is gone
    std::string target;                 // what the interrupted region changed to
    std::string started;                // local time it began, "%Y-%m-%d %H:%M:%S"
    std::vector<std::string> restored;  // file names written back or deleted
    std::string problem;                // why it was left in place, a sentence part for the user
    std::filesystem::path journal;
};

// Run before the state of `home` is read. Removes the temporary files the atomic writers leave when
// the process dies between writing and moving (beside auth.json and config.toml, and in the backup
// folder). When a journal is there, puts back every file it names from its copies (the rollback of
// SwitchTransaction) and removes the journal. A journal that cannot be read, or whose copies are gone
// or do not hold what was recorded, is left in place and nothing is restored from it; so is one whose
// files could not all be written back. Never throws for file errors.
JournalRecovery recover_switch_journal(const std::filesystem::path& home);

}  // namespace tollvane
