#include "switching/router_card.h"

#include <exception>
#include <optional>

#include "platform/platform.h"
#include "secrets/secrets.h"
#include "switching/session.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane {

RouterCardState router_card(const CodexState* state, const Store& store, bool router_running, bool can_start) {
    RouterCardState card;
    const bool routed = state && state->routed;
    if (!state) {
        card.status = tv_tr("switching", "還沒讀到 Codex 的設定。");
    } else if (!routed) {
        card.status = tv_tr("switching", "未開啟：Codex 直接連節點或 OpenAI。");
        // The endpoint route_on would forward to.
        std::optional<Endpoint> target;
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

bool start_router(Session& session, const std::filesystem::path& program) {
    if (program.empty()) {
        session.host.error(tv_tr("switching", "這裡無法啟動路由，請在命令列執行 tollvane route（保持開著）。"));
        return false;
    }
    try {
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
