#pragma once

#include <string_view>

namespace tollvane {

// What Codex signs in with, as CodexState tells it from auth.json and config.toml.
enum class Mode { unknown, logged_out, chatgpt, openai_api, endpoint, other_api };

// The mode's identifier ("logged_out", "chatgpt", …), for text that is stored or shown as it is:
// profiles.json keeps a mode's model under it.
constexpr std::string_view mode_name(Mode mode) {
    switch (mode) {
        case Mode::unknown:
            break;
        case Mode::logged_out:
            return "logged_out";
        case Mode::chatgpt:
            return "chatgpt";
        case Mode::openai_api:
            return "openai_api";
        case Mode::endpoint:
            return "endpoint";
        case Mode::other_api:
            return "other_api";
    }
    return "unknown";
}

}  // namespace tollvane
