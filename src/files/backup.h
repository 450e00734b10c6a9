#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tollvane {

// The backup folder's name; by default it lies beside the backed-up file.
inline constexpr std::string_view BACKUP_DIR_NAME = "_switcher_backups";
// Backups one folder keeps; files of different names share the limit.
inline constexpr int MAX_BACKUPS = 40;

// Receives one message line for the operation log.
using LogCallback = std::function<void(const std::string&)>;

// Copies `path` with its attributes into `backup_dir` (default: BACKUP_DIR_NAME beside the file) as
// "{name}.{%Y%m%d-%H%M%S}.bak" ("-1", "-2", ... after the stamp when taken), dates the copy now, logs
// one line naming the two files and prunes the folder's "*.bak" files to the newest MAX_BACKUPS.
// Gives the backup's path. Nothing happens, nothing is logged, and the path is empty when the file
// does not exist. Throws when the folder cannot be created or the copy fails; pruning and dating
// failures are ignored.
std::filesystem::path backup_file(const std::filesystem::path& path, const LogCallback& log,
                 const std::filesystem::path& backup_dir = {});

// Test seam: while an instance is alive, backup_file copies through `copy` instead of
// platform::copy_file_with_metadata, so tests can make the backup step of a write fail.
class ScopedBackupCopy {
public:
    using Copy = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    explicit ScopedBackupCopy(Copy copy);
    ~ScopedBackupCopy();
    ScopedBackupCopy(const ScopedBackupCopy&) = delete;
    ScopedBackupCopy& operator=(const ScopedBackupCopy&) = delete;

private:
    Copy copy_;
    const Copy* previous_;
};

// The first free backup name in `folder` for the file name `name` and the time stamp `stamp`.
std::filesystem::path backup_path_for(const std::filesystem::path& folder, const std::string& name,
                                      const std::string& stamp);

}  // namespace tollvane
