#include "switching/tray_menu.h"

#include "environment/constants.h"
#include "switching/session.h"
#include "switching/workflows.h"
#include "util/i18n.h"

namespace tollvane {
namespace {

TrayItem plain_item(TrayAction action, std::string text, bool enabled, bool separator_before = false) {
    TrayItem item;
    item.action = action;
    item.text = std::move(text);
    item.enabled = enabled;
    item.separator_before = separator_before;
    return item;
}

}  // namespace

std::string tray_router_line(const CodexState* state, bool router_running) {
    const bool routed = state && state->routed;
    if (routed && router_running)
        return state->endpoint ? arg(tv_tr("switching", "本機路由：轉送到「%1」"), {state->endpoint->title()})
                               : tv_tr("switching", "本機路由：執行中，還沒選定節點");
    if (routed) return tv_tr("switching", "本機路由：沒有在執行，Codex 的請求沒人接收");
    if (!router_running)
        return state ? tv_tr("switching", "本機路由：未開啟") : tv_tr("switching", "本機路由：沒有在執行");
    return state ? tv_tr("switching", "本機路由：執行中（Codex 沒有經過路由）") : tv_tr("switching", "本機路由：執行中");
}

TrayMenu tray_menu(const Store& store, const CodexState* state, bool router_running, bool busy) {
    TrayMenu menu;
    menu.tooltip = std::string(APP_NAME) + (state ? " · " + pill_text(*state) : std::string());
    std::vector<TrayItem>& items = menu.items;
    const bool can_switch = state && !busy;
    auto target = [&](TrayAction action, std::string id, std::string text, bool active) {
        TrayItem item;
        item.action = action;
        item.target = std::move(id);
        item.text = std::move(text);
        item.checkable = true;
        item.checked = active;
        item.enabled = can_switch;
        items.push_back(std::move(item));
    };

    items.push_back(plain_item(TrayAction::none, tray_router_line(state, router_running), false));
    // The cards decide which endpoint and whether OpenAI is the one in use; the menu follows them.
    const std::vector<ModeCardData> cards = mode_cards(store, state, nullptr);
    std::size_t first = items.size();
    for (const ModeCardData& card : cards)
        if (card.mode == Mode::endpoint) target(TrayAction::endpoint, card.endpoint_id, card.title, card.active);
    if (items.size() > first) items[first].separator_before = true;

    first = items.size();
    const ordered_json accounts = store.accounts();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        const bool signed_in = state && state->mode == Mode::chatgpt && state->email == it.key();
        target(TrayAction::chatgpt, it.key(), arg(tv_tr("switching", "ChatGPT：%1"), {it.key()}), signed_in);
    }
    if (!store.get_key("openai").empty()) {
        for (const ModeCardData& card : cards)
            if (card.mode == Mode::openai_api) target(TrayAction::openai, "", card.title, card.active);
    }
    if (items.size() > first) items[first].separator_before = true;

    items.push_back(plain_item(TrayAction::open_window, tv_tr("switching", "開啟視窗"), true, true));
    // Ending the program in the middle of a switch would leave it to the journal to put the files back.
    items.push_back(plain_item(TrayAction::quit, tv_tr("switching", "結束"), !busy));
    return menu;
}

TrayCloseOption tray_close_option(bool tray_available, bool setting) {
    if (!tray_available) return {false, false, tv_tr("switching", "這個桌面沒有系統匣，關閉視窗就會結束程式。")};
    return {true, setting,
            tv_tr("switching", "開啟後按視窗的關閉鈕只會把視窗收起來；要結束程式，請在系統匣圖示的選單按「結束」。")};
}

bool run_tray_pick(Session& session, const TrayItem& item) {
    switch (item.action) {
        case TrayAction::endpoint:
            return to_endpoint(session, item.target);
        case TrayAction::chatgpt:
            return to_chatgpt(session, item.target);
        case TrayAction::openai:
            return to_openai(session);
        case TrayAction::none:
        case TrayAction::open_window:
        case TrayAction::quit:
            break;
    }
    return false;
}

bool close_hides_to_tray(bool setting, bool tray_available, bool quitting) {
    return setting && tray_available && !quitting;
}

}  // namespace tollvane
