#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "environment/env.h"

namespace tollvane {

// A folder can be a Codex home when it holds config.toml or auth.json, or is itself named ".codex".
bool looks_like_codex_home(const std::filesystem::path& folder);

// The best Codex home candidate (the first one) and every accepted candidate in discovery order.
std::pair<std::optional<std::filesystem::path>, std::vector<std::filesystem::path>> autodetect_codex_home(
    const Env& env = Env::system());

}  // namespace tollvane
