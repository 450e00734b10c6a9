/*
 * Checks, decodes, encodes and counts UTF-8 text. One routine judges the sequence at a given
 * offset, and the loops move on by the length it reports; when it reports 0, they either stop or
 * take that single byte as one bad character. Because they share this routine, strict checking,
 * lenient decoding and counting agree on what is valid. Line ends and the byte-order mark are
 * handled directly on bytes.
 */
#include "util/utf8.h"

#include <cstdio>

#include "util/errors.h"

namespace tollvane {
namespace {

// Length of the valid sequence at `i`, or 0 when the byte at `i` is invalid there.
size_t valid_sequence_length(std::string_view s, size_t i, char32_t* cp_out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        *cp_out = b0;
        return 1;
    }
    size_t need;
    char32_t cp;
    // These bounds apply to the second byte only; some lead bytes narrow them below.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only begin overlong forms, so they are refused along with stray continuation
    // bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
        // give a surrogate.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
        // U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end of the text is invalid from its first byte.
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    *cp_out = cp;
    return need + 1;
}

}  // namespace

std::optional<size_t> utf8_error_offset(std::string_view bytes) {
    size_t i = 0;
    char32_t cp;
    while (i < bytes.size()) {
        const size_t n = valid_sequence_length(bytes, i, &cp);
        if (n == 0) return i;
        i += n;
    }
    return std::nullopt;
}

std::string decode_utf8_strict(std::string_view bytes) {
    if (auto off = utf8_error_offset(bytes)) {
        char hex[8];
        // The inner cast keeps a byte above 7F from being sign-extended, which would print more
        // than two hex digits and overrun the intended text.
        std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(static_cast<unsigned char>(bytes[*off])));
        throw UnicodeDecodeError("'utf-8' codec can't decode byte " + std::string(hex) + " in position " +
                                 std::to_string(*off));
    }
    return std::string(bytes);
}

std::string decode_utf8_replace(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    char32_t cp;
    while (i < bytes.size()) {
        const size_t n = valid_sequence_length(bytes, i, &cp);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a lone E2 82 gives two replacement characters.
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Chooses the length by the size of cp alone, so callers must keep surrogates and values above
// U+10FFFF out. U+00A0 becomes C2 A0.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string utf8_to_u32(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so this is always room enough.
    out.reserve(text.size());
    size_t i = 0;
    char32_t cp;
    while (i < text.size()) {
        const size_t n = valid_sequence_length(text, i, &cp);
        if (n == 0) {
            out += U'\uFFFD';
            ++i;
        } else {
            out += cp;
            i += n;
        }
    }
    return out;
}

std::string u32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) append_utf8(out, cp);
    return out;
}

size_t utf8_length(std::string_view text) {
    size_t count = 0;
    size_t i = 0;
    char32_t cp;
    while (i < text.size()) {
        const size_t n = valid_sequence_length(text, i, &cp);
        // Steps exactly as utf8_to_u32 does, so the count equals the length of its result.
        i += n == 0 ? 1 : n;
        ++count;
    }
    return count;
}

std::string normalize_newlines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair, which would otherwise give two line ends.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool strip_utf8_bom(std::string& text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
        return true;
    }
    return false;
}

}  // namespace tollvane
