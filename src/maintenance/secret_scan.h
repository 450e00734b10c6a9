#pragma once

// Finding the credentials that switching leaves in plain text outside any account or endpoint: in the
// switch backups, in config.toml's environment entries and in auth.json itself.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codex/mode.h"

namespace tollvane {

inline constexpr std::string_view CLEAN_BACKUPS = "backups";
inline constexpr std::string_view CLEAN_ENV = "env";
inline constexpr std::string_view CLEAN_AUTH = "auth";

// One place that can hold plaintext credentials.
struct ScanItem {
    std::string id;      // CLEAN_BACKUPS, CLEAN_ENV or CLEAN_AUTH
    bool found = false;  // plaintext credentials are there
    std::string detail;  // the short state text of the row
};

// Finds a plaintext credential in a byte stream fed in pieces of any size: OpenAI's secret-key prefix
// followed by 16 or more key characters (A-Z a-z 0-9 _ -), or "eyJ" + 20 or more key characters + "."
// + 20 or more (a JWT's header and payload). A match may straddle any number of pieces. Regular
// expressions are no option here: backups are read in full on every refresh, and the standard
// library's matcher is both slow and recursive on long runs.
class SecretScanner {
public:
    // True once a match has been seen (this piece or an earlier one).
    bool feed(std::string_view piece);
    bool found() const { return found_; }

    // The scanner's buffer: what is kept from earlier pieces, then room for the next piece. Readers
    // that fill `next_space(n)` with n bytes and call `commit(n)` avoid one copy per piece.
    char* next_space(std::size_t size);
    bool commit(std::size_t size);

private:
    void keep_tail();

    // Not a std::string: growing one fills the new bytes first, a cost as large as reading them.
    std::unique_ptr<char[]> buf_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t kept_ = 0;  // bytes at the front of buf_ carried over from earlier pieces
    bool found_ = false;
};

// True when the whole byte string holds a match.
bool contains_secret(std::string_view bytes);

// True when the file's bytes hold a match; false when they do not or the file cannot be read. Reads
// the file once, in pieces.
bool has_secret(const std::filesystem::path& path);

// The three places, in the order backups, env, auth.
std::vector<ScanItem> scan_secrets(const std::filesystem::path& codex_home);

// ---- the rows of the "其他資料" list

// One row as the list shows it.
struct MiscRow {
    std::string id;
    std::string title;
    std::string explanation;  // shown under the line when found
    std::string detail;
    bool found = false;  // the row is dark and has its "清除" button and explanation
    bool badge = false;  // the " 使用中 " badge in the current mode's colours
};

// The rows in the order backups, auth, env, from the scan's items and the current mode (unknown when
// there is no current state).
std::vector<MiscRow> misc_rows(const std::vector<ScanItem>& items, Mode mode);

}  // namespace tollvane
