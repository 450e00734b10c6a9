#pragma once

// `tollvane route`: the local router in the foreground, until Ctrl+C.

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "store/store.h"

namespace tollvane::cli {

Exit run_route(const Command& command, Services& services, Store& store);

}  // namespace tollvane::cli
