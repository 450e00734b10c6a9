#include "switching/endpoint_edit.h"

#include <algorithm>

#include "secrets/secrets.h"
#include "store/store.h"
#include "switching/workflows.h"
#include "util/i18n.h"
#include "util/strings.h"

namespace tollvane {
namespace {

// Leaves the record itself out, so that its own stored entry does not count as a clash when it is
// validated or given a provider id. For an id not stored yet this is the whole list.
EndpointList others_of(const Store& store, const std::string& id) {
    EndpointList others;
    for (const Endpoint& record : store.endpoint_list())
        if (!record.has_id(id)) others.push_back(record);
    return others;
}

bool in_use(const Session& session, const std::string& id) {
    const std::optional<CodexState>& state = session.state_obj;
    return state && state->mode == Mode::endpoint && state->endpoint && state->endpoint->has_id(id);
}

// Without a line break find gives npos and substr returns the whole text; "a\nb" gives "a".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// "host" or "host:port", as the address names the server.
std::string server_text(const WebOrigin& origin) {
    const std::string text = origin_text(origin);
    // The 3 is the length of "://", so the scheme is dropped and host and port stay.
    return text.substr(text.find("://") + 3);
}

// The stored key belongs to the saved address. An address only typed into the field may be a typo or
// another relay, so the key goes to another server only when the user says so.
bool stored_key_may_go_to(Host& host, const std::string& url, const std::string& saved_url) {
    if (url == rstrip_slashes(trim(saved_url))) return true;
    const std::optional<WebOrigin> target = web_origin(url);
    if (!target) {
        host.error(tv_tr("switching", "看不出「呼叫網址」要連到哪一台伺服器，已記住的 API Key 不會送出。\n"
                                      "請填 http:// 或 https:// 開頭的網址。"));
        return false;
    }
    const std::optional<WebOrigin> saved = web_origin(trim(saved_url));
    if (saved && *saved == *target) return true;
    const std::string question =
        saved ? arg(tv_tr("switching", "「呼叫網址」欄指向 %1，這個節點儲存的網址在 %2。\n\n"
                                       "要把這個節點記住的 API Key 送到 %3 查詢模型清單嗎？\n\n"
                                       "網址打錯或換成別家服務時，Key 就交給了對方。"
                                       "別家服務請先按 API Key 旁邊的「設定…」貼上它自己的 Key。"),
                    {origin_text(*target), origin_text(*saved), server_text(*target)})
              : arg(tv_tr("switching", "「呼叫網址」欄指向 %1，這個節點還沒有儲存過網址。\n\n"
                                       "要把這個節點記住的 API Key 送到 %2 查詢模型清單嗎？\n\n"
                                       "網址打錯或換成別家服務時，Key 就交給了對方。"
                                       "別家服務請先按 API Key 旁邊的「設定…」貼上它自己的 Key。"),
                    {origin_text(*target), server_text(*target)});
    return host.ask_yes_no(question, YesNoStyle{.warning_icon = true, .default_no = true});
}

}  // namespace

EditorStart new_endpoint_start(const Store& store) {
    const EndpointList endpoints = store.endpoint_list();
    EditorStart start;
    start.template_key = default_template(endpoints);
    start.is_new = true;
    start.record = node_template(start.template_key).fill;
    // Must follow the fill, which overwrites the whole record including its id. The id is picked
    // against the current list but is not reserved there; the record enters the store when it is
    // saved.
    start.record.id = new_endpoint_id(endpoints);
    return start;
}

ModelCatalog editor_catalog(const Session& session) {
    return session.home ? codex_model_catalog(*session.home) : FALLBACK_MODEL_CATALOG();
}

EndpointForm form_of(const Endpoint& record, const ModelCatalog& catalog) {
    EndpointForm form;
    form.name = record.name;
    form.base_url = record.base_url;
    form.wire_api = is_wire_api(record.wire_api) ? record.wire_api : std::string(WIRE_APIS[0]);
    form.model = text_or(record.model, NODE_DEFAULT_MODEL);
    // The model is settled first, because the effort is fitted to the model the form will show,
    // not to the possibly empty one in the record.
    form.effort = fit_effort(catalog, form.model, text_or(record.effort, NODE_DEFAULT_EFFORT));
    form.usage_path = record.usage_path;
    form.requires_openai_auth = record.requires_openai_auth;
    return form;
}

EndpointForm template_form(const NodeTemplate& tmpl) {
    const Endpoint& fill = tmpl.fill;
    EndpointForm form;
    form.name = fill.name;
    form.base_url = fill.base_url;
    form.wire_api = fill.wire_api;
    if (!is_wire_api(form.wire_api)) form.wire_api = WIRE_APIS[0];
    // An empty model stays empty here, unlike in form_of; endpoint_from_form puts in
    // NODE_DEFAULT_MODEL later.
    form.model = fill.model;
    form.effort = fill.effort;
    form.usage_path = fill.usage_path;
    form.requires_openai_auth = fill.requires_openai_auth;
    return form;
}

std::vector<std::string> editor_model_choices(const Store& store, const ModelCatalog& catalog,
                                              const std::string& current) {
    return model_choices(catalog, store.get_model_list(), current);
}

std::string provider_line(const Store& store, const Endpoint& record) {
    const std::string provider = derive_provider(record, others_of(store, record.id));
    return arg(tv_tr("switching", "會寫入 config.toml 的 [model_providers.%1]"), {provider});
}

std::string key_entry_name(const Endpoint& record, const std::string& name_field) {
    const std::string typed = trim(name_field);
    if (!typed.empty()) return typed;
    return record.title();
}

std::optional<std::string> enter_endpoint_key(Session& session, const Endpoint& record, const std::string& name_field) {
    Host& host = session.host;
    std::string prompt_name = trim(name_field);
    if (prompt_name.empty()) prompt_name = record.id;
    const std::optional<std::string> answer = host.ask_secret(arg(tv_tr("switching", "請貼上「%1」的 API Key："), {prompt_name}), "");
    if (!answer) return std::nullopt;
    const auto [key, problem] = clean_key(*answer);
    if (!problem.empty()) {
        host.error(problem);
        return std::nullopt;
    }
    if (!key_ok(session, key, false, key_entry_name(record, name_field))) return std::nullopt;
    return key;
}

Endpoint endpoint_from_form(const Store& store, const Endpoint& opened, const EndpointForm& form) {
    Endpoint record = opened;  // members the editor does not show stay as they were
    record.name = trim(form.name);
    // Only the surrounding blanks go; a trailing slash is stored as typed, and model_fetch_request
    // strips it for its own use.
    record.base_url = trim(form.base_url);
    record.wire_api = form.wire_api;
    const std::string model = trim(form.model);
    record.model = model.empty() ? std::string(NODE_DEFAULT_MODEL) : model;
    record.effort = form.effort;
    record.usage_path = trim(form.usage_path);
    record.requires_openai_auth = form.requires_openai_auth;
    // Comes last because the id is derived from the record as edited, checked against the other
    // endpoints.
    record.provider = derive_provider(record, others_of(store, record.id));
    return record;
}

// Builds the record save_endpoint would store but writes nothing and shows no box, so it can be
// called while the user is still typing.
std::string endpoint_form_problem(const Store& store, const Endpoint& opened, const EndpointForm& form) {
    return validate_endpoint(endpoint_from_form(store, opened, form), others_of(store, opened.id));
}

bool save_endpoint(Session& session, const Endpoint& opened, const EndpointForm& form, const std::string& pending_key,
                   const std::function<void()>& close) {
    Store& store = session.store;
    Host& host = session.host;

    const Endpoint record = endpoint_from_form(store, opened, form);
    const std::string id = record.id;
    const EndpointList others = others_of(store, id);
    const bool active = in_use(session, id);

    if (const std::string problem = validate_endpoint(record, others); !problem.empty()) {
        host.error(problem);
        return false;
    }

    EndpointList list;
    for (const Endpoint& entry : store.endpoint_list())
        if (!entry.has_id(id)) list.push_back(entry);
    list.push_back(record);
    store.save_endpoints(list);

    if (pending_key != store.endpoint_key(id)) {
        store.set_endpoint_key(id, pending_key);
        // The next refresh would take the key still in auth.json for one set outside the tool and put
        // it back over the key just entered.
        std::string in_auth;
        if (session.home) in_auth = CodexState(*session.home, store.endpoint_list()).api_key;
        store.mark_auth_seen(endpoint_slot(id), in_auth);
    }
    session.view().drop_quota(id);
    host.log(arg(tv_tr("switching", "已儲存節點「%1」（%2）"), {record.name, record.base_url}));
    if (close) close();
    host.refresh();
    if (active) to_endpoint(session, id, true);
    return true;
}

std::string delete_question(const CodexState* state, const Endpoint& record) {
    const bool active = state && state->mode == Mode::endpoint && state->endpoint && state->endpoint->has_id(record.id);
    std::string warning =
        active ? tv_tr("switching", "⚠ 這是 Codex 目前正在用的節點。\n\n"
                                    "刪掉之後 Codex 還是會繼續打這個網址，但工具就不認得它了，狀態會顯示成「未登記的節點」。\n\n"
                                    "建議先切換到別的模式再刪除。")
               : tv_tr("switching", "已記住的 API Key 會一併刪除。\nconfig.toml 裡的設定不會動，下次切換到其他模式時才會清掉。");
    const EndpointList just_this = {record};
    for (const NodeTemplate& tmpl : NODE_TEMPLATES()) {
        if (tmpl.key == "blank" || !template_taken(tmpl, just_this)) continue;
        warning += arg(tv_tr("switching", "\n\n之後想加回來：按「新增節點」選「%1」，網址等設定會自動填好，只要再貼一次 Key。"),
                       {tmpl.label});
        break;
    }
    return arg(tv_tr("switching", "要刪除節點「%1」嗎？\n\n%2"), {record.title(), warning});
}

bool delete_endpoint(Session& session, const std::string& id) {
    Store& store = session.store;
    const std::optional<Endpoint> found = store.endpoint(id);
    if (!found) return false;
    const Endpoint record = *found;
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    if (!session.host.ask_yes_no(delete_question(state, record))) return false;
    store.forget_endpoint(id);
    session.view().drop_quota(id);
    session.host.log(arg(tv_tr("switching", "已刪除節點「%1」"), {record.title()}));
    session.host.refresh();
    return true;
}

std::optional<ModelFetchRequest> model_fetch_request(Session& session, const Endpoint& record,
                                                     const std::string& url_field, const std::string& pending_key) {
    Host& host = session.host;
    std::string url = trim(url_field);
    if (url.empty()) url = record.base_url;
    url = rstrip_slashes(url);
    if (url.empty()) {
        host.error(tv_tr("switching", "請先填呼叫網址。"));
        return std::nullopt;
    }
    const std::string stored_key = session.store.endpoint_key(record.id);
    std::string key = pending_key;
    if (key.empty()) key = stored_key;
    if (key.empty()) {
        host.error(tv_tr("switching", "這個節點還沒有 API Key，請先按下面 API Key 旁邊的「設定…」貼上。"));
        return std::nullopt;
    }
    if (key == stored_key && !stored_key_may_go_to(host, url, record.base_url)) return std::nullopt;
    ModelFetchRequest request{url + "/models", key, record.title()};
    host.log(arg(tv_tr("switching", "查詢「%1」提供的模型清單中…"), {request.name}));
    return request;
}

std::optional<ModelFetchUpdate> model_fetch_done(Session& session, const std::string& name,
                                                 const std::optional<ordered_json>& reply, const std::string& error,
                                                 const std::string& current_text) {
    Host& host = session.host;
    if (!error.empty()) {
        host.log(arg(tv_tr("switching", "模型清單查詢失敗：%1"), {first_line(error)}));
        host.error(arg(tv_tr("switching", "查詢失敗：\n%1"), {error}));
        return std::nullopt;
    }
    const std::vector<std::string> models = chat_models(reply ? *reply : ordered_json());
    if (models.empty()) {
        host.info(tv_tr("switching", "伺服器沒有回傳可用於 Codex 的模型。"));
        return std::nullopt;
    }
    session.store.set_model_list(models);
    const ModelCatalog catalog = session.home ? codex_model_catalog(*session.home) : ModelCatalog{};
    ModelFetchUpdate update;
    update.choices = model_choices(catalog, models, current_text);
    const std::string current = trim(current_text);
    update.current = std::find(models.begin(), models.end(), current) != models.end()
                         ? current
                         : preferred_model(models, models.front());
    host.log(arg(tv_tr("switching", "「%1」提供 %2 個可用模型。"), {name, std::to_string(models.size())}));
    return update;
}

}  // namespace tollvane
