#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tollvane {

// Zero-based offset of the first byte that does not start or continue a valid UTF-8 sequence
// (overlong forms, surrogates and values above U+10FFFF are invalid); nullopt for valid text.
std::optional<size_t> utf8_error_offset(std::string_view bytes);
inline bool is_valid_utf8(std::string_view bytes) { return !utf8_error_offset(bytes).has_value(); }

// Strict decoding: gives the text back unchanged, or throws UnicodeDecodeError naming the offset.
std::string decode_utf8_strict(std::string_view bytes);

// Lenient decoding: every undecodable byte becomes U+FFFD.
std::string decode_utf8_replace(std::string_view bytes);

// Code points of valid UTF-8 text (invalid bytes count as one each).
std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t cp);

// Number of characters (code points).
size_t utf8_length(std::string_view text);

// Every CR LF and every lone CR becomes LF.
std::string normalize_newlines(std::string_view text);

// Removes a leading U+FEFF (EF BB BF); answers whether there was one.
bool strip_utf8_bom(std::string& text);

}  // namespace tollvane
