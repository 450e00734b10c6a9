#pragma once

#include <cstdint>
#include <string>

// `head` followed by `[projects.'C:\…']` trust tables, the way config.toml grows with use, up to about
// `lines` lines in all (the head counts as 14).
inline std::string with_trusted_projects(std::string text, int64_t lines) {
    text += "\n# Projects trusted by Codex\n";
    for (int64_t i = 0; 14 + 3 * i < lines; ++i) {
        text += "[projects.'C:\\Users\\dev\\source\\repos\\project-" + std::to_string(i) + "']\n";
        text += "trust_level = \"trusted\"\n\n";
    }
    return text;
}
