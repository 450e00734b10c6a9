#pragma once

// Files are never rewritten in place: new content goes into a temporary file beside the target and is
// moved over it in one step, so the target holds either the old or the new content, never a mix.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "util/errors.h"

namespace tollvane {

// How long a replacement blocked by another program (typically a running Codex) is retried.
inline constexpr double REPLACE_RETRY_SECONDS = 3.0;

// The target stayed locked by another program past the retry time. A kind of PermissionError, so code
// that handles permission errors handles this too. `holders` may be empty.
class FileBusyError : public PermissionError {
public:
    FileBusyError(std::filesystem::path locked_path, std::vector<std::string> holder_names, int code = 0);
    const char* kind() const noexcept override { return "FileBusyError"; }

    std::filesystem::path path;
    std::vector<std::string> holders;
};

// "{application}（PID {id}）", with "未知程式" when the system names no application.
std::string holder_description(const platform::FileHolder& holder);

// Descriptions of the programs that hold `path` open, in the order the system reports them. Empty when
// none are found, when the query fails, and always off Windows.
std::vector<std::string> who_has_open(const std::filesystem::path& path);

// The temporary file a replacement of `target` writes first: "{name}.tmp-switcher" in the same folder.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// The message of the PermissionError for a file marked read-only: it names the file and tells the
// user how to clear the attribute.
std::string read_only_message(const std::filesystem::path& target);

// Moves `tmp` over `target` in one step. A move refused for permission is retried with pauses of 0.05,
// 0.1, 0.2, then 0.4 s until REPLACE_RETRY_SECONDS have passed, then FileBusyError. A read-only target
// fails at once with a PermissionError that tells the user how to clear the attribute; any other
// failure is thrown at once. `tmp` is gone afterwards in every case.
void replace_with_retry(const std::filesystem::path& tmp, const std::filesystem::path& target);

// Writes `text` (UTF-8, byte for byte: no byte-order mark, no line-end translation) to the temporary
// file, forces it to the disk and replaces `target` with it. The temporary file is removed when any
// step fails; the target then keeps its old content.
void write_text_atomic(const std::filesystem::path& target, std::string_view text);

// The same for raw bytes (restoring a recorded file). Also forced to the disk before the move: a
// restore that a power cut turns into an empty file would lose exactly what it was meant to save.
//
// Both writers create the temporary file readable by its owner only (POSIX permission bits; no effect
// on Windows), so a credential file never becomes readable by others through its replacement.
void write_bytes_atomic(const std::filesystem::path& target, std::string_view bytes);

// Deletes `folder` with everything below it. An entry that cannot be deleted is made writable and
// deleted once more; if that fails too it is left and the rest goes on. Links and junctions are
// deleted themselves, never followed. Gives the files still below `folder` afterwards (all depths),
// empty when the folder is gone or never existed.
std::vector<std::filesystem::path> remove_tree(const std::filesystem::path& folder);

// Deletes one file the program made for itself (the switch journal and its copies) with the rules of a
// replacement: refused for permission, it is retried until REPLACE_RETRY_SECONDS have passed, then
// FileBusyError; a read-only file is refused at once. A missing file is fine.
void remove_file_with_retry(const std::filesystem::path& path);

// Deletes one file, link or empty folder. When that fails the entry is made writable (on Windows: its
// read-only attribute cleared) and deleted once more. True when it is gone. Backups keep the read-only
// attribute of the file they copy, and Windows refuses to delete such files.
bool remove_entry_retrying(const std::filesystem::path& path);

// Test seam for the replacement: while an instance is alive, the atomic writers write their temporary
// file, replace_with_retry moves, remove_file_with_retry deletes, and both read the clock, sleep and
// name holders, through these functions instead of the system's. Lets tests simulate a locked target and a passing
// deadline without waiting, and fail any single step of a write.
struct ReplaceSteps {
    std::function<void(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk, bool owner_only)>
        write = platform::write_file;
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> replace =
        platform::replace_file;
    std::function<void(const std::filesystem::path& path)> remove = platform::remove_file;
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    std::function<void(std::chrono::duration<double> pause)> sleep;  // empty: std::this_thread::sleep_for
    std::function<std::vector<std::string>(const std::filesystem::path& path)> holders = who_has_open;
};

// The steps in force: a test's while one is alive, otherwise the system's. Other waits on files (the
// switch lock) read the clock and sleep through these too.
const ReplaceSteps& active_replace_steps();

class ScopedReplaceSteps {
public:
    explicit ScopedReplaceSteps(ReplaceSteps steps);
    ~ScopedReplaceSteps();
    ScopedReplaceSteps(const ScopedReplaceSteps&) = delete;
    ScopedReplaceSteps& operator=(const ScopedReplaceSteps&) = delete;

private:
    ReplaceSteps steps_;
    const ReplaceSteps* previous_;
};

}  // namespace tollvane
