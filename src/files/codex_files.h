#pragma once

// The only ways the program changes Codex's own files. Each writer re-reads its file from disk right
// before writing: Codex may have renewed its tokens or added settings since the last refresh, and
// writing the snapshot back would erase them.

#include <functional>

#include "codex/codex_state.h"
#include "codex/toml_doc.h"
#include "files/backup.h"
#include "util/json_util.h"

namespace tollvane {

// A caller's edit of config.toml. It may throw to cancel the edit; nothing is written then.
using ConfigMutation = std::function<void(TomlDoc&)>;

// Sets the members of `patch` (an object) in auth.json: existing members keep their place, new ones
// follow in the patch's order, null is written as null. Content that cannot be read or is not a JSON
// object is replaced by the patch alone (after its backup). Creates the Codex home when missing, keeps
// CR LF line ends when the old file had them, drops a byte-order mark, and leaves the file readable
// by its owner only (POSIX permissions). Updates state.auth, not auth_error or mode.
void write_auth(CodexState& state, const ordered_json& patch, const LogCallback& log, bool backup = true);

// Deletes auth.json (logging out). Nothing happens when it does not exist; a failed delete is thrown,
// and so is a PermissionError for a file marked read-only, before its backup.
void remove_auth(CodexState& state, const LogCallback& log, bool backup = true);

// Reads config.toml, lets `mutation` edit it and writes the result. Throws ConfigError, leaving every
// byte of the file as it was and making no backup, when the file cannot be read, is not valid TOML
// already, or would not be valid TOML after the edit. Writes nothing, backs nothing up and logs
// nothing when the edit changes nothing. A missing file counts as empty; a byte-order mark is kept.
// Updates state.config_text, state.config_bom and state.config.
void edit_config(CodexState& state, const ConfigMutation& mutation, const LogCallback& log, bool backup = true);

}  // namespace tollvane
