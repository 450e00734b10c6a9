#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tollvane {

// Standard alphabet with "=" padding and no line breaks.
std::string base64_encode(std::string_view bytes);

// Strict decoding of the standard form: only alphabet characters, a length that is a multiple of four,
// and "=" only as the one or two last characters. nullopt for anything else.
std::optional<std::string> base64_decode(std::string_view text);

// URL-safe alphabet ("-" and "_" instead of "+" and "/"), with "=" padding.
std::string base64url_encode(std::string_view bytes);

// Lenient URL-safe decoding as token payloads need it: characters outside the alphabet are skipped,
// decoding stops at a complete padding. nullopt when the data characters do not end on a whole
// group (incorrect padding).
std::optional<std::string> base64url_decode_lenient(std::string_view text);

}  // namespace tollvane
