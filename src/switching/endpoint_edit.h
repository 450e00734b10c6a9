#pragma once

// The decisions behind the endpoint editor: the record a new endpoint starts from, what a template
// fills in, the key entry, what "儲存" stores and in which order, deleting with its warning, and the
// two halves of the model-list fetch around the request. The dialog only shows fields and hands their
// values here; everything it says goes through the session's Host.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "endpoints/endpoints.h"
#include "endpoints/model_catalog.h"
#include "switching/session.h"
#include "util/json_util.h"

namespace tollvane {

// The editor's fields.
struct EndpointForm {
    std::string name;
    std::string base_url;
    std::string wire_api;
    std::string model;
    std::string effort;
    std::string usage_path;
    bool requires_openai_auth = true;
};

// The record the editor opens on, whether it is new, and the template to preselect (empty: none).
struct EditorStart {
    Endpoint record;
    bool is_new = false;
    std::string template_key;
};

// "新增節點": a fresh id with the default template's values, that template preselected.
EditorStart new_endpoint_start(const Store& store);

// The catalogue the editor offers: Codex's own, or the built-in one before a Codex home is known.
ModelCatalog editor_catalog(const Session& session);

// The fields as the editor opens them on `record`.
EndpointForm form_of(const Endpoint& record, const ModelCatalog& catalog);

// The fields a template sets (name, address and usage path overwritten, missing values empty). The
// effort is the template's own, set over what the model's link chose.
EndpointForm template_form(const NodeTemplate& tmpl);

// The choices of the editor's model drop-down: the catalogue, the last fetched list, the current model.
std::vector<std::string> editor_model_choices(const Store& store, const ModelCatalog& catalog,
                                              const std::string& current);

// The muted line under the key: where the endpoint will be written in config.toml.
std::string provider_line(const Store& store, const Endpoint& record);

// The name the key prompt and the key check use: the name field, else the record's name, else its id.
std::string key_entry_name(const Endpoint& record, const std::string& name_field);

// "設定…": asks for the key, cleans and checks it. The new pending key (empty text when the user
// confirmed an empty entry), or nullopt when the pending key stays as it was. Nothing is stored.
std::optional<std::string> enter_endpoint_key(Session& session, const Endpoint& record, const std::string& name_field);

// The record "儲存" stores for the fields: `opened` with the fields trimmed, the default model for an
// empty one, and a free provider id.
Endpoint endpoint_from_form(const Store& store, const Endpoint& opened, const EndpointForm& form);

// Why "儲存" would refuse the fields (the message of its box), or empty text when they can be stored.
std::string endpoint_form_problem(const Store& store, const Endpoint& opened, const EndpointForm& form);

// "儲存": validates, stores the record at the end of the list and the pending key when it changed,
// logs, closes the dialog (`close`), refreshes, and re-applies an endpoint Codex uses now. False when
// validation refused it: the box was shown, nothing changed and the dialog stays.
bool save_endpoint(Session& session, const Endpoint& opened, const EndpointForm& form, const std::string& pending_key,
                   const std::function<void()>& close);

// The yes/no question before deleting `record`.
std::string delete_question(const CodexState* state, const Endpoint& record);

// Asks, then forgets the endpoint with its key; config.toml is not touched. True when it was deleted.
bool delete_endpoint(Session& session, const std::string& id);

// How long a model-list request may take, in seconds.
inline constexpr double MODEL_LIST_TIMEOUT = 20;

// One model-list request: where to, with which key, and the endpoint's name for the log.
struct ModelFetchRequest {
    std::string url;
    std::string key;
    std::string name;
};

// "更新清單" before the request: the address (URL field, else the record's) and key (pending, else the
// stored one). Shows the missing one's box and gives nullopt; otherwise logs the start. The stored key
// goes to a server other than the record's (scheme, host or port) only after the user agreed to it.
std::optional<ModelFetchRequest> model_fetch_request(Session& session, const Endpoint& record,
                                                     const std::string& url_field, const std::string& pending_key);

// What the model drop-down shows after a fetch.
struct ModelFetchUpdate {
    std::vector<std::string> choices;
    std::string current;
};

// "更新清單" after the reply (value or error text), on the user-interface thread, with the drop-down's
// text now. Reports failures and empty lists (nullopt: the field keeps its value); otherwise stores the
// list and gives the new choices, keeping the current model when the list has it.
std::optional<ModelFetchUpdate> model_fetch_done(Session& session, const std::string& name,
                                                 const std::optional<ordered_json>& reply, const std::string& error,
                                                 const std::string& current_text);

}  // namespace tollvane
