#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/backup.h"
#include "support/temp_dir.h"

namespace tollvane::test {

// The file's bytes, nullopt when it does not exist.
std::optional<std::string> bytes_of(const std::filesystem::path& path);

// A Codex home (not created yet) with a non-ASCII name inside the test folder, and a log that keeps
// its lines.
class CodexHomeTest : public TempDirTest {
protected:
    std::filesystem::path home() const { return dir / ".codex 設定"; }
    std::filesystem::path auth_path() const { return home() / "auth.json"; }
    std::filesystem::path config_path() const { return home() / "config.toml"; }

    // Contents of the backups in the home's backup folder, in name order.
    std::vector<std::string> backup_contents() const;
    // Names in the home apart from the backup folder, sorted; temporary files left behind show here.
    std::vector<std::string> files_in_home() const;

    LogCallback log() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    std::vector<std::string> lines;
};

}  // namespace tollvane::test
