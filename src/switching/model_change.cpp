/*
 * Prepares the model chooser from the current state and carries out the choice made in it. The
 * setup is a snapshot: the dialog works from it through linked_effort and default_choice, and
 * hands it back to apply_model_choice. Applying re-reads the state, edits config.toml under the
 * switch journal, and only then updates the store, closes the dialog and refreshes. A failed file
 * write therefore leaves the remembered model untouched.
 */
#include "switching/model_change.h"

#include <algorithm>

#include "codex/codex_profiles.h"
#include "codex/codex_state.h"
#include "endpoints/endpoints.h"
#include "files/codex_files.h"
#include "files/switch_journal.h"
#include "store/store.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/strings.h"

namespace tollvane {

std::string chooser_note(const ModelChooserSetup& setup) {
    return arg(tv_tr("switching", "目前：%1 / %2（%3）\n改完要重新啟動 Codex App 才會生效。"),
               {setup.model, setup.effort, setup.place});
}

std::optional<ModelChooserSetup> model_chooser_setup(Session& session) {
    const std::optional<CodexState>& state = session.state_obj;
    // A missing state counts as not offered, so once the test below has passed, `state` can be
    // dereferenced without another check.
    const bool offered = state && (state->mode == Mode::chatgpt || state->mode == Mode::openai_api ||
                                   state->mode == Mode::endpoint || state->mode == Mode::other_api);
    if (!session.home || !offered) {
        session.host.info(tv_tr("switching", "目前沒有登入任何模式，先切換到一種模式再換模型。"));
        return std::nullopt;
    }
    ModelChooserSetup setup;
    setup.mode = state->mode;
    setup.catalog = codex_model_catalog(*session.home);
    setup.place = std::string(mode_label(state->mode));
    if (state->mode == Mode::endpoint && state->endpoint) {
        setup.endpoint_id = state->endpoint->id;
        const std::string& name = state->endpoint->name;
        if (!name.empty()) setup.place = name;
    }
    // Through the router, each request gets its endpoint's model, whatever config.toml says.
    const bool routed_model = state->routed && state->endpoint && !state->endpoint->model.empty();
    // Model and effort are taken from the same source and never mixed. A routed endpoint with
    // model "m1" and no effort gets the default effort further down, even if config.toml names
    // another one.
    const std::string& model_now = routed_model ? state->endpoint->model : state->model;
    const std::string& effort_now = routed_model ? state->endpoint->effort : state->effort;
    setup.model = model_now.empty() ? std::string(NODE_DEFAULT_MODEL) : model_now;
    setup.effort = effort_now.empty() ? std::string(NODE_DEFAULT_EFFORT) : effort_now;
    const bool relay = state->mode == Mode::endpoint || state->mode == Mode::other_api;
    setup.default_model = relay ? NODE_DEFAULT_MODEL : OPENAI_DEFAULT_MODEL;
    setup.default_effort = NODE_DEFAULT_EFFORT;
    setup.typed_ids = state->mode != Mode::chatgpt;
    // The stored model list is passed on only in mode endpoint; in the other modes the choices
    // come from the catalog and the current model.
    const std::vector<std::string> fetched =
        state->mode == Mode::endpoint ? session.store.get_model_list() : std::vector<std::string>{};
    setup.choices = model_choices(setup.catalog, fetched, setup.model);
    // A read-only list must still hold what "用預設" picks, or the button would do nothing.
    if (!setup.typed_ids &&
        std::find(setup.choices.begin(), setup.choices.end(), setup.default_model) == setup.choices.end())
        setup.choices.push_back(setup.default_model);
    setup.efforts = efforts_for(setup.catalog, setup.model);
    // The value preselected in the drop-down may differ from `setup.effort`, which keeps the
    // effort found in the settings for the note under the heading.
    setup.effort_value = fit_effort(setup.catalog, setup.model, setup.effort);
    return setup;
}

std::pair<std::vector<std::string>, std::string> linked_effort(const ModelCatalog& catalog,
                                                               const std::string& model_text,
                                                               const std::string& effort) {
    // A typed id may carry blanks at its ends; it is trimmed here as in apply_model_choice, so the
    // efforts offered belong to the id that will be written.
    const std::string slug = trim(model_text);
    return {efforts_for(catalog, slug), fit_effort(catalog, slug, effort)};
}

std::pair<std::string, std::string> default_choice(const ModelChooserSetup& setup) {
    return {setup.default_model, fit_effort(setup.catalog, setup.default_model, NODE_DEFAULT_EFFORT)};
}

bool apply_model_choice(Session& session, const ModelChooserSetup& setup, const std::string& model_text,
                        const std::string& effort_text, const std::function<void()>& close) {
    Host& host = session.host;
    Store& store = session.store;
    const std::string model = trim(model_text);
    const std::string effort = trim(effort_text);
    if (model.empty()) {
        host.error(tv_tr("switching", "請選一個模型。"));
        return false;
    }

    // The same guarded write as a switch's: config.toml is re-read from disk, backed up, checked before
    // and after the edit and replaced in one step; any failure leaves it as it was.
    try {
        // The dialog may have been open for a while, so the edit starts from a fresh state, not
        // from the one the setup was made of. This replaces the session's current state.
        CodexState& state = session.reload_state();
        std::string profile_line;
        with_switch_journal(state, arg(tv_tr("switching", "更換模型為 %1 / %2"), {model, effort}), [&] {
            edit_config(
                state,
                [&](TomlDoc& doc) {
                    doc.set_root_key("model", model);
                    doc.set_root_key("model_reasoning_effort", effort);
                    profile_line = write_profile_keys(doc, {{"model", model}, {"model_reasoning_effort", effort}});
                },
                [&host](const std::string& line) { host.log(line); });
        });
        // Logged only after the journalled write has returned, so a write that throws leaves no
        // line claiming that the profile was changed.
        if (!profile_line.empty()) host.log(profile_line);
    } catch (const std::exception& e) {
        host.error(arg(tv_tr("switching", "寫入 config.toml 失敗：\n%1"), {error_message(e)}));
        return false;
    }

    // Mode endpoint without a matched endpoint has no record to update and takes the other branch,
    // where the model is remembered for the mode as a whole.
    if (setup.mode == Mode::endpoint && !setup.endpoint_id.empty()) {
        EndpointList list = store.endpoint_list();
        for (Endpoint& record : list) {
            if (!record.has_id(setup.endpoint_id)) continue;
            record.model = model;
            record.effort = effort;
            break;
        }
        store.save_endpoints(list);
        // The mark has the same "model|effort" form that Session::learn builds, for example
        // "m1|high". The refresh below then finds the file equal to the mark and does not treat
        // the tool's own write as a change made outside.
        store.mark_config_seen(endpoint_slot(setup.endpoint_id), model + "|" + effort);
    } else {
        store.set_model(setup.mode, model, effort);
    }

    host.log(arg(tv_tr("switching", "模型改成 %1 / %2（%3）"), {model, effort, setup.place}));
    // The dialog goes first, so that the refresh and the confirmation happen over the main window.
    // `close` may be an empty function.
    if (close) close();
    host.refresh();
    host.info(arg(tv_tr("switching", "已改成 %1 / %2。\n\n請重新啟動 Codex App 讓設定生效。"), {model, effort}));
    return true;
}

}  // namespace tollvane
