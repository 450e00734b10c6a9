/*
 * Installs and removes one skill file below the Codex home and describes its state for the Skill
 * page. The two `_clicked` handlers check the session's home, ask the user where needed and call
 * install_skill or uninstall_skill; those throw on failure, and the handlers turn the exception
 * into a log line and an error box. Both operations call backup_file before they replace or delete
 * the installed file, and uninstall_skill also carries older backups along before it decides
 * whether the folder can go.
 */
#include "maintenance/skill.h"

#include <system_error>
#include <vector>

#include "environment/app_paths.h"
#include "files/atomic_write.h"
#include "platform/platform.h"
#include "switching/session.h"
#include "switching/workflows.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane {
namespace fs = std::filesystem;
namespace {

// The installed file's place as the log and the page name it, relative to the Codex home.
fs::path skill_relative() { return fs::path("skills") / SKILL_NAME / SKILL_FILE; }

// Log lines name the places the way the backup lines do, with Windows separators.
std::string skill_folder_text() { return std::string("skills\\") + SKILL_NAME + "\\"; }

// Succeeds when the folder is already there, since create_directories reports no error for that,
// so callers need no test of their own.
void make_folders(const fs::path& folder) {
    try {
        fs::create_directories(folder);
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }
}

// Backups that former versions kept inside the skill folder move to the skill backup folder; what
// cannot be moved stays where it is.
void move_former_backups(const fs::path& codex_home) {
    const fs::path old_dir = skill_dir(codex_home) / path_from_utf8(BACKUP_DIR_NAME);
    std::error_code ec;
    // is_directory follows links, hence the second test: files listed through a linked folder
    // would be taken from wherever the link leads.
    if (!fs::is_directory(old_dir, ec) || platform::is_link(old_dir)) return;
    const fs::path new_dir = skill_backup_dir(codex_home);
    make_folders(new_dir);
    // The paths are collected first because renaming files out of a folder while a
    // directory_iterator walks it leaves open which entries the iterator still reports.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(old_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && path_to_utf8(it->path().filename()).ends_with(".bak"))
            files.push_back(it->path());
    }
    for (const fs::path& file : files) {
        const fs::path target = new_dir / file.filename();
        std::error_code move_ec;
        if (fs::exists(target, move_ec)) continue;  // never overwrite a backup
        // A failed rename lands in move_ec instead of throwing, so one stuck file does not keep
        // the others from moving.
        fs::rename(file, target, move_ec);
    }
    fs::remove(old_dir, ec);  // stays when something is left in it
}

}  // namespace

fs::path skill_backup_dir(const fs::path& codex_home) {
    return codex_home / path_from_utf8(BACKUP_DIR_NAME) / "skills";
}

fs::path install_skill(const fs::path& codex_home, const LogCallback& log, const Env& env) {
    const fs::path folder = skill_dir(codex_home);
    const fs::path target = skill_path(codex_home);
    make_folders(folder);
    backup_file(target, log, skill_backup_dir(codex_home));
    const std::string text = bundled_skill_text(env);
    write_text_atomic(target, text);
    if (log) log(arg(tv_tr("maintenance", "已安裝 skill → %1"), {skill_folder_text() + SKILL_FILE}));
    return target;
}

bool uninstall_skill(const fs::path& codex_home, const LogCallback& log) {
    const fs::path folder = skill_dir(codex_home);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    const fs::path file = skill_path(codex_home);
    // A folder without the skill file is still cleaned up: only the backup and the deletion are
    // left out.
    if (fs::exists(file, ec)) {
        backup_file(file, log, skill_backup_dir(codex_home));
        platform::remove_file(file);
    }
    // Has to run before the emptiness test: a former backup folder still inside would count as
    // content and keep the skill folder.
    move_former_backups(codex_home);
    const bool empty = fs::is_empty(folder, ec);
    // A folder that cannot be listed is treated like one with content and stays. The result is
    // true all the same, as it tells only that a skill folder was there.
    if (ec || !empty) {
        if (log) log(arg(tv_tr("maintenance", "%1 還有其他檔案，資料夾保留。"), {skill_folder_text()}));
        return true;
    }
    // remove deletes an empty folder only, so a file that appears after the test above makes it
    // fail instead of being lost.
    try {
        fs::remove(folder);
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }
    if (log) log(arg(tv_tr("maintenance", "已移除 %1"), {skill_folder_text()}));
    return true;
}

SkillStatusView skill_status_view(const fs::path& codex_home, const Env& env) {
    const auto [status, description] = skill_status(codex_home, env);
    SkillStatusView view;
    view.status = status;
    if (status == SKILL_SAME) {
        view.value = "✓  " + description;
        view.tone = Tone::ok;
    } else if (status == SKILL_MISSING) {
        view.value = "○  " + description;
        view.tone = Tone::warn;
    } else {
        view.value = "!  " + description;
        view.tone = Tone::notice;
    }
    if (status != SKILL_MISSING) view.location = native_path_text(skill_relative());
    return view;
}

void install_skill_clicked(Session& session, const Env& env) {
    Host& host = session.host;
    if (!session.home) {
        host.warning(tv_tr("switching", NO_HOME_WARNING));
        return;
    }
    const fs::path home = *session.home;
    const auto [status, description] = skill_status(home, env);
    // Only a differing file needs consent, as its content gets replaced; a missing or identical
    // one is installed without a question.
    if (status == SKILL_DIFFERENT &&
        !host.ask_ok_cancel(
            arg(tv_tr("maintenance", "%1\n\n將以內建版本覆蓋（覆蓋前會先備份）。要繼續嗎？"), {description})))
        return;
    try {
        const fs::path path = install_skill(
            home, [&host](const std::string& line) { host.log(line); }, env);
        // Refreshed before the message box opens, so the page already has the new state behind it.
        session.view().refresh_skill();
        host.info(arg(tv_tr("maintenance",
                            "Qervo API Skill 已安裝到：\n%1\n\n"
                            "重新啟動 Codex App 後，它處理圖片、語音、Embedding 時就會改走 Qervo 中轉站。"),
                      {native_path_text(path)}));
    } catch (const std::exception& e) {
        host.log(arg(tv_tr("maintenance", "安裝失敗：%1"), {error_text(e)}));
        host.error(arg(tv_tr("maintenance", "安裝失敗：\n%1"), {error_text(e)}));
    }
}

void uninstall_skill_clicked(Session& session, const Env& env) {
    Host& host = session.host;
    if (!session.home) return;
    const fs::path home = *session.home;
    if (skill_status(home, env).first == SKILL_MISSING) {
        host.info(tv_tr("maintenance", "目前沒有安裝這個 skill。"));
        return;
    }
    if (!host.ask_yes_no(arg(tv_tr("maintenance", "要移除 Qervo API Skill 嗎？\n\n%1\n\n移除前會先備份。"),
                             {native_path_text(skill_dir(home))})))
        return;
    try {
        uninstall_skill(home, [&host](const std::string& line) { host.log(line); });
        session.view().refresh_skill();
    } catch (const std::exception& e) {
        host.log(arg(tv_tr("maintenance", "移除失敗：%1"), {error_text(e)}));
        host.error(arg(tv_tr("maintenance", "移除失敗：\n%1"), {error_text(e)}));
    }
}

}  // namespace tollvane
