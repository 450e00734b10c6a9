/*
 * Reads back what is on disk in a test's Codex home, with sorted listings and with a missing file
 * or folder given as nullopt or an empty list.
 */
#include "support/codex_home.h"

#include <algorithm>
#include <system_error>

#include "files/switch_journal.h"
#include "util/paths.h"

namespace tollvane::test {
namespace fs = std::filesystem;

std::optional<std::string> bytes_of(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    return read_file(path);
}

std::vector<std::string> CodexHomeTest::backup_contents() const {
    const fs::path folder = home() / path_from_utf8(BACKUP_DIR_NAME);
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that cannot be opened, or a step that fails, sets ec and ends the walk; what was
    // gathered up to then is kept.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().filename() != path_from_utf8(LOCK_FILE_NAME)) files.push_back(it->path());
    // Directory order is unspecified. All paths share one parent, so this sorts by file name and
    // the contents come out in a repeatable order.
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const fs::path& file : files) out.push_back(read_file(file));
    return out;
}

std::vector<std::string> CodexHomeTest::files_in_home() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(home(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = path_to_utf8(it->path().filename());
        if (name != BACKUP_DIR_NAME) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tollvane::test
