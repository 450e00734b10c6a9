#include "maintenance/secret_scan.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/backup.h"
#include "platform/platform.h"
#include "policies/env_policy.h"
#include "secrets/secrets.h"
#include "util/i18n.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/toml_read.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t KEY_TAIL = 16;  // key characters after the key prefix
constexpr std::size_t JWT_PART = 20;  // key characters of a JWT's header (after "eyJ") and payload
constexpr std::string_view JWT_HEAD = "eyJ";
constexpr std::string_view KEY_PREFIX = OPENAI_SECRET_KEY_PREFIX;
static_assert(KEY_PREFIX.size() == 3 && JWT_HEAD.size() == 3);
// Every match holds a run of at least this many key characters (prefix included), so a window of this
// size without a key character at its end can be skipped whole.
constexpr std::size_t MIN_RUN = KEY_PREFIX.size() + KEY_TAIL;
static_assert(MIN_RUN <= JWT_HEAD.size() + JWT_PART && MIN_RUN <= JWT_PART);
// A carried run longer than this is shortened to what can still matter.
constexpr std::size_t MAX_KEPT_RUN = 64;
constexpr std::size_t PIECE_SIZE = 64 * 1024;

constexpr std::array<bool, 256> key_chars() {
    std::array<bool, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[static_cast<unsigned>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<unsigned>(c)] = true;
    table['_'] = true;
    table['-'] = true;
    return table;
}
constexpr std::array<bool, 256> KEY = key_chars();

inline bool is_key(const char* b, std::size_t i) { return KEY[static_cast<unsigned char>(b[i])]; }

// Key characters after the earliest occurrence of `head` in the run [s, e); -1 without one.
long after_earliest(const char* b, std::size_t s, std::size_t e, std::string_view head) {
    for (std::size_t p = s; p + head.size() <= e; ++p) {
        if (b[p] == head[0] && b[p + 1] == head[1] && b[p + 2] == head[2])
            return static_cast<long>(e - p - head.size());
    }
    return -1;
}

bool qualified_header(const char* b, std::size_t s, std::size_t e) {
    return after_earliest(b, s, e, JWT_HEAD) >= static_cast<long>(JWT_PART);
}

// A match inside the run [s, e) of key characters, or starting in it and going on past a dot.
bool run_matches(const char* b, std::size_t s, std::size_t e, std::size_t n) {
    if (after_earliest(b, s, e, KEY_PREFIX) >= static_cast<long>(KEY_TAIL)) return true;
    if (e >= n || b[e] != '.' || !qualified_header(b, s, e)) return false;
    std::size_t count = 0;
    for (std::size_t q = e + 1; q < n && count < JWT_PART && is_key(b, q); ++q) ++count;
    return count >= JWT_PART;
}

// Matches lying wholly inside b[from, n), where b[from - 1] is no key character (or from == 0).
//
// Every match holds a run of MIN_RUN key characters, so the scan looks at windows of that size from
// their end backwards: the first other byte found moves the window past it, and bytes already known
// to be key characters are not read again. In ordinary text most bytes are never read.
bool scan_scalar(const char* b, std::size_t n, std::size_t from) {
    std::size_t i = from;   // candidate start of a run: b[i - 1] is no key character (or i == 0)
    std::size_t known = i;  // b[i, known) are key characters
    while (i + MIN_RUN <= n) {
        const std::size_t q = i + MIN_RUN;
        std::size_t j = q;
        while (j > known && is_key(b, j - 1)) --j;
        if (j > known) {  // b[j - 1] is another byte and b[j, q) are key characters
            i = j;
            known = q;
            continue;
        }
        std::size_t e = q;
        while (e < n && is_key(b, e)) ++e;
        if (run_matches(b, i, e, n)) return true;
        i = e + 1;
        known = i;
    }
    return false;
}

#if defined(__SSE2__)
// Bit k is set when p[k] is a key character, for 16 bytes at once.
unsigned key_mask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // x lies in [lo, lo + span] when (x - lo), taken unsigned, is at most span.
    const auto in_range = [](__m128i x, char lo, char span) {
        const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8(lo));
        return _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(span)), t);
    };
    const __m128i letters = in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 25);
    const __m128i digits = in_range(v, '0', 9);
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits), marks)));
}
#endif

// Matches lying wholly inside b[0, n). The byte before b[0] counts as no key character. With SSE2
// (every x86-64 processor) the runs of key characters are measured 16 bytes at a time; a run long
// enough to hold a match is then examined byte by byte.
bool scan_buffer(const char* b, std::size_t n) {
    std::size_t start = 0;  // b[start, pos) are key characters, b[start - 1] is not (or start == 0)
#if defined(__SSE2__)
    std::size_t pos = 0;
    while (pos + 16 <= n) {
        const unsigned mask = key_mask(b + pos);
        const unsigned lead = mask == 0xFFFF ? 16 : static_cast<unsigned>(std::countr_one(mask));
        if (pos + lead - start >= MIN_RUN) {
            std::size_t e = start + MIN_RUN;
            while (e < n && is_key(b, e)) ++e;
            if (run_matches(b, start, e, n)) return true;
            if (e >= n) return false;
            pos = start = e + 1;
            continue;
        }
        pos += 16;
        if (mask != 0xFFFF) start = pos - static_cast<unsigned>(std::countl_one(static_cast<std::uint16_t>(mask)));
    }
#endif
    return start < n && scan_scalar(b, n, start);
}

// A stand-in for the part of a long run that lies before its last bytes: a JWT header that already
// has enough characters. It contains no key prefix, so it cannot start a key match of its own.
std::string qualified_stand_in() { return std::string(JWT_HEAD) + std::string(JWT_PART, 'A'); }

// What a run that reaches the end of the buffer still needs to be judged once more bytes come: the
// run itself when short; else its last bytes, after the stand-in when its earliest "eyJ" has enough
// characters already. A key prefix or "eyJ" further back than the kept bytes would have matched or
// qualified already.
std::string shortened_run(const char* b, std::size_t s, std::size_t e) {
    if (e - s <= MAX_KEPT_RUN) return std::string(b + s, e - s);
    constexpr std::size_t keep = JWT_HEAD.size() + JWT_PART - 1;
    std::string out = qualified_header(b, s, e) ? qualified_stand_in() : std::string();
    out.append(b + e - keep, keep);
    return out;
}

}  // namespace

char* SecretScanner::next_space(std::size_t size) {
    if (kept_ + size > capacity_) {
        auto bigger = std::make_unique_for_overwrite<char[]>(kept_ + size);
        if (kept_ > 0) std::memcpy(bigger.get(), buf_.get(), kept_);
        buf_ = std::move(bigger);
        capacity_ = kept_ + size;
    }
    return buf_.get() + kept_;
}

bool SecretScanner::commit(std::size_t size) {
    if (found_) return true;
    size_ = kept_ + size;
    if (scan_buffer(buf_.get(), size_)) {
        found_ = true;
        kept_ = size_ = 0;
        return true;
    }
    keep_tail();
    return found_;
}

bool SecretScanner::feed(std::string_view piece) {
    if (found_) return true;
    if (!piece.empty()) std::memcpy(next_space(piece.size()), piece.data(), piece.size());
    return commit(piece.size());
}

void SecretScanner::keep_tail() {
    const char* b = buf_.get();
    const std::size_t n = size_;
    std::size_t r = n;  // start of the run that reaches the end
    while (r > 0 && is_key(b, r - 1)) --r;
    std::string tail;
    if (r > 0 && b[r - 1] == '.') {
        const std::size_t dot = r - 1;
        std::size_t s = dot;
        while (s > 0 && is_key(b, s - 1)) --s;
        if (qualified_header(b, s, dot)) {
            // A payload long enough would have matched in scan_buffer; it is short here.
            tail = qualified_stand_in() + "." + std::string(b + r, n - r);
        }
    }
    if (tail.empty()) tail = shortened_run(b, r, n);
    // The tail is never longer than the buffer it comes from, and there is no buffer before the first bytes.
    if (!tail.empty()) std::memcpy(buf_.get(), tail.data(), tail.size());
    kept_ = size_ = tail.size();
}

bool contains_secret(std::string_view bytes) {
    SecretScanner scanner;
    return scanner.feed(bytes);
}

bool has_secret(const fs::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        SecretScanner scanner;
        while (true) {
            char* space = scanner.next_space(PIECE_SIZE);
            const std::streamsize got = in.rdbuf()->sgetn(space, static_cast<std::streamsize>(PIECE_SIZE));
            if (got <= 0) break;
            if (scanner.commit(static_cast<std::size_t>(got))) return true;
            if (static_cast<std::size_t>(got) < PIECE_SIZE) break;
        }
    } catch (const std::exception&) {
        // A read error (a folder, a vanished or locked file): what cannot be read counts as clean.
    }
    return false;
}

namespace {

ScanItem scan_backups(const fs::path& home) {
    ScanItem item{std::string(CLEAN_BACKUPS), false, tv_tr("maintenance", "沒有備份")};
    const fs::path folder = home / path_from_utf8(BACKUP_DIR_NAME);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return item;
    int total = 0, dirty = 0;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        if (!path_to_utf8(it->path().filename()).ends_with(".bak")) continue;
        ++total;
        if (has_secret(it->path())) ++dirty;
    }
    if (total == 0) return item;
    item.found = dirty > 0;
    item.detail = arg(tv_tr("maintenance", "%1 / %2 份含明碼憑證"), {std::to_string(dirty), std::to_string(total)});
    return item;
}

// The environment table's values, or null when the file or either table level is missing or unusable.
ordered_json env_table(const fs::path& home) {
    const fs::path config = home / "config.toml";
    std::error_code ec;
    if (!fs::exists(config, ec)) return nullptr;
    try {
        std::string text = decode_utf8_strict(platform::read_file(config));
        // No value can begin with the key prefix when the text holds neither it nor an escape that
        // could spell it: no parse needed.
        if (text.find(OPENAI_SECRET_KEY_PREFIX) == std::string::npos && text.find('\\') == std::string::npos)
            return nullptr;
        strip_utf8_bom(text);
        const ordered_json doc = parse_toml(text);
        const auto policy = doc.find(ENV_TABLE[0]);
        if (policy == doc.end() || !policy->is_object()) return nullptr;
        const auto set = policy->find(ENV_TABLE[1]);
        if (set == policy->end() || !set->is_object()) return nullptr;
        return *set;
    } catch (const std::exception&) {
        return nullptr;
    }
}

ScanItem scan_env(const fs::path& home) {
    ScanItem item{std::string(CLEAN_ENV), false, tv_tr("maintenance", "乾淨")};
    const ordered_json table = env_table(home);
    if (!table.is_object()) return item;
    std::vector<std::string> hits;
    for (std::string_view name : ENV_KEYS) {
        const auto value = table.find(std::string(name));
        if (value != table.end() && value->is_string() &&
            value->get_ref<const std::string&>().starts_with(OPENAI_SECRET_KEY_PREFIX))
            hits.emplace_back(name);
    }
    if (hits.empty()) return item;
    item.found = true;
    item.detail = join(hits, tv_tr("maintenance", "、"));
    return item;
}

ScanItem scan_auth(const fs::path& home) {
    ScanItem item{std::string(CLEAN_AUTH), false, tv_tr("maintenance", "乾淨")};
    const fs::path auth = home / "auth.json";
    std::error_code ec;
    if (!fs::exists(auth, ec) || !has_secret(auth)) return item;
    item.found = true;
    item.detail = tv_tr("maintenance", "憑證");
    try {
        const ordered_json doc = parse_json(decode_utf8_strict(platform::read_file(auth)));
        if (doc.is_object()) {
            const auto tokens = doc.find("tokens");
            const bool has_tokens =
                tokens != doc.end() && !tokens->is_null() && !(tokens->is_structured() && tokens->empty()) &&
                !(tokens->is_string() && tokens->get_ref<const std::string&>().empty()) &&
                !(tokens->is_boolean() && !tokens->get<bool>()) && !(tokens->is_number() && tokens->get<double>() == 0);
            item.detail = has_tokens ? tv_tr("maintenance", "ChatGPT 登入 token") : std::string("API Key");
        }
    } catch (const std::exception&) {
        // Not readable as a JSON object: the general word stays.
    }
    return item;
}

}  // namespace

std::vector<ScanItem> scan_secrets(const fs::path& codex_home) {
    return {scan_backups(codex_home), scan_env(codex_home), scan_auth(codex_home)};
}

std::vector<MiscRow> misc_rows(const std::vector<ScanItem>& items, Mode mode) {
    const bool signed_in =
        mode == Mode::chatgpt || mode == Mode::openai_api || mode == Mode::endpoint || mode == Mode::other_api;
    struct RowText {
        std::string_view id, title, explanation;
        bool badge_rule;
    };
    const RowText kinds[] = {
        {CLEAN_BACKUPS, TV_NOOP("maintenance", "切換備份"),
         TV_NOOP("maintenance", "每次切換前的快照，只用來還原設定。清掉不影響切換，之後切換會再自動備份。"), false},
        {CLEAN_AUTH, TV_NOOP("maintenance", "目前的登入資料"),
         TV_NOOP("maintenance", "Codex 現在正在用的 auth.json。清除等於登出，要重新登入或重新切換才能用。"), signed_in},
        {CLEAN_ENV, TV_NOOP("maintenance", "config.toml 的環境變數"),
         TV_NOOP("maintenance",
                 "Qervo Skill 畫圖時優先讀這裡的 Key（沒有的話會改讀 auth.json）。切離節點時會自動移除。"),
         mode == Mode::endpoint},
    };
    std::vector<MiscRow> rows;
    for (const RowText& kind : kinds) {
        MiscRow row{std::string(kind.id),
                    tv_tr("maintenance", kind.title),
                    tv_tr("maintenance", kind.explanation),
                    "",
                    false,
                    false};
        for (const ScanItem& item : items) {
            if (item.id != kind.id) continue;
            row.found = item.found;
            row.detail = item.detail;
        }
        row.badge = row.found && kind.badge_rule;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tollvane
