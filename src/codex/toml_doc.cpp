/*
 * Edits a TOML document as a list of lines, so that what lies outside an edit keeps its comments,
 * order and spacing. The constructor splits the text with line ends kept, and reindex divides the
 * lines into sections, the root first and then one per header. An edit finds its section, locates
 * the key's lines with value_span, swaps them through replace_lines and then calls reindex,
 * because the stored line numbers may have shifted. scan_state carries open brackets and triple
 * quotes from line to line, which keeps text inside multi-line values from being taken for headers
 * or keys.
 */
#include "codex/toml_doc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <iterator>

#include "util/toml_read.h"
#include "util/utf8.h"

namespace tollvane {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

unsigned char byte_at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Byte length of the white-space character starting at `i`, or 0. White space is the Unicode set (the
// ASCII controls 09-0D and 1C-1F, the blank, and U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000), the same set `trim` strips.
size_t space_at(std::string_view s, size_t i) {
    const size_t n = s.size();
    if (i >= n) return 0;
    const unsigned char c = byte_at(s, i);
    // Leaves early for printable ASCII and for bytes that cannot lead a multi-byte blank.
    if (c > 0x20 && c < 0xC2) return 0;
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20)) return 1;
    if (c == 0xC2 && i + 1 < n) {
        const unsigned char b = byte_at(s, i + 1);
        return b == 0x85 || b == 0xA0 ? 2 : 0;
    }
    // The blanks still to be tested take three bytes, so a shorter rest cannot hold one.
    if (i + 2 >= n) return 0;
    const unsigned char b1 = byte_at(s, i + 1), b2 = byte_at(s, i + 2);
    if (c == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
    if (c == 0xE2) {
        if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
        return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
    }
    if (c == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
    return 0;
}

// Byte length of the white-space character that ends just before `e`, or 0.
size_t space_before(std::string_view s, size_t e) {
    // Steps back 1, 2, then 3 bytes and accepts a length only when the character found there fills
    // it exactly. For text ending in U+00A0 (C2 A0), one byte back is A0, which starts no blank,
    // and two bytes back matches. The bound on `e` keeps the index from wrapping below zero.
    for (size_t len = 1; len <= 3 && len <= e; ++len)
        if (space_at(s, e - len) == len) return len;
    return 0;
}

size_t skip_space(std::string_view s, size_t i) {
    while (size_t k = space_at(s, i)) i += k;
    return i;
}

std::string_view trim_space(std::string_view s) {
    const size_t b = skip_space(s, 0);
    size_t e = s.size();
    while (e > b) {
        const size_t k = space_before(s, e);
        if (k == 0 || e - k < b) break;
        e -= k;
    }
    return s.substr(b, e - b);
}

std::string_view without_line_end(std::string_view line) {
    // The pair is tested first so that both of its bytes go; the "\n" test alone would leave the
    // "\r" behind.
    if (line.ends_with("\r\n")) return line.substr(0, line.size() - 2);
    if (line.ends_with('\n') || line.ends_with('\r')) return line.substr(0, line.size() - 1);
    return line;
}

// Line ends are white space too, so a stored line holding just "\r\n" is blank.
bool is_blank(std::string_view line) { return skip_space(line, 0) == line.size(); }

bool is_comment(std::string_view line) {
    const size_t i = skip_space(line, 0);
    return i < line.size() && line[i] == '#';
}

bool is_blank_or_comment(std::string_view line) {
    const size_t i = skip_space(line, 0);
    return i == line.size() || line[i] == '#';
}

// After a header's closing bracket: optional white space, then the end or a comment.
bool header_tail_ok(std::string_view s, size_t i) {
    i = skip_space(s, i);
    return i == s.size() || s[i] == '#';
}

// The closing bracket at `t` with what follows it: 2 for "]]", 1 for "]" (the longer form is tried
// first), 0 when neither ends the line.
size_t closing_at(std::string_view s, size_t t) {
    if (t >= s.size() || s[t] != ']') return 0;
    if (t + 1 < s.size() && s[t + 1] == ']' && header_tail_ok(s, t + 2)) return 2;
    return header_tail_ok(s, t + 1) ? 1 : 0;
}

struct HeaderMatch {
    // A view into the matched line, valid only while that line is neither changed nor moved.
    std::string_view key_text;
    bool array = false;
};

// A header line (line end not included): optional white space, "[" or "[[", optional white space, the
// key text (as short as possible), optional white space, "]" or "]]", optional white space and an
// optional comment. The longer opening is tried first and the first fitting reading decides: it is a
// header only when its opening and closing have the same number of brackets. Written as a direct scan
// in linear time, since lines can be long.
std::optional<HeaderMatch> match_header(std::string_view line) {
    const size_t p = skip_space(line, 0);
    if (p >= line.size() || line[p] != '[') return std::nullopt;
    const bool double_open = p + 1 < line.size() && line[p + 1] == '[';
    for (const size_t open : {size_t{2}, size_t{1}}) {
        if (open == 2 && !double_open) continue;
        const size_t q = skip_space(line, p + open);
        // `r` is a possible end of the key text, `t` the first non-blank from there. In "[ a . b
        // ]" the blank after "a" leads to ".", which closes nothing, so the scan goes on; the
        // blank after "b" leads to "]", and the key text is "a . b". The loop includes the
        // position at the line's end, where closing_at gives 0 and the scan stops.
        for (size_t r = q; r <= line.size();) {
            // Only a closing bracket or white space can end the key text here.
            if (r < line.size() && line[r] != ']' && space_at(line, r) == 0) {
                ++r;
                continue;
            }
            const size_t t = skip_space(line, r);
            if (const size_t close = closing_at(line, t)) {
                if (close != open) return std::nullopt;
                return HeaderMatch{line.substr(q, r - q), open == 2};
            }
            // Every key end inside the same run of white space reads the same.
            r = t + 1;
        }
    }
    return std::nullopt;
}

// A line that assigns `key` at its start: white space, the key bare or in double or single quotes
// (compared literally), white space, "=".
bool assigns_key(std::string_view line, std::string_view key) {
    const auto try_at = [&](size_t p) {
        for (const std::string_view quote : {std::string_view(), std::string_view("\""), std::string_view("'")}) {
            // substr throws for a start beyond the end, but `i` moves forward only over text that
            // has just matched, so it stays within the line.
            size_t i = p;
            if (line.substr(i, quote.size()) != quote) continue;
            i += quote.size();
            if (line.substr(i, key.size()) != key) continue;
            i += key.size();
            if (line.substr(i, quote.size()) != quote) continue;
            i = skip_space(line, i + quote.size());
            // Requiring "=" here rejects longer and dotted keys: for the key "model", neither
            // "model_x = 1" nor "model.x = 1" matches.
            if (i < line.size() && line[i] == '=') return true;
        }
        return false;
    };
    // A key that itself begins with white space may take some of the leading blanks.
    size_t p = skip_space(line, 0);
    while (true) {
        if (try_at(p)) return true;
        const size_t k = space_before(line, p);
        if (k == 0) return false;
        p -= k;
    }
}

bool bare_key_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// TAB counts as a control character here; toml_key makes its own exception for it.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string basic_string(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (is_control(c)) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string float_text(double v) {
    // Handled before the conversion, because the ".0" rule below would turn these words into
    // "nan.0" and "inf.0".
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // which fit easily in the buffer. 1.0 comes out as "1" and gets ".0" below; 1e+20 already has
    // its "e" and stays as it is.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string out(buf, res.ptr);
    // TOML reads digits alone as an integer.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

// The escape starting with the backslash at `i`, translated into `out`; gives the index after it. An
// escape TOML does not know gives the character after the backslash: such a document does not parse.
size_t append_escape(std::string_view s, size_t i, std::string& out) {
    // A backslash with nothing after it is kept as text. The index returned then lies past the
    // end, so callers must compare with "<" before reading on.
    if (i + 1 >= s.size()) {
        out += '\\';
        return i + 2;
    }
    const char e = s[i + 1];
    const size_t digits = e == 'u' ? 4 : e == 'U' ? 8 : 0;
    if (digits) {
        std::uint32_t cp = 0;
        const std::string_view hex = s.substr(i + 2, digits);
        const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), cp, 16);
        const bool scalar = cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (hex.size() == digits && ec == std::errc() && end == hex.data() + hex.size() && scalar) {
            append_utf8(out, static_cast<char32_t>(cp));
            return i + 2 + digits;
        }
    }
    switch (e) {
        case 'b':
            out += '\b';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'f':
            out += '\f';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            // Also serves \" and \\, whose result is the second character itself.
            out += e;
    }
    return i + 2;
}

bool path_starts_with(const TomlPath& path, const TomlPath& prefix) {
    // Equal paths count as a prefix; callers that want children only compare the sizes as well.
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

TomlDoc::TomlDoc(std::string_view text) {
    // The mark is kept as a flag and not in the first line, where it would stand before the first
    // key or header and prevent a match.
    if (text.starts_with(BOM)) {
        bom_ = true;
        text.remove_prefix(BOM.size());
    }
    // One CRLF anywhere makes CRLF the ending of the lines written later; lines already there keep
    // their own.
    nl_ = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    size_t i = 0;
    while (i < text.size()) {
        const size_t j = text.find_first_of("\r\n", i);
        if (j == std::string_view::npos) {
            lines_.emplace_back(text.substr(i));
            break;
        }
        size_t e = j + 1;
        // Takes CRLF as one ending, while a lone "\r" or "\n" also ends a line: "a\r\nb" gives
        // "a\r\n" and then "b".
        if (text[j] == '\r' && e < text.size() && text[e] == '\n') ++e;
        lines_.emplace_back(text.substr(i, e - i));
        i = e;
    }
    // Every edit adds whole lines, so the last one must be closed, or an inserted line would be
    // glued to it.
    if (!lines_.empty() && lines_.back().back() != '\n') lines_.back() += nl_;
    reindex();
}

std::string TomlDoc::text() const {
    size_t size = bom_ ? BOM.size() : 0;
    for (const auto& line : lines_) size += line.size();
    std::string out;
    out.reserve(size);
    if (bom_) out += BOM;
    for (const auto& line : lines_) out += line;
    return out;
}

nlohmann::ordered_json TomlDoc::values() const {
    try {
        std::string body;
        for (const auto& line : lines_) body += line;
        return parse_toml(body);
    } catch (const std::exception&) {
        // A document that does not parse looks the same as an empty one to the caller.
        return nlohmann::ordered_json::object();
    }
}

bool TomlDoc::defined_without_header(const TomlPath& path) const {
    // The root's path is the empty one and needs no header, so it is not reported as defined.
    if (tables_.front().path == path) return false;
    // A header for the path itself or for anything below it settles the question: [a.b] also
    // brings the table "a" into being.
    for (size_t i = 1; i < tables_.size(); ++i)
        if (path_starts_with(tables_[i].path, path)) return false;
    const nlohmann::ordered_json doc = values();
    if (doc.empty()) return false;
    // What is left are dotted keys and inline tables, which the line index does not show. For the
    // path a.b, both "a.b = 1" and "a = { b = 1 }" reach the end of this walk and give true; the
    // last step may be a value of any type.
    const nlohmann::ordered_json* cur = &doc;
    for (const auto& key : path) {
        if (!cur->is_object()) return false;
        const auto it = cur->find(key);
        if (it == cur->end()) return false;
        cur = &*it;
    }
    return true;
}

std::optional<TomlTable> TomlDoc::find_table(const TomlPath& path) const {
    // Starts at 1 because entry 0 is the root, so an empty path finds no root section here. The
    // result is a copy and outlives the reindex that follows an edit.
    for (size_t i = 1; i < tables_.size(); ++i)
        if (tables_[i].path == path) return tables_[i];
    return std::nullopt;
}

void TomlDoc::set_root_key(const std::string& key, const TomlValue& value) {
    // Callers pass bare keys, which toml_key leaves as they are; anything else would break the line.
    std::string line = key_line(toml_key(key), value);
    const TomlTable& root_section = tables_.front();
    // The search stops at the first header, since the same key further down belongs to another
    // table. A match is replaced with all its lines, including a comment behind the old value.
    if (const auto span = value_span(0, root_section.end, key)) {
        replace_lines(span->first, span->end, {std::move(line)});
    } else {
        // A new key goes right after the last non-blank line of the root section, leaving the
        // blank lines before the first header in place. With "a = 1", "", "[t]" the section ends
        // at 2 and the key is inserted at 1; a section of blanks only gives 0.
        size_t at = 0;
        for (size_t i = root_section.end; i > 0; --i) {
            if (!is_blank(lines_[i - 1])) {
                at = i;
                break;
            }
        }
        replace_lines(at, at, {std::move(line)});
    }
    reindex();
}

bool TomlDoc::remove_root_key(const std::string& key) {
    const auto span = value_span(0, tables_.front().end, key);
    if (!span) return false;
    // An empty replacement deletes the span, which takes a multi-line value out whole.
    replace_lines(span->first, span->end, {});
    reindex();
    return true;
}

void TomlDoc::set_table(const TomlPath& path, const TomlValues& values) {
    std::vector<std::string> block;
    std::string header = "[";
    for (size_t i = 0; i < path.size(); ++i) {
        // Each part is quoted on its own, so a dot inside a name stays in it: the path
        // {"profiles", "a.b"} becomes [profiles.'a.b'].
        if (i) header += '.';
        header += toml_key(path[i]);
    }
    block.push_back(header + "]" + nl_);
    for (const auto& [key, value] : values) block.push_back(key_line(toml_key(key), value));
    // The closing blank line separates the table from what follows, also when an existing table is
    // replaced, as content_end counts the old blanks as part of it.
    block.push_back(nl_);

    if (const auto table = find_table(path)) {
        // The old body goes completely, including keys that `values` does not name; update_table
        // is the way to keep them. The table stays where it was.
        replace_lines(table->start, content_end(*table), std::move(block));
    } else {
        // A new table goes in front of the first header, or at the end when there is none. Root
        // keys must come before any header, so they have to stay above it.
        const size_t at = tables_.front().end;
        if (at > 0 && !is_blank(lines_[at - 1])) block.insert(block.begin(), nl_);
        replace_lines(at, at, std::move(block));
    }
    reindex();
}

bool TomlDoc::remove_table(const TomlPath& path, bool with_children) {
    bool removed = false;
    // One section is removed per round and the index rebuilt, since the later line numbers have
    // moved. The loop ends when nothing matches, so repeated headers such as several [[x]] all go.
    while (true) {
        std::optional<TomlTable> table = find_table(path);
        if (!table && with_children) {
            for (size_t i = 1; i < tables_.size(); ++i) {
                // The size test leaves only true children, such as [a.b] for the path "a"; they
                // are removed even when "a" has no header of its own.
                if (tables_[i].path.size() > path.size() && path_starts_with(tables_[i].path, path)) {
                    table = tables_[i];
                    break;
                }
            }
        }
        if (!table) return removed;
        const size_t cut = content_end(*table);
        replace_lines(table->start, cut, {});
        // The kept comment block introduces the next section; keep it apart from what now precedes it.
        if (cut < table->end && table->start > 0 && !is_blank(lines_[table->start - 1]))
            replace_lines(table->start, table->start, {nl_});
        removed = true;
        reindex();
    }
}

void TomlDoc::update_table(const TomlPath& path, const TomlValues& values) {
    if (!find_table(path)) {
        set_table(path, values);
        return;
    }
    // Each key is set separately and looks its table up again, because the previous one may have
    // added or removed lines. Keys not named in `values` stay.
    for (const auto& [key, value] : values) set_table_key(path, key, value);
}

void TomlDoc::set_table_key(const TomlPath& path, const std::string& key, const TomlValue& value) {
    const auto table = find_table(path);
    if (!table) {
        set_table(path, {{key, value}});
        return;
    }
    std::string line = key_line(toml_key(key), value);
    // The search begins below the header, so a fresh scan state is right: a section starts outside
    // any value.
    if (const auto span = value_span(table->start + 1, table->end, key)) {
        replace_lines(span->first, span->end, {std::move(line)});
    } else {
        // With no key in the table yet, the new line goes directly under the header; otherwise it
        // follows the last non-blank line, ahead of the blanks that separate the next section.
        size_t at = table->start + 1;
        for (size_t i = table->end; i > table->start + 1; --i) {
            if (!is_blank(lines_[i - 1])) {
                at = i;
                break;
            }
        }
        replace_lines(at, at, {std::move(line)});
    }
    reindex();
}

bool TomlDoc::remove_table_key(const TomlPath& path, const std::string& key) {
    const auto table = find_table(path);
    if (!table) return false;
    const auto span = value_span(table->start + 1, table->end, key);
    if (!span) return false;
    replace_lines(span->first, span->end, {});
    reindex();
    return true;
}

TomlScanState TomlDoc::scan_state(std::string_view line, TomlScanState state) {
    using Triple = TomlScanState::Triple;
    const size_t n = line.size();
    const auto triple_at = [&](size_t i, char q) {
        return i + 2 < n && line[i] == q && line[i + 1] == q && line[i + 2] == q;
    };
    // Local on purpose: a one-line string cannot continue on the next line, so an unclosed quote
    // must not affect it. Only `state` is carried over.
    char one_line_quote = 0;
    size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (state.triple != Triple::none) {
            if (state.triple == Triple::basic && c == '\\') {
                // An escaped quote (\""" inside the string) does not close it.
                i += 2;
            } else if (triple_at(i, state.triple == Triple::basic ? '"' : '\'')) {
                state.triple = Triple::none;
                i += 3;
            } else {
                ++i;
            }
            continue;
        }
        if (one_line_quote) {
            if (one_line_quote == '"' && c == '\\') {
                i += 2;
                continue;
            }
            if (c == one_line_quote) one_line_quote = 0;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            // Tested before the single quote, which would otherwise read the first two of three
            // quotes as an empty string and miss the multi-line one.
            if (triple_at(i, c)) {
                state.triple = c == '"' ? Triple::basic : Triple::literal;
                i += 3;
            } else {
                one_line_quote = c;
                ++i;
            }
            continue;
        }
        // Brackets and quotes in a comment do not count: "a = [ # ]" leaves the depth at 1.
        if (c == '#') break;
        if (c == '[' || c == '{') {
            ++state.depth;
        } else if ((c == ']' || c == '}') && state.depth > 0) {
            // A header's own brackets cancel out, so "[t]" ends at the depth it began with. A
            // stray closing bracket cannot push the depth below zero.
            --state.depth;
        }
        ++i;
    }
    return state;
}

TomlPath TomlDoc::split_key_path(std::string_view key_text) {
    // Works in runs rather than character by character: every re-index splits every header.
    struct Part {
        std::string text;
        bool quoted = false;
    };
    // Starts with one part, so text before the first dot has a place to go; each dot outside
    // quotes opens another. `profiles."a.b"` gives "profiles" and "a.b".
    std::vector<Part> parts(1);
    const size_t n = key_text.size();
    size_t i = 0;
    while (i < n) {
        const char c = key_text[i];
        if (c == '"') {
            parts.back().quoted = true;
            ++i;
            // Copies up to the next quote or backslash at once. An escaped quote is consumed by
            // append_escape and so does not end the part; with the closing quote missing, the part
            // runs to the end.
            while (i < n && key_text[i] != '"') {
                const size_t stop = std::min(key_text.find_first_of("\"\\", i), n);
                parts.back().text.append(key_text.substr(i, stop - i));
                i = stop;
                if (i < n && key_text[i] == '\\') i = append_escape(key_text, i, parts.back().text);
            }
            ++i;
        } else if (c == '\'') {
            parts.back().quoted = true;
            const size_t stop = std::min(key_text.find('\'', i + 1), n);
            // Single quotes know no escapes, so a backslash is copied as it stands.
            parts.back().text.append(key_text.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == '.') {
            parts.emplace_back();
            ++i;
        } else {
            // Blanks around a bare key and around the dots are not part of any key; inside quotes they are.
            const size_t stop = std::min(key_text.find_first_of("\"'.", i), n);
            parts.back().text.append(trim_space(key_text.substr(i, stop - i)));
            i = stop;
        }
    }
    TomlPath out;
    // Empty parts survive only when they were quoted: `a.""` keeps its empty second key, while
    // `a..b` gives just "a" and "b".
    for (auto& part : parts)
        if (part.quoted || !part.text.empty()) out.push_back(std::move(part.text));
    return out;
}

std::optional<TomlSpan> TomlDoc::value_span(size_t first, size_t last, std::string_view key) const {
    last = std::min(last, lines_.size());
    TomlScanState state;
    for (size_t i = first; i < last; ++i) {
        // Matching only at the top level keeps a line such as "model = 1" inside a multi-line
        // string from passing for the key.
        if (state.top_level() && assigns_key(lines_[i], key)) {
            TomlScanState value_state = scan_state(lines_[i], {});
            size_t j = i;
            while (!value_state.top_level() && j + 1 < last) value_state = scan_state(lines_[++j], value_state);
            return TomlSpan{i, j + 1};
        }
        state = scan_state(lines_[i], state);
    }
    return std::nullopt;
}

size_t TomlDoc::content_end(const TomlTable& table) const {
    // The last section has no successor that a closing comment could introduce, so it takes
    // everything to the end.
    if (table.end >= lines_.size()) return table.end;
    size_t i = table.end;
    while (i > table.start + 1 && is_blank_or_comment(lines_[i - 1])) --i;
    // `i` is now the start of the trailing blanks and comments. The first comment among them is
    // taken to introduce the next section. With "[a]", "x = 1", "", "# c", "[b]" the content of
    // "a" ends at 3: the blank goes with it and the comment stays.
    for (; i < table.end; ++i)
        if (is_comment(lines_[i])) return i;
    return table.end;
}

void TomlDoc::reindex() {
    tables_.clear();
    // The open section begins as the root. It is stored when the next header or the end of the
    // lines is reached, so even an empty document has tables_.front().
    TomlTable open;
    TomlScanState state;
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Inside an open array or string, a line such as "[1]" would look like a header and split
        // the section.
        if (state.top_level()) {
            if (const auto header = match_header(without_line_end(lines_[i]))) {
                open.end = i;
                tables_.push_back(std::move(open));
                // The end is filled in later, when the next header is met; sections therefore
                // follow each other without gaps.
                open = TomlTable{split_key_path(header->key_text), i, 0, header->array};
            }
        }
        state = scan_state(lines_[i], state);
    }
    open.end = lines_.size();
    tables_.push_back(std::move(open));
}

// Overwrites in place what it can, so the lines after the change move at most once.
void TomlDoc::replace_lines(size_t first, size_t end, std::vector<std::string> new_lines) {
    // Needs first <= end <= lines_.size(). Replacing three lines with one overwrites the first and
    // erases two; an equal range is a pure insertion. The table index is not refreshed here, which
    // leaves that to the caller.
    const size_t old_count = end - first, new_count = new_lines.size();
    const size_t common = std::min(old_count, new_count);
    for (size_t i = 0; i < common; ++i) lines_[first + i] = std::move(new_lines[i]);
    const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(first + common);
    if (old_count > new_count) {
        lines_.erase(at, lines_.begin() + static_cast<std::ptrdiff_t>(end));
    } else if (new_count > old_count) {
        lines_.insert(at, std::make_move_iterator(new_lines.begin() + static_cast<std::ptrdiff_t>(common)),
                      std::make_move_iterator(new_lines.end()));
    }
}

std::string TomlDoc::key_line(const std::string& key_text, const TomlValue& value) const {
    return key_text + " = " + toml_value(value) + nl_;
}

std::string toml_key(std::string_view key) {
    const auto bytes = [&](auto pred) {
        return std::all_of(key.begin(), key.end(), [&](char c) { return pred(static_cast<unsigned char>(c)); });
    };
    // all_of is true for an empty range, so the empty key is excluded here; it ends up as ''
    // below.
    if (!key.empty() && bytes(bare_key_char)) return std::string(key);
    // A literal string cannot hold a single quote, nor control characters other than TAB.
    const bool literal = bytes([](unsigned char c) { return c != '\'' && (c == '\t' || !is_control(c)); });
    // Preferred because nothing needs escaping: "a.b" becomes 'a.b'. A name with a single quote,
    // such as "it's", goes on to the double-quoted form.
    if (literal) return "'" + std::string(key) + "'";
    return basic_string(key);
}

std::string toml_value(const TomlValue& value) {
    // One overload per type lets the visit choose the exact form, so a bool is not written as a
    // number and a double keeps its mark as a float.
    struct Writer {
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return float_text(v); }
        std::string operator()(const std::string& v) const { return basic_string(v); }
    };
    return std::visit(Writer{}, value);
}

}  // namespace tollvane
