/*
 * Replaces and deletes files in a way that copes with locks and read-only marks. Both atomic
 * writers fill a temporary file and pass it to replace_with_retry, which shares its waiting loop
 * with remove_file_with_retry. The write, the move, that delete, the clock and the pauses are
 * taken from current_steps, so a ScopedReplaceSteps object can swap them. remove_tree works
 * differently: it does not wait, tries each entry at most twice and then looks at what is left.
 */
#include "files/atomic_write.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "util/i18n.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

const ReplaceSteps& system_steps() {
    static const ReplaceSteps steps;
    return steps;
}

// Not owned: it points into a living ScopedReplaceSteps, and null selects the system's steps.
const ReplaceSteps* g_steps = nullptr;

const ReplaceSteps& current_steps() { return g_steps ? *g_steps : system_steps(); }

std::string file_name(const fs::path& path) { return path_to_utf8(path.filename()); }

std::string busy_message(const fs::path& path, const std::vector<std::string>& holders) {
    return arg(tv_tr("files", "%1 正被 %2 使用中"),
               {file_name(path), holders.empty() ? tv_tr("files", "其他程式") : join(holders, tv_tr("files", "、"))});
}

[[noreturn]] void throw_read_only(const fs::path& target, int code) {
    throw PermissionError(read_only_message(target), code);
}

void remove_if_present(const fs::path& path) noexcept {
    try {
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // present and is removed.
        if (fs::exists(fs::symlink_status(path, ec))) platform::remove_file(path);
    } catch (...) {
        // A leftover temporary file is harmless; the caller needs the real error, not this one.
    }
}

void write_then_replace(const fs::path& target, std::string_view bytes) {
    const fs::path tmp = temp_path_for(target);
    // A leftover of a dead process, or a link planted there: the writer refuses to follow a link, so
    // clear the name first rather than fail.
    remove_if_present(tmp);
    try {
        current_steps().write(tmp, bytes, /*flush_to_disk=*/true, /*owner_only=*/true);
    } catch (...) {
        remove_if_present(tmp);
        throw;
    }
    // From here on replace_with_retry is responsible for the temporary file, whether the move
    // succeeds or not.
    replace_with_retry(tmp, target);
}

// is_directory follows links, so the caller's link flag has to rule them out; otherwise the walks
// below would enter folders outside the tree.
bool is_real_directory(const fs::path& path, bool link) {
    std::error_code ec;
    return !link && fs::is_directory(path, ec);
}

// The names are gathered before anything is deleted, so the listing does not change under the
// iterator. An error ends the list early, and an unreadable folder gives an empty one.
std::vector<fs::path> children_of(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(it->path());
    return out;
}

// Children go first because a folder can only be removed once it is empty. Results are ignored
// here; remove_tree finds the leftovers by a second walk.
void remove_below(const fs::path& path) {
    const bool link = platform::is_link(path);
    if (is_real_directory(path, link)) {
        for (const fs::path& child : children_of(path)) remove_below(child);
    }
    remove_entry_retrying(path);
}

void collect_files(const fs::path& path, std::vector<fs::path>& out) {
    const bool link = platform::is_link(path);
    if (is_real_directory(path, link)) {
        for (const fs::path& child : children_of(path)) collect_files(child, out);
    } else {
        out.push_back(path);
    }
}

// exists follows links and would report a dangling one as missing, hence the separate link test.
bool path_exists(const fs::path& path) {
    std::error_code ec;
    return platform::is_link(path) || fs::exists(path, ec);
}

}  // namespace

bool remove_entry_retrying(const fs::path& path) {
    const bool link = platform::is_link(path);
    std::error_code ec;
    fs::remove(path, ec);
    // Removing a name that does not exist sets no error, so an entry that is already gone counts
    // as success.
    if (!ec) return true;
    // Making a link writable would change what it points to, outside the tree.
    if (link) return false;
    try {
        platform::set_read_only(path, false);
    } catch (...) {
        return false;
    }
    fs::remove(path, ec);
    return !ec;
}

std::string read_only_message(const fs::path& target) {
    return arg(tv_tr("files", "%1 被設成唯讀。請對它按右鍵 → 內容，取消勾選「唯讀」後再試一次。"), {file_name(target)});
}

// The base class is built first, so the message is made from both arguments before they are moved
// into the members.
FileBusyError::FileBusyError(fs::path locked_path, std::vector<std::string> holder_names, int code)
    : PermissionError(busy_message(locked_path, holder_names), code),
      path(std::move(locked_path)),
      holders(std::move(holder_names)) {}

std::string holder_description(const platform::FileHolder& holder) {
    const std::string name = holder.app_name.empty() ? tv_tr("files", "未知程式") : holder.app_name;
    return arg(tv_tr("files", "%1（PID %2）"), {name, std::to_string(holder.pid)});
}

std::vector<std::string> who_has_open(const fs::path& path) {
    try {
        std::vector<std::string> out;
        for (const auto& holder : platform::who_has_open(path)) out.push_back(holder_description(holder));
        return out;
    } catch (...) {
        return {};
    }
}

fs::path temp_path_for(const fs::path& target) {
    fs::path tmp = target;
    // += extends the file name where / would add a path part: "config.toml" becomes
    // "config.toml.tmp-switcher". The name is fixed, so the next write to the same target finds
    // and clears a leftover.
    tmp += ".tmp-switcher";
    return tmp;
}

namespace {

// Runs `step` on `target` until it is not refused for permission, as a replacement is retried.
template <typename Step>
void retry_while_busy(const ReplaceSteps& steps, const fs::path& target, const Step& step) {
    const auto deadline = steps.now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(REPLACE_RETRY_SECONDS));
    std::chrono::duration<double> pause(0.05);

    // Windows refuses to move over a read-only file, but Wine and POSIX rename do not; asking first
    // keeps the user's read-only choice respected everywhere, not only where the move happens to fail.
    if (platform::is_read_only(target)) throw_read_only(target, 0);

    while (true) {
        try {
            step();
            return;
        } catch (const PermissionError& e) {
            // Asked again because the mark may have been set during a pause. This time the
            // system's error code is passed on, where the first check had none.
            if (platform::is_read_only(target)) throw_read_only(target, e.code());
            // The deadline is tested after a failed attempt, so the step runs at least once and
            // once more after the last pause. If attempts take no time, they fall at 0, 0.05,
            // 0.15, 0.35, 0.75 s and then every 0.4 s; the one at 2.75 s still waits, and the one
            // at 3.15 s gives up.
            if (steps.now() >= deadline) {
                std::vector<std::string> holders;
                // A failed query must not hide the busy error; the list then stays empty and the
                // message speaks of other programs in general.
                try {
                    holders = steps.holders(target);
                } catch (...) {
                }
                throw FileBusyError(target, std::move(holders), e.code());
            }
        }
        if (steps.sleep)
            steps.sleep(pause);
        else
            std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::duration<double>(0.4));
    }
}

}  // namespace

void replace_with_retry(const fs::path& tmp, const fs::path& target) {
    const ReplaceSteps& steps = current_steps();
    // The destructor runs on return and on every exception. After a successful move the name no
    // longer exists and it does nothing.
    struct TempCleanup {
        const fs::path& tmp;
        ~TempCleanup() { remove_if_present(tmp); }
    } cleanup{tmp};
    retry_while_busy(steps, target, [&] { steps.replace(tmp, target); });
}

void remove_file_with_retry(const fs::path& path) {
    std::error_code ec;
    // Ends early for a missing file, and does not follow a link, so a dangling one is still
    // deleted.
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    const ReplaceSteps& steps = current_steps();
    // The file can vanish between the check above and an attempt, so not found ends the retries as
    // a success.
    retry_while_busy(steps, path, [&] {
        try {
            steps.remove(path);
        } catch (const FileNotFoundError&) {
            // Gone already, which is what was wanted.
        }
    });
}

void write_text_atomic(const fs::path& target, std::string_view text) { write_then_replace(target, text); }

void write_bytes_atomic(const fs::path& target, std::string_view bytes) { write_then_replace(target, bytes); }

std::vector<fs::path> remove_tree(const fs::path& folder) {
    if (!path_exists(folder)) return {};
    remove_below(folder);
    std::vector<fs::path> left;
    // A folder that survived is walked again, which also catches entries that appeared during the
    // deletion.
    if (path_exists(folder)) collect_files(folder, left);
    return left;
}

const ReplaceSteps& active_replace_steps() { return current_steps(); }

// The steps in force before are remembered, so instances can be nested: the inner one applies
// until it ends, then the outer one again.
ScopedReplaceSteps::ScopedReplaceSteps(ReplaceSteps steps) : steps_(std::move(steps)), previous_(g_steps) {
    g_steps = &steps_;
}

// Restoring the remembered pointer is right only when instances end in the reverse order of their
// creation, as local objects do.
ScopedReplaceSteps::~ScopedReplaceSteps() { g_steps = previous_; }

}  // namespace tollvane
