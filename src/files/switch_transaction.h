#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codex/codex_state.h"

namespace tollvane {

// What rollback did, by file name without folder, in the order the files were recorded.
struct RollbackResult {
    std::vector<std::string> restored;
    std::vector<std::string> failed;
};

// The exact bytes (or absence) of auth.json and config.toml before a switch writes them, so that a
// failed switch never leaves the new key of one mode beside the server of another.
class SwitchTransaction {
public:
    // One recorded file; `bytes` is empty when the file did not exist.
    struct Saved {
        std::filesystem::path path;
        std::optional<std::string> bytes;
    };

    // Records nothing.
    SwitchTransaction() = default;
    // Records auth.json, then config.toml. A file that exists but cannot be read is left out and so is
    // never restored.
    explicit SwitchTransaction(const CodexState& state);

    // Puts every recorded file that changed back: deletes what did not exist, writes the recorded bytes
    // atomically over the rest, without backups. A file that cannot be restored goes into `failed` and
    // the next one is still tried. Never throws for file errors.
    RollbackResult rollback() const;

    std::vector<Saved> saved;
};

}  // namespace tollvane
