#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace tollvane {

// OpenAI's secret keys all begin with this.
inline constexpr std::string_view OPENAI_SECRET_KEY_PREFIX = "sk-";

// Project, service-account and admin keys.
inline constexpr std::array<std::string_view, 3> OPENAI_KEY_PREFIXES = {"sk-proj-", "sk-svcacct-", "sk-admin-"};

// "OpenAI" in Base64; OpenAI-issued keys carry it inside (very old ones do not).
inline constexpr std::string_view OPENAI_KEY_MARKER = "T3BlbkFJ";

// Keys issued by the Brisolt relay.
inline constexpr std::array<std::string_view, 1> NODE_KEY_PREFIXES = {"sk-brisolt-"};

inline constexpr std::string_view SECRET_SCHEME_DPAPI = "dpapi";
inline constexpr std::string_view SECRET_SCHEME_PLAIN = "plain";

// The stored form of a secret: empty for none, else "dpapi:" + Base64 of the encrypted UTF-8 bytes
// (Windows, current user), or "plain:" + Base64 of the bytes where encryption is unavailable or fails.
std::string protect_secret(std::string_view secret);

// The secret back; empty text when nothing usable is stored (another user's or computer's data,
// damaged Base64, an unknown scheme). Never throws.
std::string unprotect_secret(std::string_view stored);

// True when a stored value is encrypted (its scheme is "dpapi").
bool is_encrypted_secret(std::string_view stored);

// A display form that never shows more than 11 characters of the key.
std::string mask_key(std::string_view key);

// Cleans a pasted key: every whitespace character removed. Gives (key, "") when usable, ("", "") when
// nothing is left, and ("", message) when a character outside printable ASCII remains.
std::pair<std::string, std::string> clean_key(std::string_view pasted);

// Warnings only: very old OpenAI keys match neither test.
bool looks_like_openai_key(std::string_view key);
bool looks_like_node_key(std::string_view key);

// Hides bearer tokens ("Bearer ***") and key-shaped runs (masked) in a text meant for the user.
std::string scrub_secrets(std::string_view text);

// scrub_secrets, and every copy of `sent_key` (the key a request carried, whatever its form) masked.
std::string scrub_secrets(std::string_view text, std::string_view sent_key);

// Every copy of `key` in `text` replaced by its masked form; the text as it is for an empty key.
std::string hide_key(std::string_view text, std::string_view key);

// Whether a member of this name holds a secret going by the name: it contains "key", "secret",
// "password", "passwd", "authorization", "credential", "cookie" or "token", in any letter case.
// "tokens" alone does not count: such members count tokens.
bool secret_member_name(std::string_view name);

}  // namespace tollvane
