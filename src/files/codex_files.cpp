#include "files/codex_files.h"

#include <cassert>
#include <system_error>
#include <utility>

#include "environment/text_file.h"
#include "files/atomic_write.h"
#include "files/switch_journal.h"
#include "platform/platform.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/toml_read.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// True unless the path is known not to exist: when the check itself fails, the caller's read is what
// reports the real cause.
bool maybe_present(const fs::path& path) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    return exists || ec;
}

void create_folder(const fs::path& folder) {
    try {
        fs::create_directories(folder);
    } catch (const fs::filesystem_error& e) {
        rethrow_filesystem_error(e);
    }
}

void emit(const LogCallback& log, const std::string& line) {
    if (log) log(line);
}

// The object auth.json holds now, or an empty one when it is missing, unreadable or not an object.
// `crlf` tells whether its bytes used CR LF.
ordered_json read_auth_object(const fs::path& path, bool& crlf) {
    crlf = false;
    if (!maybe_present(path)) return ordered_json::object();
    try {
        std::string bytes = read_bytes(path);
        crlf = bytes.find("\r\n") != std::string::npos;
        if (bytes.starts_with(UTF8_BOM)) bytes.erase(0, UTF8_BOM.size());
        std::string text = decode_utf8_strict(bytes);
        if (text.empty()) text = "{}";
        ordered_json value = parse_json(text);
        if (value.is_object()) return value;
    } catch (const std::exception&) {
        // Replaced by the patch alone; the backup keeps what was there.
    }
    return ordered_json::object();
}

std::string auth_json_text(const ordered_json& data, std::string_view nl) {
    const std::string body = data.dump(2, ' ', /*ensure_ascii=*/false);
    // JSON strings escape their line breaks, so every LF in the dump is a line end.
    std::string out;
    out.reserve(body.size() + body.size() / 16 + nl.size());
    for (const char c : body) {
        if (c == '\n')
            out += nl;
        else
            out += c;
    }
    out += nl;
    return out;
}

}  // namespace

void write_auth(CodexState& state, const ordered_json& patch, const LogCallback& log, bool backup) {
    assert(patch.is_object());
    const fs::path& path = state.auth_path;
    bool crlf = false;
    ordered_json data = read_auth_object(path, crlf);
    for (const auto& [key, value] : patch.items()) data[key] = value;

    create_folder(path.parent_path());
    const std::string text = auth_json_text(data, crlf ? "\r\n" : "\n");
    if (backup) backup_file(path, log);
    expect_journaled_write(path, text);
    write_text_atomic(path, text);
    try {
        platform::set_owner_only(path);
    } catch (...) {
        // The file was written from an owner-only temporary file; this only repeats that.
    }
    state.auth = std::move(data);
    emit(log, tv_tr("files", "已寫入 auth.json"));
}

void remove_auth(CodexState& state, const LogCallback& log, bool backup) {
    const fs::path& path = state.auth_path;
    if (!maybe_present(path)) return;
    // Windows refuses to delete a read-only file and POSIX does not; refusing first keeps the user's
    // choice everywhere and tells them how to lift it, as a write would.
    if (platform::is_read_only(path)) throw PermissionError(read_only_message(path));
    if (backup) backup_file(path, log);
    expect_journaled_write(path, std::nullopt);
    platform::remove_file(path);
    state.auth = ordered_json::object();
    emit(log, tv_tr("files", "已刪除 auth.json（登出）"));
}

void edit_config(CodexState& state, const ConfigMutation& mutation, const LogCallback& log, bool backup) {
    const fs::path& path = state.config_path;
    std::string text;
    bool bom = false;
    if (maybe_present(path)) {
        ConfigFileRead read = read_config_file(path);
        if (!read.error.empty())
            throw ConfigError(
                arg(tv_tr("files", "config.toml 無法讀取：%1。\n為了不弄壞它，工具不會改寫這個檔案。"), {read.error}));
        try {
            (void)parse_toml(read.text);
        } catch (const std::exception& e) {
            throw ConfigError(arg(tv_tr("files",
                                        "config.toml 本身有格式錯誤：%1\n"
                                        "為了不弄壞它，工具不會改寫，請先修正這個錯誤。"),
                                  {error_message(e)}));
        }
        text = std::move(read.text);
        bom = read.bom;
    }

    TomlDoc doc(text);
    // The document ends its last line even when the file did not; that alone is no change.
    const std::string before = doc.text();
    if (mutation) mutation(doc);
    const std::string new_text = doc.text();
    ordered_json parsed;
    try {
        parsed = parse_toml(new_text);
    } catch (const std::exception& e) {
        throw ConfigError(
            arg(tv_tr("files", "這次修改會讓 config.toml 變成無效的格式（%1），已經取消，檔案沒有被改動。"),
                {error_message(e)}));
    }
    if (new_text == before) return;

    if (backup) backup_file(path, log);
    create_folder(path.parent_path());
    const std::string bytes = bom ? std::string(UTF8_BOM) + new_text : new_text;
    expect_journaled_write(path, bytes);
    write_text_atomic(path, bytes);
    state.config_text = new_text;
    state.config_bom = bom;
    state.config = std::move(parsed);
    emit(log, tv_tr("files", "已寫入 config.toml"));
}

}  // namespace tollvane
