/*
 * Snapshots the files a switch rewrites and puts them back on request. The constructor stores each
 * file's bytes, or its absence, in `saved`; rollback compares every entry with the disk and hands
 * the differing ones to restore. The object must therefore be built before the first write.
 */
#include "files/switch_transaction.h"

#include <system_error>

#include "environment/text_file.h"
#include "files/atomic_write.h"
#include "platform/platform.h"
#include "util/paths.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

enum class Presence { missing, present, unknown };

Presence presence(const fs::path& path) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    // fs::exists reports a missing file without setting ec, so an error leaves the answer open.
    // Recording it as missing would make rollback delete a real file.
    if (ec) return Presence::unknown;
    return exists ? Presence::present : Presence::missing;
}

// The file as it is now: its bytes, nullopt when it does not exist. False when it cannot be told.
bool current_content(const fs::path& path, std::optional<std::string>& out) {
    switch (presence(path)) {
        case Presence::missing:
            out.reset();
            return true;
        case Presence::unknown:
            return false;
        case Presence::present:
            break;
    }
    try {
        out = read_bytes(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void restore(const SwitchTransaction::Saved& entry) {
    // An empty file has engaged bytes of length 0 and is written back; only nullopt leads to
    // deletion.
    if (entry.bytes) {
        write_bytes_atomic(entry.path, *entry.bytes);
        return;
    }
    try {
        platform::remove_file(entry.path);
    } catch (const FileNotFoundError&) {
        // Gone already, which is what was wanted.
    }
}

}  // namespace

SwitchTransaction::SwitchTransaction(const CodexState& state) {
    for (const fs::path& path : {state.auth_path, state.config_path}) {
        std::optional<std::string> bytes;
        if (current_content(path, bytes)) saved.push_back({path, std::move(bytes)});
    }
}

RollbackResult SwitchTransaction::rollback() const {
    RollbackResult result;
    for (const Saved& entry : saved) {
        std::optional<std::string> now;
        // Two nullopts compare equal, so a file absent then and now is skipped. When the present
        // content cannot be read, the restore is attempted anyway.
        if (current_content(entry.path, now) && now == entry.bytes) continue;
        const std::string name = path_to_utf8(entry.path.filename());
        try {
            restore(entry);
            result.restored.push_back(name);
        } catch (const std::exception&) {
            result.failed.push_back(name);
        }
    }
    return result;
}

}  // namespace tollvane
