#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "store/store.h"
#include "support/codex_home.h"
#include "support/scripted_host.h"
#include "switching/codex_processes.h"
#include "switching/session.h"

namespace tollvane::test {

// A store over a temporary file and a session on the Codex home, driven through a scripted host and
// a view of the test's choosing. A view with a `session` member is told the session.
template <class View>
class SessionFixture : public CodexHomeTest {
protected:
    // After the session's first refresh; Codex counts as not running and the saver's automatic
    // enabling as done (only the saver tests want it).
    Session& start(const std::filesystem::path& store_file = {}) {
        store = std::make_unique<Store>(store_file.empty() ? dir / "store/profiles.json" : store_file, "pc1|me");
        session = std::make_unique<Session>(*store, host, view);
        if constexpr (requires { view.session; }) view.session = session.get();
        session->process_probe = ProcessProbe{};
        session->set_saver_auto_attempted(true);
        host.on_refresh = [this] { session->refresh(); };
        session->home = home();
        session->refresh();
        mark();
        return *session;
    }
    void mark() { seen_ = host.transcript().size(); }
    // Host lines since the last mark, with the backup files' time stamps replaced by "{stamp}".
    std::vector<std::string> new_lines() const {
        static const std::regex stamp(R"(\.\d{8}-\d{6}(-\d+)?\.bak)");
        const std::vector<std::string> all = host.lines();
        std::vector<std::string> out;
        for (auto it = all.begin() + static_cast<std::ptrdiff_t>(seen_); it != all.end(); ++it)
            out.push_back(std::regex_replace(*it, stamp, ".{stamp}.bak"));
        return out;
    }
    void add_endpoint(const ordered_json& record) {
        EndpointList list = store->endpoint_list();
        list.push_back(Endpoint::from_json(record));
        store->save_endpoints(list);
    }

    ScriptedHost host;
    View view;
    std::unique_ptr<Store> store;
    std::unique_ptr<Session> session;

private:
    std::size_t seen_ = 0;
};

}  // namespace tollvane::test
