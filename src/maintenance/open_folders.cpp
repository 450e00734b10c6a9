/*
 * Opens two folders through the helpers start and open_desktop, which choose between the platform
 * calls and a replacement that a ScopedFolderOpener installs for its lifetime. On an
 * operating-system error the store operation shows a box itself, while the backups operation lets
 * it reach the caller.
 */
#include "maintenance/open_folders.h"

#include <system_error>
#include <utility>

#include "files/backup.h"
#include "platform/platform.h"
#include "store/store.h"
#include "switching/session.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane {
namespace fs = std::filesystem;
namespace {

// Not owned: it points into the innermost living ScopedFolderOpener, and null means the platform
// calls.
const FolderOpener* active_opener = nullptr;

void start(const std::string& program, const std::vector<std::string>& args) {
    if (active_opener) {
        active_opener->start_program(program, args);
    } else {
        platform::start_program(program, args);
    }
}

void open_desktop(const fs::path& path) {
    if (active_opener) {
        active_opener->open_with_desktop(path);
    } else {
        platform::open_with_desktop(path);
    }
}

}  // namespace

// previous_ takes the old pointer before the body replaces it, so instances nest: with B created
// inside A, the end of B brings A back. They must end in reverse order of creation.
ScopedFolderOpener::ScopedFolderOpener(FolderOpener opener) : opener_(std::move(opener)), previous_(active_opener) {
    active_opener = &opener_;
}

ScopedFolderOpener::~ScopedFolderOpener() { active_opener = previous_; }

void open_store_dir(Session& session, bool windows) {
    const fs::path file = session.store.path;
    try {
        std::error_code ec;
        if (windows && fs::exists(file, ec)) {
            // One argument, so that the path right after the switch is quoted when it holds a comma.
            start("explorer", {"/select," + native_path_text(file)});
        } else {
            open_desktop(file.parent_path());
        }
    } catch (const OSError& e) {
        session.host.error(arg(tv_tr("maintenance", "打不開資料夾：\n%1"), {e.what()}));
    }
}

void open_store_dir(Session& session) { open_store_dir(session, platform::is_windows()); }

void open_backups(Session& session) {
    if (!session.home) return;
    const fs::path folder = *session.home / path_from_utf8(BACKUP_DIR_NAME);
    try {
        std::error_code ec;
        // A missing home makes this throw, as create_directory does not create parents.
        if (!fs::is_directory(folder, ec)) fs::create_directory(folder);
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }
    open_desktop(folder);
}

}  // namespace tollvane
