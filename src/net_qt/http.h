#pragma once

// The only two ways the tool talks to the network. Both block the calling thread until the reply,
// the time-out or an error, never throw, and keep no shared state, so several may run at once on
// worker threads. Callers on the user-interface thread must not call them directly: run them off
// that thread and hand the result back through the event loop.

#include <optional>
#include <string>
#include <string_view>

#include "net/fetch.h"
#include "net/json_reply.h"
#include "net/update.h"

namespace tollvane {

// Page fetch without credentials (the update check). Body capped at 2,000,000 bytes.
TextFetch http_get_text(const std::string& url, double timeout_seconds = 10);

// Authorised JSON request ("Bearer " + key). Body capped at 4,000,000 bytes: a longer one is an error
// saying it is too large. Authorization is dropped for good at the first redirect hop that changes
// scheme, host or port; when that hop only moved from http to https on the same host, a status error
// says so instead of blaming the key.
JsonFetch http_get_json(const std::string& url, const std::string& key, double timeout_seconds = 25);

// Blocks on the network: call it off the user-interface thread.
UpdateResult check_for_update(std::string_view current = APP_VERSION,
                              const std::string& page = std::string(UPDATE_PAGE), double timeout_seconds = 10);

// Ends every request in flight, and every later one, within about 50 ms with an error text. Called once
// while the program shuts down, so that no worker thread is still inside the network code when Qt's
// objects go away.
void http_shutdown();

}  // namespace tollvane
