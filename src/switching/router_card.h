#pragma once

// What the Settings page's "本機路由" card shows and which of its buttons work: whether Codex goes
// through the local router, whether a router runs for this store, and whether the window can start one.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// One place of the router's failover queue as the card lists it.
struct QueueEntry {
    std::string id;
    std::string title;  // the record's title; for a record deleted since, its id and a note
    bool can_up = false;
    bool can_down = false;
    bool can_remove = false;  // not the head: that is the endpoint the router forwards to
};

struct RouterQueueState {
    std::vector<QueueEntry> entries;                           // in order, the routed endpoint first
    std::vector<std::pair<std::string, std::string>> addable;  // id and title of endpoints not queued
    std::string hint;  // when a request moves on, with the store's breaker settings
};

RouterQueueState router_queue_state(const Store& store);

// The card's queue buttons. A new head while Codex goes through the router is a switch of the router's
// endpoint (to_endpoint: its key is asked for when missing), and nothing changes when that switch is
// not made. True when the queue changed.
bool queue_add(Session& session, const std::string& id);
bool queue_remove(Session& session, const std::string& id);
bool queue_move(Session& session, const std::string& id, int places);  // -1 up, +1 down
// The whole order at once (the command line's `route queue`).
bool set_queue(Session& session, const std::vector<std::string>& ids);

// Starts `program route` for the session's store, apart from the window so that it goes on after the
// window closes, and logs its process id; an error box when it cannot be started. True when started.
bool start_router(Session& session, const std::filesystem::path& program);

}  // namespace tollvane
