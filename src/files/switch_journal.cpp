#include "files/switch_journal.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

#include "environment/text_file.h"
#include "files/atomic_write.h"
#include "files/backup.h"
#include "platform/platform.h"
#include "util/errors.h"
#include "util/json_text.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view JOURNAL_FORMAT = "tollvane-switch-journal/1";
constexpr std::string_view COPY_PREFIX = "switch-journal.";
// The only files a journal may put back; a name read from the file never reaches a path otherwise.
constexpr std::string_view CODEX_FILE_NAMES[] = {"auth.json", "config.toml"};

const char* const STILL_UNRESOLVED =
    "上一次修改 Codex 設定檔時被中斷，還沒能還原（見先前的警告）；在處理好之前，工具不會再改寫 auth.json 和 "
    "config.toml。";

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

// The journal's record turned back into a transaction over `home`. Empty `problem` when it is usable.
SwitchTransaction transaction_from(const ordered_json& doc, const fs::path& home, std::string& problem) {
    SwitchTransaction tx;
    const ordered_json* files = json_member(doc, "files");
    if (member_text(doc, "format") != JOURNAL_FORMAT || !files || !files->is_array()) {
        problem = "紀錄檔 " + std::string(JOURNAL_FILE_NAME) + " 的內容不對";
        return tx;
    }
    for (const ordered_json& entry : *files) {
        const std::string name = member_text(entry, "name");
        if (!entry.is_object() || !is_codex_file_name(name)) {
            problem = "紀錄檔 " + std::string(JOURNAL_FILE_NAME) + " 的內容不對";
            return tx;
        }
        const fs::path target = home / path_from_utf8(name);
        const ordered_json* existed = json_member(entry, "existed");
        if (!existed || !json_truthy(*existed)) {
            tx.saved.push_back({target, std::nullopt});
            continue;
        }
        const fs::path copy = copy_path(home, name);
        const std::string shown = copy_name(name);
        if (!maybe_present(copy)) {
            problem = "修改前的備份 " + shown + " 不見了";
            return tx;
        }
        std::string bytes;
        try {
            bytes = read_bytes(copy);
        } catch (const std::exception& e) {
            problem = "修改前的備份 " + shown + " 讀不出來（" + error_text(e) + "）";
            return tx;
        }
        if (hex_digest(bytes) != member_text(entry, "sha256")) {
            problem = "修改前的備份 " + shown + " 的內容不完整";
            return tx;
        }
        tx.saved.push_back({target, std::move(bytes)});
    }
    return tx;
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
}

void SwitchJournal::open() {
    const fs::path journal = journal_path(home_);
    if (maybe_present(journal)) throw ConfigError(STILL_UNRESOLVED);
    try {
        fs::create_directories(backup_folder(home_));
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }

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
        ordered_json doc = ordered_json::object();
        doc["format"] = JOURNAL_FORMAT;
        doc["target"] = target_;
        doc["started"] = local_now();
        doc["files"] = std::move(files);
        write_text_atomic(journal, doc.dump(2, ' ', /*ensure_ascii=*/false) + "\n");
    } catch (...) {
        remove_copies(home_);
        throw;
    }
    open_ = true;
}

void SwitchJournal::close() {
    if (!open_) return;
    // The journal goes first: copies without a journal are only removed later, a journal without its
    // copies could not be resolved.
    remove_file_with_retry(journal_path(home_));
    open_ = false;
    remove_copies(home_);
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
        throw;
    }
}

JournalRecovery recover_switch_journal(const fs::path& home) {
    JournalRecovery out;
    out.journal = journal_path(home);
    remove_temp_files(home);
    if (!maybe_present(out.journal)) {
        remove_copies(home);
        return out;
    }
    out.found = true;

    ordered_json doc;
    try {
        doc = parse_json(decode_utf8_strict(read_bytes(out.journal)));
    } catch (const std::exception& e) {
        out.problem = "紀錄檔 " + std::string(JOURNAL_FILE_NAME) + " 讀不出來（" + error_text(e) + "）";
        return out;
    }
    out.target = member_text(doc, "target");
    out.started = member_text(doc, "started");

    const SwitchTransaction tx = transaction_from(doc, home, out.problem);
    if (!out.problem.empty()) return out;

    const RollbackResult result = tx.rollback();
    out.restored = result.restored;
    if (!result.failed.empty()) {
        out.problem = join(result.failed, "、") + " 沒能寫回（可能正被 Codex 開著，或被設成唯讀）";
        return out;
    }
    try {
        remove_file_with_retry(out.journal);
    } catch (const std::exception& e) {
        out.problem = "紀錄檔 " + std::string(JOURNAL_FILE_NAME) + " 刪不掉（" + error_text(e) + "）";
        return out;
    }
    remove_copies(home);
    out.resolved = true;
    return out;
}

}  // namespace tollvane
