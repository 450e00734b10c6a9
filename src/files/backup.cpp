#include "files/backup.h"

#include <algorithm>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "files/atomic_write.h"
#include "platform/platform.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

const ScopedBackupCopy::Copy* g_copy = nullptr;

std::string local_stamp() {
    const std::time_t now = std::time(nullptr);
    // Every file operation runs on the user-interface thread, so the shared result buffer is safe.
    const std::tm local = *std::localtime(&now);
    char buf[32] = {};
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

bool taken(const fs::path& path) {
    try {
        return platform::is_link(path) || fs::exists(path);
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }
}

void prune(const fs::path& folder) {
    try {
        std::vector<std::pair<fs::file_time_type, fs::path>> backups;
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path& p = it->path();
            if (!ends_with(path_to_utf8(p.filename()), ".bak") || platform::is_link(p)) continue;
            std::error_code entry_ec;
            if (!fs::is_regular_file(p, entry_ec)) continue;
            const auto time = fs::last_write_time(p, entry_ec);
            if (entry_ec) continue;
            backups.emplace_back(time, p);
        }
        if (backups.size() <= static_cast<size_t>(MAX_BACKUPS)) return;
        // Newest first; equal times fall back to the name, whose stamp and counter grow with time.
        std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second.filename() > b.second.filename();
        });
        for (size_t i = static_cast<size_t>(MAX_BACKUPS); i < backups.size(); ++i)
            remove_entry_retrying(backups[i].second);
    } catch (...) {
        // Pruning is housekeeping; the backup itself has been made.
    }
}

}  // namespace

fs::path backup_path_for(const fs::path& folder, const std::string& name, const std::string& stamp) {
    fs::path candidate = folder / path_from_utf8(name + "." + stamp + ".bak");
    for (int n = 1; taken(candidate); ++n)
        candidate = folder / path_from_utf8(name + "." + stamp + "-" + std::to_string(n) + ".bak");
    return candidate;
}

fs::path backup_file(const fs::path& path, const LogCallback& log, const fs::path& backup_dir) {
    try {
        // An unanswerable existence check must not pass for "nothing to back up".
        if (!fs::exists(path)) return {};
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }

    const fs::path folder = backup_dir.empty() ? path.parent_path() / path_from_utf8(BACKUP_DIR_NAME) : backup_dir;
    try {
        fs::create_directories(folder);
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }

    const std::string name = path_to_utf8(path.filename());
    const fs::path backup = backup_path_for(folder, name, local_stamp());
    try {
        if (g_copy)
            (*g_copy)(path, backup);
        else
            platform::copy_file_with_metadata(path, backup);
    } catch (const PermissionError& e) {
        // A Codex that keeps the file open refuses even the read for the copy; say who holds it, as a
        // refused replacement does.
        if (platform::is_sharing_violation(e.code())) throw FileBusyError(path, who_has_open(path), e.code());
        throw;
    }
    try {
        // The copy carries the original's date; without this a backup of an old file would be the
        // first one pruned.
        platform::set_times_now(backup);
    } catch (...) {
    }

    if (log)
        log(arg(tv_tr("files", "已備份 %1 → %2"),
                {name, std::string(BACKUP_DIR_NAME) + "\\" + path_to_utf8(backup.filename())}));
    prune(folder);
    return backup;
}

ScopedBackupCopy::ScopedBackupCopy(Copy copy) : copy_(std::move(copy)), previous_(g_copy) { g_copy = &copy_; }

ScopedBackupCopy::~ScopedBackupCopy() { g_copy = previous_; }

}  // namespace tollvane
