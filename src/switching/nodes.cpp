/*
 * Turns the store and the current state into the rows of the accounts-and-nodes page, and runs the
 * row operations that need nothing but the session. entity_rows only reads; each button carries an
 * action and, where needed, the address or id to apply it to. The operations change the store, log
 * the result and refresh the session, so the page is rebuilt from stored data and no row is edited
 * in place.
 */
#include "switching/nodes.h"

#include "endpoints/endpoints.h"
#include "secrets/secrets.h"
#include "switching/key_check.h"
#include "util/i18n.h"
#include "util/json_text.h"

namespace tollvane {
namespace {

// Joins whichever parts the entry has. With plan "plus" and saved_at "S" the result is "plus · 存於
// S"; with only one of them there is no separator, and with neither the text is empty and the
// caller adds nothing.
std::string account_meta(const ordered_json& entry) {
    std::string meta;
    const std::string plan = member_text(entry, "plan");
    const std::string saved_at = member_text(entry, "saved_at");
    if (!plan.empty()) meta = plan;
    if (!saved_at.empty()) meta += (meta.empty() ? "" : " · ") + arg(tv_tr("switching", "存於 %1"), {saved_at});
    return meta;
}

}  // namespace

std::vector<EntityRow> entity_rows(const Store& store, const CodexState* state, const QuotaLookup& quota_for) {
    std::vector<EntityRow> rows;
    // A null state becomes mode unknown. The tests for a specific mode below therefore also prove
    // that `state` is not null before it is dereferenced.
    const Mode mode = state ? state->mode : Mode::unknown;
    const std::string current_endpoint =
        state && mode == Mode::endpoint && state->endpoint ? state->endpoint->id : std::string();

    const ordered_json accounts = store.accounts();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        EntityRow row;
        row.title = it.key();
        if (mode == Mode::chatgpt && state->email == it.key()) row.badge_mode = Mode::chatgpt;
        std::string line = tv_tr("switching", "ChatGPT 登入帳號");
        const std::string meta = account_meta(it.value());
        if (!meta.empty()) line += " · " + meta;
        row.lines.push_back({line});
        row.buttons.push_back({tv_tr("switching", "刪除"), EntityAction::forget_account, it.key()});
        rows.push_back(std::move(row));
    }

    // The signed-in account gets a row of its own only when no saved row carries its address;
    // otherwise it would be listed twice.
    if (mode == Mode::chatgpt && !state->email.empty() && !accounts.contains(state->email)) {
        EntityRow row;
        row.title = state->email;
        row.badge_mode = Mode::chatgpt;
        row.lines.push_back({tv_tr("switching", "目前登入中 · 工具沒有記住，之後就沒辦法一鍵切回")});
        // The button carries no address, because remember_current_account reads the login from
        // Codex's files at the moment of the click.
        row.buttons.push_back({tv_tr("switching", "記住"), EntityAction::remember_current_account, "", true});
        rows.push_back(std::move(row));
    }

    if (const std::string key = store.get_key("openai"); !key.empty()) {
        EntityRow row;
        row.title = tv_tr("switching", "OpenAI 官方 API");
        if (mode == Mode::openai_api) row.badge_mode = Mode::openai_api;
        std::string line = arg(tv_tr("switching", "已存 Key %1"), {mask_key(key)});
        // The check used for a freshly pasted key is run on the stored one, and only whether it
        // objects matters here. A key that is also stored for an endpoint is flagged too, not just
        // one with an unfamiliar prefix.
        if (!key_mismatch(key, true, "", store).empty())
            line += "\u3000" + tv_tr("switching", "⚠ 不像 OpenAI 官方的 Key，可能是節點的 Key 貼錯地方");
        row.lines.push_back({line});
        row.buttons.push_back({tv_tr("switching", "清除 Key"), EntityAction::forget_openai_key, ""});
        rows.push_back(std::move(row));
    }

    for (const Endpoint& record : store.endpoint_list()) {
        const std::string& id = record.id;
        EntityRow row;
        row.title = record.title();
        if (!current_endpoint.empty() && id == current_endpoint) row.badge_mode = Mode::endpoint;
        row.lines.push_back({record.base_url, true});
        // What a switch writes: a record without a model or with another API format (written by hand or by
        // an old version) gets the defaults.
        const std::string model = text_or(record.model, NODE_DEFAULT_MODEL);
        std::string wire = record.wire_api;
        if (!is_wire_api(wire)) wire = WIRE_APIS[0];
        std::string meta = model + " · " + wire;
        if (!store.endpoint_key(id).empty()) {
            // The quota lookup is optional and is asked only for records with a stored key. A
            // record without a key shows neither key text, so a rejected key is never reported for
            // it.
            const bool bad_key = quota_for && quota_for(record).status == QuotaStatus::bad_key;
            meta += " · " + (bad_key ? tv_tr("switching", "⚠ Key 已失效（按編輯換一把）") : tv_tr("switching", "已存 Key"));
        }
        if (record.usage_path.empty()) meta += " · " + tv_tr("switching", "無用量查詢");
        row.lines.push_back({meta});
        row.buttons.push_back({tv_tr("switching", "編輯"), EntityAction::edit_endpoint, id});
        row.buttons.push_back({tv_tr("switching", "刪除"), EntityAction::delete_endpoint, id});
        rows.push_back(std::move(row));
    }
    return rows;
}

void forget_account(Session& session, const std::string& email) {
    if (!session.host.ask_yes_no(
            arg(tv_tr("switching", "要刪除記住的 ChatGPT 帳號「%1」嗎？\n\n只是讓工具忘記，不會影響 Codex 目前的登入狀態。\n"
                                   "它正在登入中的話，工具也不會再自動記回來；之後想記住，到這個分頁按它旁邊的「記住」。"),
                {email})))
        return;
    // Only the store is changed. Codex's files are not touched, so the account may still be signed
    // in after the refresh; it then appears as the row that offers to remember it.
    session.store.forget_account(email);
    session.host.log(arg(tv_tr("switching", "已忘記 ChatGPT 帳號 %1"), {email}));
    session.host.refresh();
}

void remember_current_account(Session& session) {
    if (session.home) {
        // The files are read again because the login may have changed since the page was drawn.
        // The reference stays valid only until the refresh at the end, which replaces the state.
        const CodexState& state = session.reload_state();
        if (state.mode == Mode::chatgpt && !state.email.empty() && state.auth.is_object()) {
            // Session::learn skips addresses on the forgotten list; this path does not ask about
            // that list, so an explicit request by the user wins.
            session.store.remember_account(state.email, state.auth, state.plan);
            session.host.log(arg(tv_tr("switching", "已記住 ChatGPT 帳號 %1（加密保存，之後可一鍵切回）"), {state.email}));
        }
    }
    // Runs even when nothing was saved, so a page that still showed an older login catches up.
    session.host.refresh();
}

void forget_openai_key(Session& session) {
    if (!session.host.ask_yes_no(
            tv_tr("switching", "要清除記住的原生 OpenAI API Key 嗎？\n\n下次切換到原生 OpenAI 時要重新輸入。")))
        return;
    session.store.set_key("openai", "");
    session.host.log(tv_tr("switching", "已清除記住的 OpenAI API Key"));
    session.host.refresh();
}

}  // namespace tollvane
