#include "files/switch_journal.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "environment/text_file.h"
#include "files/atomic_write.h"
#include "files/backup.h"
#include "platform/platform.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

// Format 2 adds each file's "written" digests and "deletes"; a format 1 journal has neither, so every
// change it finds counts as made after the interruption and is backed up first.
constexpr std::string_view JOURNAL_FORMAT = "tollvane-switch-journal/2";
constexpr std::string_view JOURNAL_FORMAT_1 = "tollvane-switch-journal/1";
constexpr std::string_view COPY_PREFIX = "switch-journal.";
// The only files a journal may put back; a name read from the file never reaches a path otherwise.
constexpr std::string_view CODEX_FILE_NAMES[] = {"auth.json", "config.toml"};

const char* const LOCKED_ELSEWHERE =
    TV_NOOP("files", "另一個程式（另一個 Tollvane 視窗或命令列）正在修改 Codex 的設定檔，請等它完成後再試一次。");

thread_local SwitchJournal* g_open_journal = nullptr;

const char* const STILL_UNRESOLVED =
    TV_NOOP("files",
            "上一次修改 Codex 設定檔時被中斷，還沒能還原（見先前的警告）；在處理好之前，工具不會再改寫 auth.json 和 "
            "config.toml。");

fs::path backup_folder(const fs::path& home) { return home / path_from_utf8(BACKUP_DIR_NAME); }

std::string copy_name(std::string_view file_name) { return std::string(COPY_PREFIX) + std::string(file_name); }

fs::path copy_path(const fs::path& home, std::string_view file_name) {
    return backup_folder(home) / path_from_utf8(copy_name(file_name));
}

bool is_codex_file_name(std::string_view name) {
    for (const std::string_view known : CODEX_FILE_NAMES)
        if (name == known) return true;
    return false;
}

// True unless the path is known to be absent: a check that fails must not pass for "no journal".
bool maybe_present(const fs::path& path) {
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    return exists || (ec && ec != std::errc::no_such_file_or_directory);
}

std::string hex_digest(std::string_view bytes) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (const char c : platform::sha256(bytes)) {
        const auto byte = static_cast<unsigned char>(c);
        out += HEX[byte >> 4];
        out += HEX[byte & 0x0f];
    }
    return out;
}

std::string local_now() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const std::optional<std::tm> local = platform::local_time(seconds);
    if (!local) return {};
    char buf[32] = {};
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &*local);
    return buf;
}

// True when every recorded file holds its recorded bytes (or is still missing).
bool unchanged(const SwitchTransaction& tx) {
    for (const SwitchTransaction::Saved& entry : tx.saved) {
        std::error_code ec;
        const bool exists = fs::exists(entry.path, ec);
        if (ec) return false;
        if (!exists) {
            if (entry.bytes) return false;
            continue;
        }
        if (!entry.bytes) return false;
        try {
            if (read_bytes(entry.path) != *entry.bytes) return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

void remove_quietly(const fs::path& path) noexcept {
    try {
        if (maybe_present(path)) remove_entry_retrying(path);
    } catch (...) {
        // Left for the next check; nothing depends on it.
    }
}

void remove_copies(const fs::path& home) noexcept {
    for (const std::string_view name : CODEX_FILE_NAMES) remove_quietly(copy_path(home, name));
}

// What the atomic writers leave when the process dies between writing a temporary file and moving it.
void remove_temp_files(const fs::path& home) noexcept {
    for (const std::string_view name : CODEX_FILE_NAMES) {
        remove_quietly(temp_path_for(home / path_from_utf8(name)));
        remove_quietly(temp_path_for(copy_path(home, name)));
    }
    remove_quietly(temp_path_for(journal_path(home)));
}

// One file as a journal recorded it: before the region, and what the region was about to leave.
struct Recorded {
    SwitchTransaction::Saved before;
    std::set<std::string> written;  // sha256 digests
    bool deletes = false;
};

// The journal's record turned back into the files it names over `home`. Empty `problem` when it is usable.
std::vector<Recorded> records_from(const ordered_json& doc, const fs::path& home, std::string& problem) {
    std::vector<Recorded> out;
    const std::string bad = arg(tv_tr("files", "紀錄檔 %1 的內容不對"), {JOURNAL_FILE_NAME});
    const ordered_json* files = json_member(doc, "files");
    const std::string format = member_text(doc, "format");
    if ((format != JOURNAL_FORMAT && format != JOURNAL_FORMAT_1) || !files || !files->is_array()) {
        problem = bad;
        return out;
    }
    std::set<std::string> names;
    for (const ordered_json& entry : *files) {
        const std::string name = member_text(entry, "name");
        // A second entry for one file would make its "before" ambiguous.
        if (!entry.is_object() || !is_codex_file_name(name) || !names.insert(name).second) {
            problem = bad;
            return out;
        }
        Recorded record;
        record.before.path = home / path_from_utf8(name);
        if (const ordered_json* written = json_member(entry, "written"); written && written->is_array())
            for (const ordered_json& digest : *written)
                if (digest.is_string()) record.written.insert(digest.get<std::string>());
        const ordered_json* deletes = json_member(entry, "deletes");
        record.deletes = deletes && json_truthy(*deletes);
        const ordered_json* existed = json_member(entry, "existed");
        if (!existed || !json_truthy(*existed)) {
            out.push_back(std::move(record));
            continue;
        }
        const fs::path copy = copy_path(home, name);
        const std::string shown = copy_name(name);
        if (!maybe_present(copy)) {
            problem = arg(tv_tr("files", "修改前的備份 %1 不見了"), {shown});
            return out;
        }
        // Our copies are plain files; a link could lead anywhere, even to a pipe that never ends.
        if (platform::is_link(copy)) {
            problem = arg(tv_tr("files", "修改前的備份 %1 不是一般的檔案"), {shown});
            return out;
        }
        std::string bytes;
        try {
            bytes = read_bytes(copy);
        } catch (const std::exception& e) {
            problem = arg(tv_tr("files", "修改前的備份 %1 讀不出來（%2）"), {shown, error_text(e)});
            return out;
        }
        if (hex_digest(bytes) != member_text(entry, "sha256")) {
            problem = arg(tv_tr("files", "修改前的備份 %1 的內容不完整"), {shown});
            return out;
        }
        record.before.bytes = std::move(bytes);
        out.push_back(std::move(record));
    }
    return out;
}

// The file as it is now; false when that cannot be told.
bool read_now(const fs::path& path, std::optional<std::string>& out) {
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    if (!exists) {
        if (ec && ec != std::errc::no_such_file_or_directory) return false;
        out.reset();
        return true;
    }
    try {
        out = read_bytes(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A backup of the file `name` in `folder` that holds `bytes` already; empty when there is none.
fs::path identical_backup(const fs::path& folder, const std::string& name, const std::string& bytes) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = path_to_utf8(it->path().filename());
        if (!entry.starts_with(name + ".") || !entry.ends_with(".bak") || platform::is_link(it->path())) continue;
        std::error_code size_ec;
        if (fs::file_size(it->path(), size_ec) != bytes.size() || size_ec) continue;
        try {
            if (read_bytes(it->path()) == bytes) return it->path();
        } catch (const std::exception&) {
        }
    }
    return {};
}

// The home's lock, waiting up to `wait` while another holder has it. nullptr when it stayed held.
std::unique_ptr<platform::FileLock> take_lock(const fs::path& home, double wait) {
    const fs::path lock = backup_folder(home) / path_from_utf8(LOCK_FILE_NAME);
    const ReplaceSteps& steps = active_replace_steps();
    const auto deadline = steps.now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(wait));
    std::chrono::duration<double> pause(0.05);
    while (true) {
        if (std::unique_ptr<platform::FileLock> held = platform::try_lock_file(lock)) return held;
        if (steps.now() >= deadline) return nullptr;
        if (steps.sleep)
            steps.sleep(pause);
        else
            std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::duration<double>(0.4));
    }
}

}  // namespace

fs::path journal_path(const fs::path& home) { return backup_folder(home) / path_from_utf8(JOURNAL_FILE_NAME); }

SwitchJournal::SwitchJournal(fs::path home, const SwitchTransaction& tx, std::string target)
    : home_(std::move(home)), tx_(tx), target_(std::move(target)) {}

SwitchJournal::~SwitchJournal() {
    if (!open_) return;
    try {
        if (unchanged(tx_)) close();
    } catch (...) {
        // Stays on disk; the next refresh finds the files as recorded and removes it.
    }
    if (g_open_journal == this) g_open_journal = outer_;
}

void SwitchJournal::open() {
    const fs::path journal = journal_path(home_);
    try {
        fs::create_directories(backup_folder(home_));
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }
    std::unique_ptr<platform::FileLock> lock = take_lock(home_, REPLACE_RETRY_SECONDS);
    if (!lock) throw ConfigError(tv_tr("files", LOCKED_ELSEWHERE));
    if (maybe_present(journal)) throw ConfigError(tv_tr("files", STILL_UNRESOLVED));

    ordered_json files = ordered_json::array();
    try {
        for (const SwitchTransaction::Saved& entry : tx_.saved) {
            const std::string name = path_to_utf8(entry.path.filename());
            ordered_json record = ordered_json::object();
            record["name"] = name;
            record["existed"] = entry.bytes.has_value();
            if (entry.bytes) {
                write_bytes_atomic(copy_path(home_, name), *entry.bytes);
                record["backup"] = copy_name(name);
                record["sha256"] = hex_digest(*entry.bytes);
            }
            files.push_back(std::move(record));
        }
        doc_ = ordered_json::object();
        doc_["format"] = JOURNAL_FORMAT;
        doc_["target"] = target_;
        doc_["started"] = local_now();
        doc_["files"] = std::move(files);
        write_journal();
    } catch (...) {
        remove_copies(home_);
        throw;
    }
    lock_ = std::move(lock);
    open_ = true;
    outer_ = g_open_journal;
    g_open_journal = this;
}

void SwitchJournal::write_journal() { write_text_atomic(journal_path(home_), doc_.dump(2, ' ', false) + "\n"); }

void SwitchJournal::expect_write(const fs::path& path, std::optional<std::string_view> bytes) {
    if (!open_) return;
    for (ordered_json& record : doc_["files"]) {
        if (home_ / path_from_utf8(member_text(record, "name")) != path) continue;
        if (!bytes) {
            if (json_truthy(record.value("deletes", ordered_json(false)))) return;
            record["deletes"] = true;
        } else {
            const std::string digest = hex_digest(*bytes);
            ordered_json& written = record["written"];
            if (!written.is_array()) written = ordered_json::array();
            for (const ordered_json& known : written)
                if (known == digest) return;
            written.push_back(digest);
        }
        write_journal();
        return;
    }
}

void SwitchJournal::close() {
    if (!open_) return;
    // The journal goes first: copies without a journal are only removed later, a journal without its
    // copies could not be resolved.
    remove_file_with_retry(journal_path(home_));
    open_ = false;
    if (g_open_journal == this) g_open_journal = outer_;
    remove_copies(home_);
    lock_.reset();
}

void SwitchJournal::abandon() {
    if (!open_) return;
    open_ = false;
    if (g_open_journal == this) g_open_journal = outer_;
    lock_.reset();
}

void expect_journaled_write(const fs::path& path, std::optional<std::string_view> bytes) {
    if (g_open_journal) g_open_journal->expect_write(path, bytes);
}

void with_switch_journal(const CodexState& state, std::string target, const std::function<void()>& writes) {
    const SwitchTransaction tx(state);
    SwitchJournal journal(state.home, tx, std::move(target));
    journal.open();
    try {
        writes();
        journal.close();
    } catch (...) {
        if (tx.rollback().failed.empty()) {
            try {
                journal.close();
            } catch (...) {
                // The files are as recorded; the next refresh removes what is left.
            }
        }
        journal.abandon();
        throw;
    }
}

JournalRecovery recover_switch_journal(const fs::path& home) {
    JournalRecovery out;
    out.journal = journal_path(home);
    // Without the backup folder no region ever ran here, and there is nothing to lock or recover.
    if (!maybe_present(backup_folder(home))) {
        remove_temp_files(home);
        return out;
    }
    std::unique_ptr<platform::FileLock> lock;
    try {
        lock = take_lock(home, 0);
    } catch (const std::exception& e) {
        out.lock_problem = error_text(e);
        return out;
    }
    if (!lock) {
        out.busy = true;
        out.found = maybe_present(out.journal);
        return out;
    }

    remove_temp_files(home);
    if (!maybe_present(out.journal)) {
        remove_copies(home);
        return out;
    }
    out.found = true;

    ordered_json doc;
    try {
        if (platform::is_link(out.journal)) throw OSError(tv_tr("files", "不是一般的檔案"));
        doc = parse_json(decode_utf8_strict(read_bytes(out.journal)));
    } catch (const std::exception& e) {
        out.problem = arg(tv_tr("files", "紀錄檔 %1 讀不出來（%2）"), {JOURNAL_FILE_NAME, error_text(e)});
        return out;
    }
    out.target = member_text(doc, "target");
    out.started = member_text(doc, "started");

    const std::vector<Recorded> records = records_from(doc, home, out.problem);
    if (!out.problem.empty()) return out;

    // Back up every file that changed after the interruption, and every file about to be deleted that
    // is not the region's own write, before anything is put back.
    SwitchTransaction tx;
    for (const Recorded& record : records) {
        const fs::path& path = record.before.path;
        const std::string name = path_to_utf8(path.filename());
        std::optional<std::string> now;
        if (!read_now(path, now)) {
            out.problem = arg(tv_tr("files", "%1 讀不出來，無法確定它在中斷後有沒有被改過"), {name});
            return out;
        }
        if (now == record.before.bytes) continue;
        const bool own_write = now ? record.written.contains(hex_digest(*now)) : record.deletes;
        if (!own_write && now) {
            try {
                // A restore that keeps failing (Codex holds the file) is retried on every refresh; one
                // backup of the same content is enough, and more would prune older ones away.
                fs::path kept = identical_backup(backup_folder(home), name, *now);
                if (kept.empty()) kept = backup_file(path, {});
                out.kept_as_backup.emplace_back(name, path_to_utf8(kept.filename()));
            } catch (const std::exception& e) {
                out.problem =
                    arg(tv_tr("files", "%1 在中斷後又被改過，但沒能先備份（%2），所以沒有還原"), {name, error_text(e)});
                return out;
            }
        }
        tx.saved.push_back(record.before);
    }

    const RollbackResult result = tx.rollback();
    out.restored = result.restored;
    if (!result.failed.empty()) {
        out.problem = arg(tv_tr("files", "%1 沒能寫回（可能正被 Codex 開著，或被設成唯讀）"),
                          {join(result.failed, tv_tr("files", "、"))});
        return out;
    }
    try {
        remove_file_with_retry(out.journal);
    } catch (const std::exception& e) {
        out.problem = arg(tv_tr("files", "紀錄檔 %1 刪不掉（%2）"), {JOURNAL_FILE_NAME, error_text(e)});
        return out;
    }
    remove_copies(home);
    out.resolved = true;
    return out;
}

}  // namespace tollvane
