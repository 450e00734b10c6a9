#include "util/toml_read.h"

#include <map>
#include <set>
#include <sstream>

// toml++ 3.3 asserts assumptions about its input that invalid text such as "[!]" or "[.]" breaks,
// then reports the error properly: a debug build must not abort there, and a clang build must not
// take the broken assumption as a promise to the optimiser (GCC has no such builtin).
#ifndef NDEBUG
#define TOML_ASSERT(expr) static_cast<void>(0)
#endif
#ifdef __clang__
#define __builtin_assume(...) static_cast<void>(0)
#endif
#include <toml++/toml.h>
#ifdef __clang__
#undef __builtin_assume
#endif

#include "util/utf8.h"

namespace tollvane {
namespace {

using json = nlohmann::ordered_json;

template <typename T>
std::string toml_text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The code point of the valid UTF-8 sequence at `i` and its length; length 0 for an invalid one.
std::pair<char32_t, size_t> decode_at(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1};
    size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (len == 0 || b0 > 0xF4 || i + len > s.size()) return {0, 0};
    char32_t cp = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {0, 0};
    return {cp, len};
}

// toml++ 3.3 asks of some non-ASCII characters whether they are white space, and for these it reaches
// __builtin_unreachable: undefined behaviour on text as ordinary as `a = 1é`, or "é" after a
// line-ending backslash in a valid multi-line string. None of them is white space, so the reader
// behaves the same when each is swapped for an unused supplementary private-use character (which it
// answers correctly); the swap is undone in keys, strings and error messages.
bool trips_reader(char32_t c) {
    return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) || (c >= 0xFB26 && c <= 0xFEFE);
}

class StandIns {
public:
    explicit StandIns(std::string_view text) : text_(text) {
        std::map<char32_t, char32_t> to_stand_in;
        std::set<char32_t> taken;
        for (size_t i = 0; i < text.size();) {
            const auto [cp, len] = decode_at(text, i);
            if (trips_reader(cp)) to_stand_in.emplace(cp, 0);
            if (cp >= 0xF0000) taken.insert(cp);
            i += len ? len : 1;
        }
        if (to_stand_in.empty()) return;
        char32_t next = 0xF0000;
        for (auto& [original, stand_in] : to_stand_in) {
            while (taken.count(next) || (next & 0xFFFE) == 0xFFFE) ++next;
            if (next > 0x10FFFD) throw TomlDecodeError("too many distinct characters to read safely");
            stand_in = next;
            back_.emplace(next++, original);
        }
        for (size_t i = 0; i < text.size();) {
            const auto [cp, len] = decode_at(text, i);
            const auto it = len ? to_stand_in.find(cp) : to_stand_in.end();
            if (it != to_stand_in.end()) {
                append_utf8(swapped_, it->second);
            } else {
                swapped_.append(text.substr(i, len ? len : 1));
            }
            i += len ? len : 1;
        }
        text_ = swapped_;
    }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    std::string_view text() const { return text_; }

    std::string restore(std::string_view s) const {
        if (back_.empty()) return std::string(s);
        std::string out;
        for (size_t i = 0; i < s.size();) {
            const auto [cp, len] = decode_at(s, i);
            const auto it = len == 4 ? back_.find(cp) : back_.end();
            if (it != back_.end()) {
                append_utf8(out, it->second);
            } else {
                out.append(s.substr(i, len ? len : 1));
            }
            i += len ? len : 1;
        }
        return out;
    }

private:
    std::string_view text_;
    std::string swapped_;
    std::map<char32_t, char32_t> back_;
};

json convert(const toml::node& node, const StandIns& swap) {
    if (auto* t = node.as_table()) {
        json obj = json::object();
        for (const auto& [k, v] : *t) obj[swap.restore(k.str())] = convert(v, swap);
        return obj;
    }
    if (auto* a = node.as_array()) {
        json arr = json::array();
        for (const auto& v : *a) arr.push_back(convert(v, swap));
        return arr;
    }
    if (auto* s = node.as_string()) return json(swap.restore(s->get()));
    if (auto* i = node.as_integer()) return json(i->get());
    if (auto* f = node.as_floating_point()) return json(f->get());
    if (auto* b = node.as_boolean()) return json(b->get());
    if (auto* d = node.as_date()) return json(toml_text(d->get()));
    if (auto* tm = node.as_time()) return json(toml_text(tm->get()));
    if (auto* dt = node.as_date_time()) return json(toml_text(dt->get()));
    return json(nullptr);
}

}  // namespace

json parse_toml(std::string_view text) {
    const StandIns swap(text);
    try {
        const toml::table table = toml::parse(swap.text());
        return convert(table, swap);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        throw TomlDecodeError(swap.restore(e.description()) + " (line " + std::to_string(where.line) + ", column " +
                              std::to_string(where.column) + ")");
    }
}

bool toml_parses(std::string_view text) {
    try {
        const StandIns swap(text);
        (void)toml::parse(swap.text());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tollvane
