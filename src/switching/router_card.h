#pragma once

// What the Settings page's "本機路由" card shows and which of its buttons work: whether Codex goes
// through the local router, whether a router runs for this store, and whether the window can start one.

#include <filesystem>
#include <string>

#include "codex/codex_state.h"
#include "store/store.h"
#include "util/tone.h"

namespace tollvane {

class Session;

struct RouterCardState {
    std::string status;  // where Codex sends its requests
    Tone status_tone = Tone::muted;
    std::string runner;  // whether the router runs, and what to do when it should and does not
    Tone runner_tone = Tone::muted;
    bool can_turn_on = false;
    bool can_turn_off = false;
    bool show_start = false;  // routed with no router running
    bool can_start = false;   // ...and the window knows the program to start
};

// `state` is the current state or null; `router_running` whether a router holds the store's lock;
// `can_start` whether the window knows its own program to start a router with.
RouterCardState router_card(const CodexState* state, const Store& store, bool router_running, bool can_start);

// Starts `program route` for the session's store, apart from the window so that it goes on after the
// window closes, and logs its process id; an error box when it cannot be started. True when started.
bool start_router(Session& session, const std::filesystem::path& program);

}  // namespace tollvane
