/*
 * Combines a reference with a base address in three steps: split both into their parts, fill what
 * the reference lacks from the base, and join the result. A path taken from the reference has its
 * dot segments resolved on the way. The work is done on text alone.
 */
#include "net/url.h"

#include <optional>

namespace tollvane {
namespace {

// An absent part differs from an empty one: "a?" has an empty query and gets its "?" back when
// joined, while "a" has none.
struct UriParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool valid_scheme(std::string_view s) {
    if (s.empty() || !is_alpha(s[0])) return false;
    for (char c : s)
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// Scheme, authority, path, query and fragment; the scheme only when it is a valid one.
UriParts split_uri(std::string_view text) {
    UriParts parts;
    // The order of the cuts matters, since later marks may occur inside earlier parts. "a?b:c#d?e"
    // yields the fragment "d?e", then the query "b:c", and leaves "a" as the path.
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t q = text.find('?'); q != std::string_view::npos) {
        parts.query = std::string(text.substr(q + 1));
        text = text.substr(0, q);
    }
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        const std::string_view scheme = text.substr(0, colon);
        if (scheme.find('/') == std::string_view::npos && valid_scheme(scheme)) {
            parts.scheme = std::string(scheme);
            text = text.substr(colon + 1);
        }
    }
    if (text.starts_with("//")) {
        // For "//h/x" the slash is found at 3, which gives the authority "h" and the path "/x".
        // Without a slash the whole rest is the authority and the path is empty.
        const std::size_t end = text.find('/', 2);
        parts.authority = std::string(text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    parts.path = std::string(text);
    return parts;
}

// Resolves "." and ".." segments; ".." never climbs above the root.
std::string remove_dot_segments(std::string_view in) {
    std::string out;
    // Cuts "/a/b" to "/a". With no slash left it clears the output, so surplus ".." segments have
    // no effect.
    auto drop_last_segment = [&out] {
        const std::size_t slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    // "/a/b/../c" moves "/a" and "/b" to the output, then "/../c" becomes "/c" and drops "/b",
    // which ends in "/a/c".
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../")) {
            // Three of the four characters go; the last slash stays as the start of the next
            // segment.
            in.remove_prefix(3);
            drop_last_segment();
        } else if (in == "/..") {
            in = "/";
            // The slash left in the input is appended afterwards, so "/a/b/.." ends as "/a/".
            drop_last_segment();
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            const std::size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            const std::size_t n = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, n));
            in.remove_prefix(n);
        }
    }
    return out;
}

// The reference replaces what follows the base path's last slash: "/a/b" with "c" gives "/a/c". A
// base with a host but no path needs the slash added, or host and name would run together.
std::string merge(const UriParts& base, const std::string& reference_path) {
    if (base.authority && base.path.empty()) return "/" + reference_path;
    const std::size_t slash = base.path.rfind('/');
    if (slash == std::string::npos) return reference_path;
    return base.path.substr(0, slash + 1) + reference_path;
}

}  // namespace

std::string resolve_url(std::string_view base_text, std::string_view reference_text) {
    const UriParts base = split_uri(base_text);
    const UriParts ref = split_uri(reference_text);
    UriParts target;
    if (ref.scheme) {
        target = ref;
        target.path = remove_dot_segments(ref.path);
    } else {
        if (ref.authority) {
            target.authority = ref.authority;
            target.path = remove_dot_segments(ref.path);
            target.query = ref.query;
        } else {
            if (ref.path.empty()) {
                target.path = base.path;
                // An empty reference path means the base document itself, so its query is kept
                // unless the reference brings one.
                target.query = ref.query ? ref.query : base.query;
            } else {
                target.path = remove_dot_segments(ref.path.starts_with('/') ? ref.path : merge(base, ref.path));
                target.query = ref.query;
            }
            target.authority = base.authority;
        }
        target.scheme = base.scheme;
    }
    // The base's fragment is never inherited.
    target.fragment = ref.fragment;

    std::string out;
    if (target.scheme) out += *target.scheme + ":";
    if (target.authority) out += "//" + *target.authority;
    out += target.path;
    if (target.query) out += "?" + *target.query;
    if (target.fragment) out += "#" + *target.fragment;
    return out;
}

}  // namespace tollvane
