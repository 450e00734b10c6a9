/*
 * Erases one of three places that can hold a plaintext key, after asking the user. clean_one
 * drives it: it turns down what cannot run now, asks, reads the state afresh and hands over to the
 * branch for the chosen place; its one handler reports an exception from there. Backups are
 * deleted file by file, and one that stays does not stop the rest, while the config edit runs
 * inside a switch journal so that a failed edit is put back.
 */
#include "maintenance/cleanup.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/atomic_write.h"
#include "files/backup.h"
#include "files/codex_files.h"
#include "files/switch_journal.h"
#include "maintenance/secret_scan.h"
#include "policies/env_policy.h"
#include "store/store.h"
#include "switching/session.h"
#include "switching/workflows.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace fs = std::filesystem;
namespace {

// The switch backups are the "*.bak" files directly in the folder; the folder also keeps the skill
// backups (the only copy of a user's own skill file), the switch lock and an unfinished switch's
// journal, which the question does not name.
std::vector<fs::path> switch_backups(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which ends the loop: an entry whose type cannot be read is skipped
        // and the listing goes on.
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && path_to_utf8(it->path().filename()).ends_with(".bak"))
            out.push_back(it->path());
    }
    return out;
}

void erase_backups(Session& session) {
    const fs::path folder = *session.home / path_from_utf8(BACKUP_DIR_NAME);
    // The list is complete before the first deletion, so the folder is not changed while it is
    // being iterated.
    const std::vector<fs::path> backups = switch_backups(folder);
    std::vector<fs::path> stayed;
    for (const fs::path& backup : backups)
        if (!remove_entry_retrying(backup)) stayed.push_back(backup);
    if (stayed.empty()) {
        session.host.log(arg(tv_tr("maintenance", "已刪除 %1 份切換備份"), {std::to_string(backups.size())}));
        return;
    }
    std::vector<std::string> names;
    // The log names at most five files but gives the full count: with 8 left over it says 8 and
    // lists 5.
    for (std::size_t i = 0; i < stayed.size() && i < 5; ++i) names.push_back(path_to_utf8(stayed[i].filename()));
    const std::string n = std::to_string(stayed.size());
    session.host.log(arg(tv_tr("maintenance", "切換備份有 %1 個檔案刪不掉（可能被其他程式開著或是唯讀）：%2"),
                         {n, join(names, tv_tr("maintenance", "、"))}));
    session.host.warning(arg(tv_tr("maintenance", "有 %1 個備份檔刪不掉，詳細內容在操作紀錄。"), {n}));
}

}  // namespace

std::string clean_question(std::string_view id) {
    if (id == CLEAN_BACKUPS) return tv_tr("maintenance", "要清除「切換備份」嗎？\n\n刪除後就沒有還原點了。");
    if (id == CLEAN_AUTH)
        return tv_tr("maintenance", "要清除「目前的登入資料」嗎？\n\n這會讓 Codex 登出，之後要重新登入或重設 Key。");
    return tv_tr("maintenance",
                 "要清除「config.toml 的環境變數」嗎？\n\n"
                 "會一併關閉自動注入，否則下次切換又寫回去。\nQervo Skill 畫圖時會改讀 auth.json 裡的 Key。");
}

void erase_env_entries(Session& session, CodexState& state) {
    const auto log = [&session](const std::string& line) { session.host.log(line); };
    with_switch_journal(state, tv_tr("maintenance", "清除 config.toml 的環境變數"), [&] {
        edit_config(
            state, [](TomlDoc& doc) { apply_env_policy(doc, {.force = true}); }, log, false);
    });
}

void clean_one(Session& session, std::string_view id) {
    // Unknown ids must stop here: further down, the question for one would be the environment
    // text, while the last branch would sign Codex out.
    if (id != CLEAN_BACKUPS && id != CLEAN_ENV && id != CLEAN_AUTH) return;
    if (!session.home) return;
    Host& host = session.host;
    if (id == CLEAN_BACKUPS && session.half_switched) {
        // The folder holds what an interrupted switch needs to be put back.
        host.warning(tv_tr("maintenance",
                           "上一次切換沒有完成，備份資料夾裡還有還原要用的檔案，現在不能清除切換備份。\n\n"
                           "請先關閉 Codex，再按「重新整理」。"));
        return;
    }
    if (!host.ask_ok_cancel(clean_question(id))) return;
    // Deleting backups does not touch the files Codex works with, so that case skips the check. A
    // refusal up to this point needs no tidying, since the busy mark is not set yet.
    if (id != CLEAN_BACKUPS && !preflight(session)) return;

    host.set_busy(true);
    try {
        // The question may have stayed open for a while, so the edit starts from the files as they
        // are now.
        CodexState& state = session.reload_state();
        if (id == CLEAN_BACKUPS) {
            erase_backups(session);
        } else if (id == CLEAN_ENV) {
            // Off first: the next switch must not write the values back, even when the edit fails.
            session.store.set_env_exposure_enabled(false);
            // Shown at once rather than left to the refresh, which is not reached when the edit
            // below throws.
            session.view().show_env_inject(false);
            erase_env_entries(session, state);
            // Index 1 is the environment entry, as scan_secrets returns backups, environment, auth
            // in that order; reordering it there would break this. The file is scanned again
            // because an edit that returns normally may still have left the values in place.
            const ScanItem left = scan_secrets(*session.home)[1];
            if (left.found) {
                // An inline table or dotted keys: the editor leaves such a table whole.
                host.log(arg(tv_tr("maintenance",
                                   "已關閉自動注入，但 config.toml 的 shell_environment_policy.set "
                                   "不是一般的表格寫法，工具沒有改動它；請自己刪除 %1"),
                             {left.detail}));
            } else {
                host.log(tv_tr("maintenance", "已移除 config.toml 的 Key 環境變數並關閉自動注入"));
            }
        } else {
            remove_auth(
                state, [&host](const std::string& line) { host.log(line); }, false);
            host.log(tv_tr("maintenance", "Codex 已登出"));
        }
        host.refresh();
    } catch (const std::exception& e) {
        host.log(arg(tv_tr("maintenance", "清除失敗：%1"), {error_text(e)}));
        host.error(arg(tv_tr("maintenance", "清除失敗：\n%1"), {error_text(e)}));
    }
    host.set_busy(false);
}

}  // namespace tollvane
