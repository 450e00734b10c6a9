#include "cli/route.h"

#include <chrono>
#include <optional>
#include <thread>

#include "codex/codex_state.h"
#include "environment/app_paths.h"
#include "platform/platform.h"
#include "router/route_log.h"
#include "router/route_table.h"
#include "router/router.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane::cli {
namespace fs = std::filesystem;

namespace {

constexpr int LOCK_TRIES = 10;
constexpr auto LOCK_RETRY_WAIT = std::chrono::milliseconds(100);

// A store that names no endpoint to route to starts with the one Codex uses now, so that turning the
// router on changes nothing about where requests go.
void adopt_codex_endpoint(Store& store, const Command& command, const Env& env, Terminal& term) {
    const HomeChoice home = choose_home(command.options.codex_home, store, env);
    if (!home.home) return;
    const CodexState state(*home.home, store.endpoint_list());
    if (state.mode != Mode::endpoint || !state.endpoint) return;
    store.set_routed_endpoint(state.endpoint->id);
    if (store.save_error.empty())
        term.err(tollvane::arg(tv_tr("cli", "要轉送的節點：Codex 目前連的「%1」\n"), {state.endpoint->title()}));
}

}  // namespace

Exit run_route(const Command& command, Services& services, Store& store) {
    Terminal& term = services.terminal;
    const fs::path lock_file = router::router_lock_path(store.path);
    // The window asks whether a router runs by taking the lock for a moment; a start that meets such a
    // moment tries again before it takes the lock for another router's.
    std::unique_ptr<platform::FileLock> lock = platform::try_lock_file(lock_file);
    for (int tries = 0; !lock && tries < LOCK_TRIES; ++tries) {
        std::this_thread::sleep_for(LOCK_RETRY_WAIT);
        lock = platform::try_lock_file(lock_file);
    }
    if (!lock) {
        term.err(tollvane::arg(tv_tr("cli", "這個設定檔的本機路由已經在執行了（%1 被鎖住）。\n"),
                               {native_path_text(lock_file)}));
        return Exit::not_done;
    }
    if (!services.make_relay) {
        term.err(tv_tr("cli", "這個程式沒有網路功能。") + "\n");
        return Exit::not_done;
    }
    const std::string token = store.ensure_router_token();
    if (token.empty() || !store.save_error.empty()) {
        term.err(tollvane::arg(tv_tr("cli", "本機路由的通行碼存不進設定檔 %1：%2\n"),
                               {native_path_text(store.path), store.save_error}));
        return Exit::not_done;
    }
    if (store.routed_endpoint().empty()) adopt_codex_endpoint(store, command, services.env, term);

    const int port = command.port.value_or(store.router_port());
    std::function<void(const std::string&)> echo;
    if (!command.options.quiet) echo = [&term](const std::string& line) { term.err(line + "\n"); };
    router::RouteLog log(router::log_path_for(store.path), router::LOG_LIMIT_BYTES, echo);
    router::RouteSource source(store.path, machine_id(services.env), [&log](const std::string& line) { log.note(line); });
    // Declared before the router, so that it outlives every request the router hands it.
    std::string relay_error;
    const std::unique_ptr<router::Relay> relay = services.make_relay(relay_error);
    if (!relay) {
        term.err(relay_error + "\n");
        return Exit::not_done;
    }
    std::optional<router::Router> listener;
    try {
        listener.emplace(port, source, *relay, log, router::health_path_for(store.path));
    } catch (const OSError& e) {
        term.err(std::string(e.what()) + "\n");
        return Exit::not_done;
    }
    relay->watch(store.path, [&source, &listener] {
        source.reload();
        listener->store_changed();
    });
    listener->stop_on_signals();
    const std::string address = "http://127.0.0.1:" + std::to_string(listener->port()) + "/v1";
    log.note(tollvane::arg(tv_tr("cli", "本機路由開始在 %1 等候"), {address}));
    term.out(tollvane::arg(tv_tr("cli", "本機路由在 %1 執行中，紀錄寫在 %2。按 Ctrl+C 結束。\n"),
                           {address, native_path_text(log.path())}));
    listener->run();
    log.note(tv_tr("cli", "本機路由結束"));
    return Exit::done;
}

}  // namespace tollvane::cli
