#pragma once

// `tollvane route`: the local router in the foreground, until Ctrl+C.

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "store/store.h"

namespace tollvane::cli {

// "<store name without extension>.router.lock" beside the store: held while its router runs.
std::filesystem::path router_lock_path(const std::filesystem::path& store_file);

Exit run_route(const Command& command, Services& services, Store& store);

}  // namespace tollvane::cli
