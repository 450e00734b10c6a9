/*
 * Decides which stored endpoint or account a typed name means, and words the results of the
 * status, list and model commands from values handed in. status_problems makes the problem list
 * that both status_text and status_json take as an argument, so the two forms agree. The two list
 * functions share is_active and is_active_account, so text and JSON mark the same entries as in
 * use, and a null state marks none. For a model choice, model_choice_problem has to pass before
 * chosen_effort, which does not check what it is given.
 */
#include "cli/reports.h"

#include <algorithm>

#include "secrets/secrets.h"
#include "switching/session.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane::cli {
namespace {

// Rows of the status card that are problems rather than facts, by the labels CodexState gives them (in
// the language chosen, as the rows arrive in it).
const char* const PROBLEM_ROWS[] = {TV_NOOP("codex", "profile 問題"), TV_NOOP("codex", "profile 檔案"),
                                    TV_NOOP("codex", "auth.json 錯誤"), TV_NOOP("codex", "config.toml 錯誤")};
// Kept out of PROBLEM_ROWS because the row can be a plain fact; status_problems counts it only
// when the login is in the keyring.
const char* const KEYRING_ROW = TV_NOOP("codex", "登入資料存放");
// Compared as it stands, without tv_tr, unlike the labels above.
const char* const KEY_ROW = "API Key";

// Marked for translation here and translated where it is used, so it follows the language chosen
// at run time.
const char* const HALF_SWITCHED_BUSY =
    TV_NOOP("cli", "另一個程式（另一個 Tollvane 視窗或命令列）正在修改 Codex 的設定檔");

// Empty text becomes JSON null, so a reader can tell an unknown value without testing for "".
ordered_json text_or_null(const std::string& text) {
    return text.empty() ? ordered_json(nullptr) : ordered_json(scrub_secrets(text));
}

// The order of the tests matters: a null state or a state without an endpoint stops the chain
// before it is dereferenced.
bool is_active(const CodexState* state, const Endpoint& record) {
    return state && state->mode == Mode::endpoint && state->endpoint && state->endpoint->has_id(record.id);
}

// Compares the address exactly, letter case included, since callers pass the key as the store
// spells it.
bool is_active_account(const CodexState* state, const std::string& email) {
    return state && state->mode == Mode::chatgpt && state->email == email;
}

}  // namespace

EndpointList match_endpoints(const EndpointList& endpoints, std::string_view query) {
    // Ids get a pass of their own, so an exact id wins even over another endpoint whose name is
    // the same text.
    for (const Endpoint& record : endpoints)
        if (record.has_id(query)) return {record};
    // Only ASCII letters are folded; other characters must match as typed.
    const std::string wanted = to_lower_ascii(query);
    EndpointList same;
    EndpointList prefixed;
    for (const Endpoint& record : endpoints) {
        const std::string title = to_lower_ascii(record.title());
        if (title == wanted) same.push_back(record);
        // Every name begins with empty text, so without the first test an empty query would match
        // all endpoints.
        if (!wanted.empty() && title.starts_with(wanted)) prefixed.push_back(record);
    }
    // An exact name beats a longer one that begins with it. With "Work" and "Work2" stored, "work"
    // gives only "Work", while "wor" gives both and is ambiguous.
    return same.empty() ? prefixed : same;
}

// Spaces around the typed address are ignored, and the first key that matches is returned in its
// stored spelling, ready for use as a key into `accounts`.
std::optional<std::string> match_account(const ordered_json& accounts, std::string_view email) {
    const std::string wanted = to_lower_ascii(trim(email));
    for (auto it = accounts.begin(); it != accounts.end(); ++it)
        if (to_lower_ascii(it.key()) == wanted) return it.key();
    return std::nullopt;
}

// Each line carries its own line end, so the result can follow a heading directly; an empty list
// gives empty text.
std::string endpoint_lines(const EndpointList& endpoints) {
    std::string out;
    for (const Endpoint& record : endpoints) out += "  " + record.id + "  " + scrub_secrets(record.title()) + "\n";
    return out;
}

// Picks the problem rows out of detail_lines() by their translated labels. This works only while
// those lines and tv_tr use the same language. Problems keep the order of the rows, and a
// half-done switch comes last.
std::vector<std::string> status_problems(const CodexState& state, bool half_switched,
                                         const std::string& journal_problem) {
    std::vector<std::string> problems;
    for (const auto& line : state.detail_lines()) {
        // Named, not bound: the lambda below takes the label, and clang 14 cannot capture a binding.
        const std::string& label = line.first;
        const std::string& value = line.second;
        const bool problem = std::any_of(std::begin(PROBLEM_ROWS), std::end(PROBLEM_ROWS),
                                         [&](const char* row) { return label == tv_tr("codex", row); });
        if (problem || (label == tv_tr("codex", KEYRING_ROW) && state.login_in_keyring()))
            problems.push_back(tollvane::arg(tv_tr("cli", "%1：%2"), {label, value}));
    }
    // Without a journal problem to quote, the half-done state is put down to another program that
    // is changing the files right now.
    if (half_switched)
        problems.push_back(journal_problem.empty() ? tv_tr("cli", HALF_SWITCHED_BUSY) : scrub_secrets(journal_problem));
    return problems;
}

// Rows that are problems appear twice: among the facts in their usual place, and again in the list
// at the end.
std::string status_text(const CodexState& state, const std::vector<std::string>& problems) {
    std::string out = tollvane::arg(tv_tr("cli", "模式：%1\n"), {scrub_secrets(pill_text(state))});
    for (const auto& line : state.detail_lines()) {
        // Named, not bound: the lambda below takes the label, and clang 14 cannot capture a binding.
        const std::string& label = line.first;
        const std::string& value = line.second;
        // The masked key says nothing a command line needs, and a key stays off the screen.
        if (label == KEY_ROW) continue;
        out += tollvane::arg(tv_tr("cli", "%1：%2"), {label, value}) + "\n";
    }
    out += tollvane::arg(tv_tr("cli", "Codex 資料夾：%1\n"), {native_path_text(state.home)});
    if (!problems.empty()) {
        out += tv_tr("cli", "問題：\n");
        for (const std::string& problem : problems) out += "  ⚠ " + problem + "\n";
    }
    return out;
}

// Every key is present in each report, with null where a value does not apply, so a script need
// not test for missing keys. The keys come out in the order they are set here.
ordered_json status_json(const CodexState& state, const std::vector<std::string>& problems,
                         const std::filesystem::path& store_file) {
    ordered_json out = ordered_json::object();
    out["mode"] = std::string(mode_name(state.mode));
    out["label"] = scrub_secrets(pill_text(state));
    ordered_json endpoint = nullptr;
    // The mode alone is not enough: in endpoint mode without a known endpoint, "endpoint" stays
    // null.
    if (state.mode == Mode::endpoint && state.endpoint) {
        endpoint = ordered_json::object();
        endpoint["id"] = state.endpoint->id;
        endpoint["name"] = scrub_secrets(state.endpoint->title());
    }
    out["endpoint"] = std::move(endpoint);
    ordered_json account = nullptr;
    if (state.mode == Mode::chatgpt) {
        account = ordered_json::object();
        account["email"] = text_or_null(state.email);
        account["plan"] = text_or_null(state.plan);
    }
    out["account"] = std::move(account);
    out["base_url"] = text_or_null(state.base_url);
    out["provider"] = text_or_null(state.provider_name);
    // Through the router, requests get the routed endpoint's model whatever config.toml says.
    const bool routed_model = state.routed && state.endpoint && !state.endpoint->model.empty();
    out["model"] = text_or_null(routed_model ? state.endpoint->model : state.model);
    // Model and effort come from the same source. If the routed endpoint has model "a" and no
    // effort while config.toml says "b" and "high", the report gives "a" and null, not "a" with
    // "high".
    out["effort"] = text_or_null(routed_model ? state.endpoint->effort : state.effort);
    ordered_json router = nullptr;
    if (state.routed) {
        router = ordered_json::object();
        router["port"] = state.routed_port;
    }
    out["router"] = std::move(router);
    // Paths are UTF-8 here, as JSON requires, where the text report uses the platform's own form.
    out["codex_home"] = path_to_utf8(state.home);
    out["store"] = path_to_utf8(store_file);
    out["problems"] = problems;
    return out;
}

std::string list_text(const Store& store, const CodexState* state) {
    const std::string active = tv_tr("cli", "  ← 使用中");
    std::string out = tv_tr("cli", "節點：\n");
    const EndpointList endpoints = store.endpoint_list();
    if (endpoints.empty()) out += tv_tr("cli", "  （沒有）\n");
    for (const Endpoint& record : endpoints) {
        // An endpoint stored without a model or effort is shown with the default names, by the
        // same rule as in list_json. The key is looked up only to see whether it is empty.
        out += "  " + record.id + "  " + scrub_secrets(record.title()) + "  " + scrub_secrets(record.base_url) + "  " +
               scrub_secrets(text_or(record.model, NODE_DEFAULT_MODEL)) + " / " +
               text_or(record.effort, NODE_DEFAULT_EFFORT) + "  " +
               (store.endpoint_key(record.id).empty() ? tv_tr("cli", "未存 Key") : tv_tr("cli", "已存 Key")) +
               (is_active(state, record) ? active : "") + "\n";
    }
    out += tv_tr("cli", "ChatGPT 帳號：\n");
    const ordered_json accounts = store.accounts();
    if (accounts.empty()) out += tv_tr("cli", "  （沒有）\n");
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        const std::string plan = string_member(it.value(), "plan");
        // The plan is optional: without one the column is left out, where the JSON form gives
        // null.
        out += "  " + it.key() + (plan.empty() ? "" : "  " + plan) +
               (is_active_account(state, it.key()) ? active : "") + "\n";
    }
    out += tollvane::arg(tv_tr("cli", "OpenAI 官方 API Key：%1"),
                         {store.get_key("openai").empty() ? tv_tr("cli", "未存") : tv_tr("cli", "已存")}) +
           (state && state->mode == Mode::openai_api ? active : "") + "\n";
    return out;
}

// Holds the same facts as list_text, with true and false in place of the words for stored and in
// use. With nothing stored, both lists are empty arrays, not null.
ordered_json list_json(const Store& store, const CodexState* state) {
    ordered_json endpoints = ordered_json::array();
    for (const Endpoint& record : store.endpoint_list()) {
        ordered_json entry = ordered_json::object();
        entry["id"] = record.id;
        entry["name"] = scrub_secrets(record.title());
        entry["base_url"] = scrub_secrets(record.base_url);
        entry["model"] = scrub_secrets(text_or(record.model, NODE_DEFAULT_MODEL));
        entry["effort"] = text_or(record.effort, NODE_DEFAULT_EFFORT);
        entry["key_stored"] = !store.endpoint_key(record.id).empty();
        entry["active"] = is_active(state, record);
        endpoints.push_back(std::move(entry));
    }
    ordered_json accounts = ordered_json::array();
    const ordered_json stored = store.accounts();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        ordered_json entry = ordered_json::object();
        entry["email"] = it.key();
        entry["plan"] = text_or_null(string_member(it.value(), "plan"));
        entry["active"] = is_active_account(state, it.key());
        accounts.push_back(std::move(entry));
    }
    ordered_json out = ordered_json::object();
    out["endpoints"] = std::move(endpoints);
    out["chatgpt_accounts"] = std::move(accounts);
    out["openai_key_stored"] = !store.get_key("openai").empty();
    // The test of `state` makes this false, not an error, when no Codex home is known.
    out["openai_key_active"] = state && state->mode == Mode::openai_api;
    return out;
}

// Reports the first obstacle only, the model before the effort. The message has no line end; the
// caller adds it.
std::string model_choice_problem(const ModelChooserSetup& setup, const std::string& model,
                                 const std::optional<std::string>& effort) {
    const std::string slug = trim(model);
    // With typed_ids set, a model outside the list passes here, but a given effort is still
    // checked against what efforts_for returns for it.
    if (!setup.typed_ids && std::find(setup.choices.begin(), setup.choices.end(), slug) == setup.choices.end())
        return tollvane::arg(tv_tr("cli", "「%1」只能選 Codex 列出的模型：%2"),
                             {setup.place, join(setup.choices, tv_tr("cli", "、"))});
    // An effort left out is no problem: chosen_effort finds one for the model afterwards.
    if (effort) {
        const std::vector<std::string> efforts = efforts_for(setup.catalog, slug);
        if (std::find(efforts.begin(), efforts.end(), trim(*effort)) == efforts.end())
            return tollvane::arg(tv_tr("cli", "模型 %1 可以選的推理強度：%2"),
                                 {slug, join(efforts, tv_tr("cli", "、"))});
    }
    return {};
}

std::string chosen_effort(const ModelChooserSetup& setup, const std::string& model,
                          const std::optional<std::string>& effort) {
    if (effort) return trim(*effort);
    // Starts from the chooser's current effort, and the second part of the answer is the value to
    // write.
    return linked_effort(setup.catalog, model, setup.effort_value).second;
}

}  // namespace tollvane::cli
