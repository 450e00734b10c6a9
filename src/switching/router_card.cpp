/*
 * Works out what the local router's card shows and carries out its queue and start buttons.
 * router_card and router_queue_state only read, so they can be called on each redraw. The three
 * queue buttons build a complete new order and pass it to set_queue, the one place that switches
 * the routed endpoint, stores the order and reports it. start_router launches a separate process
 * on the same store file.
 */
#include "switching/router_card.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/platform.h"
#include "secrets/secrets.h"
#include "switching/session.h"
#include "switching/workflows.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane {

// Two independent questions are answered: `status` says where Codex is pointed, `runner` says
// whether a router process is there. They can disagree, and routed without a running router is the
// case that warns, because Codex then sends its requests to a port where nobody answers.
RouterCardState router_card(const CodexState* state, const Store& store, bool router_running, bool can_start) {
    RouterCardState card;
    const bool routed = state && state->routed;
    if (!state) {
        card.status = tv_tr("switching", "還沒讀到 Codex 的設定。");
    } else if (!routed) {
        card.status = tv_tr("switching", "未開啟：Codex 直接連節點或 OpenAI。");
        // The endpoint route_on would forward to.
        std::optional<Endpoint> target;
        // The endpoint in use now comes before the one the store last routed to. Both are looked
        // up in the store, so a deleted record gives no target and the turn-on button stays off.
        if (state->mode == Mode::endpoint && state->endpoint) {
            target = store.endpoint(state->endpoint->id);
        } else if (!store.routed_endpoint().empty()) {
            target = store.endpoint(store.routed_endpoint());
        }
        card.status += target ? arg(tv_tr("switching", "\n開啟後由路由轉送到「%1」，之後切換節點不必重新啟動 Codex。"),
                                    {target->title()})
                              : tv_tr("switching", "\n要先切換到一個節點，才能開啟本機路由。");
        card.can_turn_on = target.has_value();
    } else if (state->endpoint) {
        card.status = arg(tv_tr("switching", "已開啟：Codex 連到 %1，轉送到「%2」。"),
                          {router_base_url(state->routed_port), state->endpoint->title()});
        card.status_tone = Tone::ok;
    } else {
        card.status = arg(tv_tr("switching", "已開啟：Codex 連到 %1，但設定檔沒有記下要轉送到哪個節點：請在首頁切換到一個節點。"),
                          {router_base_url(state->routed_port)});
        card.status_tone = Tone::warn;
    }

    if (router_running) {
        card.runner = tv_tr("switching", "路由執行中，關掉這個視窗也會繼續執行。");
        card.runner_tone = routed ? Tone::ok : Tone::muted;
    } else if (!routed) {
        card.runner = tv_tr("switching", "路由沒有在執行。");
    } else if (can_start) {
        card.runner = tv_tr("switching", "路由沒有在執行：Codex 的請求現在沒人接收，請按「啟動路由」。");
        card.runner_tone = Tone::warn;
    } else {
        card.runner = tv_tr("switching", "路由沒有在執行：Codex 的請求現在沒人接收。這裡無法啟動路由，"
                                         "請在命令列執行 tollvane route（保持開著）。");
        card.runner_tone = Tone::warn;
    }

    card.can_turn_off = routed;
    card.show_start = routed && !router_running;
    card.can_start = card.show_start && can_start;
    return card;
}

RouterQueueState router_queue_state(const Store& store) {
    RouterQueueState out;
    const std::vector<std::string> queue = store.router_queue();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        QueueEntry entry;
        entry.id = queue[i];
        const std::optional<Endpoint> record = store.endpoint(queue[i]);
        entry.title = record ? record->title() : arg(tv_tr("switching", "%1（已刪除，路由會略過）"), {queue[i]});
        // In a queue of three, the head can only go down, the middle entry can do everything, and
        // the last can go up or be removed. A single entry can do none of these.
        entry.can_up = i > 0;
        entry.can_down = i + 1 < queue.size();
        entry.can_remove = i > 0;
        out.entries.push_back(std::move(entry));
    }
    for (const Endpoint& record : store.endpoint_list())
        if (std::find(queue.begin(), queue.end(), record.id) == queue.end())
            out.addable.emplace_back(record.id, record.title());
    out.hint = arg(tv_tr("switching", "第一個是路由轉送的節點。它連不上、%1 秒內沒有回應、回 408／429／5xx、Key 被拒，"
                                      "或串流一開始就是錯誤時，同一個要求改送下一個；連續失敗 %2 次的節點暫停 %3 秒後再試一次。"),
                   {std::to_string(store.router_first_byte_seconds()), std::to_string(store.router_breaker_failures()),
                    std::to_string(store.router_breaker_seconds())});
    return out;
}

bool set_queue(Session& session, const std::vector<std::string>& ids) {
    Store& store = session.store;
    // An empty order is refused because the router needs a head to forward to. An unchanged order
    // also returns false, and writes and logs nothing.
    if (ids.empty() || ids == store.router_queue()) return false;
    const bool routed = session.state_obj && session.state_obj->routed;
    // The switch comes before the store is written: it can fail or be cancelled by the user, and
    // then the old queue has to remain. Without routing, a new head is just stored, since no
    // traffic follows it yet.
    if (routed && ids.front() != store.routed_endpoint() && !to_endpoint(session, ids.front())) return false;
    store.set_router_queue(ids);
    if (!store.save_error.empty()) {
        session.host.error(arg(tv_tr("switching", "備援佇列存不進設定檔：%1"), {store.save_error}));
        return false;
    }
    std::string order;
    for (const std::string& id : ids) {
        // An id whose record has been deleted is legal in the queue and is logged as the bare id.
        const std::optional<Endpoint> record = store.endpoint(id);
        order += (order.empty() ? "" : " → ") + (record ? record->title() : id);
    }
    session.host.log(arg(tv_tr("switching", "本機路由的備援佇列：%1"), {order}));
    session.view().refresh_router();
    return true;
}

bool queue_add(Session& session, const std::string& id) {
    std::vector<std::string> ids = session.store.router_queue();
    // Ids in the queue stay unique, which queue_remove and queue_move rely on when they act on the
    // first match.
    if (!session.store.endpoint(id) || std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
    ids.push_back(id);
    return set_queue(session, ids);
}

bool queue_remove(Session& session, const std::string& id) {
    std::vector<std::string> ids = session.store.router_queue();
    const auto at = std::find(ids.begin(), ids.end(), id);
    // The head cannot be removed. To drop that endpoint, another one has to be moved in front of
    // it first.
    if (at == ids.end() || at == ids.begin()) return false;
    ids.erase(at);
    return set_queue(session, ids);
}

bool queue_move(Session& session, const std::string& id, int places) {
    std::vector<std::string> ids = session.store.router_queue();
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end()) return false;
    // The target index is meant for the list after the erase. Moving a by +1 in [a, b, c] gives
    // from 0 and to 1; the erase leaves [b, c] and the insert at 1 gives [b, a, c].
    const auto from = at - ids.begin();
    const auto to = from + places;
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(ids.size()) || places == 0) return false;
    // Copied before the erase, which invalidates `at` and shifts the elements behind it.
    const std::string moved = ids[static_cast<std::size_t>(from)];
    ids.erase(ids.begin() + from);
    ids.insert(ids.begin() + to, moved);
    return set_queue(session, ids);
}

bool start_router(Session& session, const std::filesystem::path& program) {
    if (program.empty()) {
        session.host.error(tv_tr("switching", "這裡無法啟動路由，請在命令列執行 tollvane route（保持開著）。"));
        return false;
    }
    try {
        // The store's path is passed along so that the new process serves this store and not one
        // it would find by itself. True means the process was launched, not that it is already
        // accepting requests.
        const std::uint32_t pid = platform::start_detached(
            path_to_utf8(program), {"route", "--store", path_to_utf8(session.store.path), "--quiet"});
        session.host.log(arg(tv_tr("switching", "已在背景啟動本機路由（程序編號 %1），關掉這個視窗也會繼續執行。"),
                             {std::to_string(pid)}));
        return true;
    } catch (const std::exception& e) {
        session.host.error(arg(tv_tr("switching", "無法啟動本機路由：%1"), {scrub_secrets(e.what())}));
        return false;
    }
}

}  // namespace tollvane
