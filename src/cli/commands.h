#pragma once

// The command line's commands, each over a Session and the same workflows as the window's buttons, each
// ending in an exit code (cli_args.h). Nothing here knows Qt: the one network request (the key check of
// `add`) goes through the function the program hands in.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/terminal_host.h"
#include "environment/env.h"
#include "net/json_reply.h"
#include "router/relay.h"
#include "store/store.h"

namespace tollvane::cli {

// An authorised JSON request: the address, the key and the time it may take; blocks until the reply.
using JsonFetcher = std::function<JsonFetch(const std::string& url, const std::string& key, double timeout_seconds)>;

// The relay side of the local router (QtNetwork), made when `route` starts; nullptr, with `error` saying
// why, when it cannot be made.
using RelayMaker = std::function<std::unique_ptr<router::Relay>(std::string& error)>;

struct Services {
    Terminal& terminal;
    JsonFetcher fetch_json;
    const Env& env = Env::system();
    RelayMaker make_relay = {};
};

// Runs the command the arguments (without the program name) ask for; the exit code.
int run(const std::vector<std::string>& args, Services& services);

// The Codex home a command works on: the folder given, else the one the window remembered (when it
// still looks like a Codex home), else the one discovery finds. Without one, `problem` says why.
struct HomeChoice {
    std::optional<std::filesystem::path> home;
    std::string problem;
};
HomeChoice choose_home(const std::optional<std::filesystem::path>& given, const Store& store, const Env& env);

// A workflow's end as an exit code: an unanswered question first, then done or not.
Exit workflow_exit(bool done, bool unanswered);

}  // namespace tollvane::cli
