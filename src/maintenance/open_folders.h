#pragma once

// The two buttons that open folders in the desktop's file manager: the profile store's folder
// (Settings page) and the Codex home's backup folder ("其他資料" card).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tollvane {

class Session;

// Opens the profile store's folder: on Windows the file explorer with the store file selected when
// the file exists, else the folder with the desktop's handler. A start that fails with an
// operating-system error is shown in its own error box. `windows` chooses the Windows way.
void open_store_dir(Session& session, bool windows);
void open_store_dir(Session& session);

// Opens the Codex home's backup folder, creating it (only that last level) when missing. Nothing
// happens without a Codex home. Failures are thrown to the caller.
void open_backups(Session& session);

// Test seam: while an instance is alive, the two operations above start programs and open folders
// through these functions instead of the system's.
struct FolderOpener {
    std::function<void(const std::string& program, const std::vector<std::string>& args)> start_program;
    std::function<void(const std::filesystem::path& path)> open_with_desktop;
};
class ScopedFolderOpener {
public:
    explicit ScopedFolderOpener(FolderOpener opener);
    ~ScopedFolderOpener();
    ScopedFolderOpener(const ScopedFolderOpener&) = delete;
    ScopedFolderOpener& operator=(const ScopedFolderOpener&) = delete;

private:
    FolderOpener opener_;
    const FolderOpener* previous_;
};

}  // namespace tollvane
