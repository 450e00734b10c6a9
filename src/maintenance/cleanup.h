#pragma once

// Erasing the plaintext credentials that the "其他資料" list shows: the switch backups, the key
// variables in config.toml and auth.json. An operation of the main window over its Session; what it
// shows or asks goes through the session's Host. Nothing is backed up on the way: a backup of a file
// being erased for holding a key would keep that key.

#include <string_view>

#include "codex/codex_state.h"

namespace tollvane {

class Session;

// The OK/Cancel question before erasing the place `id` (CLEAN_BACKUPS, CLEAN_ENV or CLEAN_AUTH).
std::string clean_question(std::string_view id);

// Asks, checks for a running Codex (auth and env only), erases the place and refreshes. Failures are
// logged and shown; the busy mark is cleared on every way out.
void clean_one(Session& session, std::string_view id);

// Removes the three exposure variables from config.toml's environment table, whatever their values,
// without a backup. The user's other variables stay. The one place the cleanup writes config.toml.
void erase_env_entries(Session& session, CodexState& state);

}  // namespace tollvane
