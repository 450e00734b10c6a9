/*
 * Turns a secret into the text kept for it and back, and keeps keys out of text meant to be seen.
 * The stored form is a scheme word, a colon and base64; protect_secret chooses the scheme and
 * unprotect_secret goes by that word to undo it. For logs and messages, scrub_secrets runs the
 * Bearer rule, then the key-prefix rule, and with a known key also hide_key; the last two replace
 * keys with what mask_key makes of them. The remaining functions tidy pasted keys and judge keys
 * or member names by their spelling. No state is kept between calls.
 */
#include "secrets/secrets.h"

#include <optional>

#include "platform/platform.h"
#include "util/base64.h"
#include "util/i18n.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace {

// Byte length of the whitespace character starting at `i`, 0 when there is none. Works on the bytes so
// that text which is not valid UTF-8 passes through unchanged; every whitespace character starts with
// a byte that never continues a sequence.
size_t whitespace_at(std::string_view text, size_t i) {
    // Reads past the end give 0, which is no continuation byte, so a character cut off at the end
    // of the text is not taken for whitespace.
    const auto b = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned c0 = b(i);
    if (c0 < 0x80) return is_unicode_space(c0) ? 1 : 0;
    if (c0 == 0xC2) return b(i + 1) == 0x85 || b(i + 1) == 0xA0 ? 2 : 0;
    if (c0 < 0xE1 || c0 > 0xE3) return 0;
    // E3 80 80 gives 0x3000, the ideographic space. The value counts only when both following
    // bytes are real continuation bytes (10xxxxxx).
    const char32_t cp = ((c0 & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
    const bool continued = (b(i + 1) & 0xC0u) == 0x80 && (b(i + 2) & 0xC0u) == 0x80;
    return continued && is_unicode_space(cp) ? 3 : 0;
}

bool is_key_run_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::string plain_form(std::string_view secret) {
    return std::string(SECRET_SCHEME_PLAIN) + ":" + base64_encode(secret);
}

// Stored bytes that do not decode to UTF-8 read as no secret at all.
std::string valid_utf8_or_empty(std::string bytes) { return is_valid_utf8(bytes) ? bytes : std::string(); }

// "Bearer" followed by whitespace and a token keeps the word and the whitespace; the token becomes "***".
std::string hide_bearer_tokens(std::string_view text) {
    constexpr std::string_view WORD = "Bearer";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, WORD.size()) == WORD) {
            size_t j = i + WORD.size();
            while (j < text.size()) {
                const size_t n = whitespace_at(text, j);
                if (n == 0) break;
                j += n;
            }
            size_t k = j;
            while (k < text.size() && whitespace_at(text, k) == 0) ++k;
            // Needs at least one whitespace character and a non-empty token: "Bearerabc" or a
            // trailing "Bearer " is copied unchanged. The match is case-sensitive.
            if (j > i + WORD.size() && k > j) {
                out.append(text.substr(i, j - i));
                out += "***";
                i = k;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

// Runs of the secret-key prefix and at least six key characters become their masked form.
std::string mask_key_runs(std::string_view text) {
    constexpr size_t MIN_TAIL = 6;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, OPENAI_SECRET_KEY_PREFIX.size()) == OPENAI_SECRET_KEY_PREFIX) {
            size_t end = i + OPENAI_SECRET_KEY_PREFIX.size();
            while (end < text.size() && is_key_run_char(text[end])) ++end;
            // Only the characters after the prefix count: five of them leave the text as it is,
            // six get it masked.
            if (end - i - OPENAI_SECRET_KEY_PREFIX.size() >= MIN_TAIL) {
                out += mask_key(text.substr(i, end - i));
                i = end;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace

// An empty secret stays empty, without a scheme word. Off Windows, or when DPAPI gives nothing,
// the result is only base64, which is encoding and not encryption; is_encrypted_secret tells the
// two apart.
std::string protect_secret(std::string_view secret) {
    if (secret.empty()) return {};
    if (!platform::is_windows()) return plain_form(secret);
    try {
        if (const std::optional<std::string> encrypted = platform::dpapi_protect(secret))
            return std::string(SECRET_SCHEME_DPAPI) + ":" + base64_encode(*encrypted);
    } catch (...) {
        // Falls back to the plain form; the scheme word tells the caller.
    }
    return plain_form(secret);
}

// Every failure gives an empty string: bad base64, an unknown scheme, a DPAPI value read off
// Windows, a refused decryption. Callers cannot tell these from a secret that was never set.
std::string unprotect_secret(std::string_view stored) {
    if (stored.empty()) return {};
    try {
        const size_t colon = stored.find(':');
        // Without a colon the whole text is taken as the scheme and the payload is empty.
        const std::string_view scheme = stored.substr(0, colon);
        const std::string_view payload =
            colon == std::string_view::npos ? std::string_view() : stored.substr(colon + 1);
        const std::optional<std::string> bytes = base64_decode(payload);
        if (!bytes) return {};
        if (scheme == SECRET_SCHEME_PLAIN) return valid_utf8_or_empty(*bytes);
        if (scheme != SECRET_SCHEME_DPAPI || !platform::is_windows()) return {};
        const std::optional<std::string> plain = platform::dpapi_unprotect(*bytes);
        if (!plain) return {};
        return valid_utf8_or_empty(*plain);
    } catch (...) {
        return {};
    }
}

bool is_encrypted_secret(std::string_view stored) {
    // Looks at the label only, without trying to decrypt. The colon is checked so that a longer
    // word starting with the same letters does not pass.
    return stored.starts_with(SECRET_SCHEME_DPAPI) && stored.substr(SECRET_SCHEME_DPAPI.size()).starts_with(':');
}

// Lengths are in code points, not bytes, so a character is never cut in half.
std::string mask_key(std::string_view key) {
    const std::u32string chars = utf8_to_u32(key);
    const size_t n = chars.size();
    if (n == 0) return tv_tr("secrets", "（未設定）");
    const std::u32string_view view(chars);
    if (n <= 12) return u32_to_utf8(view.substr(0, 3)) + "…";
    // 13 to 23 characters show 3 and 2, longer keys 7 and 4: a key of 24 shows 11 and hides 13.
    const size_t head = n <= 23 ? 3 : 7;
    const size_t tail = n <= 23 ? 2 : 4;
    return arg(tv_tr("secrets", "%1…%2（%3 字元）"),
               {u32_to_utf8(view.substr(0, head)), u32_to_utf8(view.substr(n - tail)), std::to_string(n)});
}

// Returns the key and an error message, at most one of them filled; both are empty when the input
// was blank.
std::pair<std::string, std::string> clean_key(std::string_view pasted) {
    std::u32string kept;
    // Whitespace goes first, inside the key too, so a key pasted with a line break in it is joined
    // rather than refused by the range check below.
    for (char32_t c : utf8_to_u32(pasted))
        if (!is_unicode_space(c)) kept += c;
    if (kept.empty()) return {"", ""};
    for (char32_t c : kept)
        if (c < 33 || c > 126)
            return {"", tv_tr("secrets", "Key 裡有不允許的字元（例如全形符號或中文），請回到 Key 頁面重新複製一次。")};
    return {u32_to_utf8(kept), ""};
}

bool looks_like_openai_key(std::string_view key) {
    const std::string k = trim(key);
    for (std::string_view prefix : OPENAI_KEY_PREFIXES)
        if (k.starts_with(prefix)) return true;
    return contains(k, OPENAI_KEY_MARKER);
}

// The key is lowercased before comparing, so entries of NODE_KEY_PREFIXES match only if they are
// in lower case themselves.
bool looks_like_node_key(std::string_view key) {
    const std::string k = to_lower_ascii(trim(key));
    for (std::string_view prefix : NODE_KEY_PREFIXES)
        if (k.starts_with(prefix)) return true;
    return false;
}

std::string scrub_secrets(std::string_view text) { return mask_key_runs(hide_bearer_tokens(text)); }

// Also catches a key that has no known prefix and does not follow "Bearer", by looking for its
// exact text.
std::string scrub_secrets(std::string_view text, std::string_view sent_key) {
    // Bearer tokens first: a masked key holds a blank, and the token rule would cut it in two.
    return hide_key(scrub_secrets(text), sent_key);
}

std::string hide_key(std::string_view text, std::string_view key) {
    // An empty key would be found without `from` ever moving on, and the loop would not end.
    if (key.empty()) return std::string(text);
    const std::string masked = mask_key(key);
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, from)) {
        out.append(text.substr(from, at - from));
        out += masked;
        // The search goes on in the original text behind the match, so the masked form is never
        // searched itself.
        from = at + key.size();
    }
    out.append(text.substr(from));
    return out;
}

bool secret_member_name(std::string_view name) {
    const std::string lower = to_lower_ascii(name);
    for (std::string_view word : {"key", "secret", "password", "passwd", "authorization", "credential", "cookie"})
        if (contains(lower, word)) return true;
    constexpr std::string_view TOKEN = "token";
    // "access_token" and "token_count" count as secret, "max_tokens" does not; the search goes on
    // after a plural, in case a singular follows.
    for (size_t at = lower.find(TOKEN); at != std::string::npos; at = lower.find(TOKEN, at + 1))
        if (at + TOKEN.size() == lower.size() || lower[at + TOKEN.size()] != 's') return true;
    return false;
}

}  // namespace tollvane
