/*
 * Turns command-line arguments into one workflow run and an exit code. Help, version and usage
 * errors are answered from the arguments alone, before a store is opened. After that the store is
 * loaded, the language is settled, and the command either goes to run_route or to a Run, which
 * ties one Session to a TerminalHost. Run::go picks the Codex home and refreshes the session
 * first, because the methods behind the verbs read session.state_obj. Those methods turn typed
 * names into stored ids, hand the session to a workflow, and let finished() make the exit code
 * from the result and the host's unanswered flag.
 */
#include "cli/commands.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <variant>

#include "cli/reports.h"
#include "cli/route.h"
#include "codex/discovery.h"
#include "environment/app_paths.h"
#include "environment/language.h"
#include "router/route_log.h"
#include "secrets/secrets.h"
#include "switching/endpoint_edit.h"
#include "switching/model_change.h"
#include "switching/router_card.h"
#include "switching/session.h"
#include "switching/workflows.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane::cli {
namespace fs = std::filesystem;

namespace {

std::string dump(const ordered_json& value) {
    return value.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

// One command's surroundings: the store, the host and the session over the chosen Codex home.
class Run {
public:
    Run(const Command& asked, Services& around, Store& opened)
        : command(asked),
          term(around.terminal),
          services(around),
          store(opened),
          host(around.terminal, asked.options, asked.json),
          session(opened, host, view, around.env) {
        // A command writes Codex's files only when asked to; the window's one-time saver setup waits for it.
        session.set_saver_auto_attempted(true);
        // The host is built before the session, so it can only be told of it here. The pointer is
        // to a member of this object, so a Run must stay where it was built.
        host.set_session(&session);
    }

    Exit go();

private:
    Exit status();
    Exit list();
    Exit switch_to();
    Exit logout();
    Exit model();
    Exit add();
    Exit remove();
    Exit route();
    Exit route_queue();

    // Codex's config.toml must read for a command that writes it.
    std::optional<Exit> config_unreadable();
    // The one endpoint a name means, or the message and exit code 2.
    std::optional<Endpoint> endpoint_named(const std::string& query);
    // The first log line from `mark` on: the result of a workflow that shows no box.
    void print_logged_result(std::size_t mark);
    // The workflow call is the argument, so it has ended by the time host.unanswered() is read.
    Exit finished(bool done) const { return workflow_exit(done, host.unanswered()); }

    const Command& command;
    Terminal& term;
    Services& services;
    Store& store;
    // Members are built in the order declared here, and the session is given both view and host,
    // so it has to come after them.
    NullView view;
    TerminalHost host;
    Session session;
};

Exit Run::go() {
    const HomeChoice home = choose_home(command.options.codex_home, store, services.env);
    // The other verbs can work from the store alone, so a missing home does not stop them. A
    // folder named with the option is different: `list` without any home goes on, while `list`
    // with a folder that does not exist ends as unreadable.
    const bool needs_home = command.verb == Verb::status || command.verb == Verb::switch_to ||
                            command.verb == Verb::logout || command.verb == Verb::model || command.verb == Verb::route;
    if (home.home) {
        session.home = *home.home;
        session.refresh();
    } else if (needs_home || command.options.codex_home) {
        term.err(home.problem + "\n");
        return Exit::unreadable;
    }

    switch (command.verb) {
        case Verb::status:
            return status();
        case Verb::list:
            return list();
        case Verb::switch_to:
            return switch_to();
        case Verb::logout:
            return logout();
        case Verb::model:
            return model();
        case Verb::add:
            return add();
        case Verb::remove:
            return remove();
        case Verb::route:
            return route();
        // run() answers these two before a Run exists; the cases keep the switch complete.
        case Verb::help:
        case Verb::version:
            break;
    }
    return Exit::usage;
}

// Returns nothing when the command may go on. It dereferences state_obj without a test, so call it
// only from verbs that go() lets through with a home: switch_to, logout, model and route.
std::optional<Exit> Run::config_unreadable() {
    const CodexState& state = *session.state_obj;
    if (state.config_error.empty()) return std::nullopt;
    term.err(tollvane::arg(tv_tr("cli", "Codex 的 config.toml（%1）讀不到：%2\n"),
                           {native_path_text(state.config_path), state.config_error}));
    return Exit::unreadable;
}

// Exactly one match counts. With none, the message lists every stored endpoint; with several, only
// the candidates, so the user can pick an id. The result is a copy, so it does not depend on the
// local lists.
std::optional<Endpoint> Run::endpoint_named(const std::string& query) {
    const EndpointList all = store.endpoint_list();
    const EndpointList found = match_endpoints(all, query);
    if (found.size() == 1) return found.front();
    if (found.empty())
        term.err(tollvane::arg(tv_tr("cli", "沒有叫「%1」的節點。"), {query}) +
                 (all.empty() ? "\n" : tv_tr("cli", "已存的節點：\n") + endpoint_lines(all)));
    else
        term.err(tollvane::arg(tv_tr("cli", "「%1」符合好幾個節點，請給完整的名稱或 ID：\n"), {query}) +
                 endpoint_lines(found));
    return std::nullopt;
}

// `mark` is the number of logged lines before the workflow ran, which is also the index of the
// first line it adds. With 3 lines before and 2 added, index 3 is printed; if nothing was added,
// mark equals the size and nothing is printed.
void Run::print_logged_result(std::size_t mark) {
    if (mark < host.logged().size()) term.out(host.logged()[mark] + "\n");
}

// The report is printed even when auth.json or config.toml could not be read; only the exit code
// then differs. A half-done switch shows among the problems but does not change the code.
Exit Run::status() {
    const CodexState& state = *session.state_obj;
    const std::vector<std::string> problems =
        status_problems(state, session.half_switched, session.last_journal_problem);
    term.out(command.json ? dump(status_json(state, problems, store.path)) : status_text(state, problems));
    return state.auth_error.empty() && state.config_error.empty() ? Exit::done : Exit::unreadable;
}

Exit Run::list() {
    // state_obj is empty when go() found no home, and the list functions take a null pointer for
    // that.
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    term.out(command.json ? dump(list_json(store, state)) : list_text(store, state));
    return Exit::done;
}

Exit Run::switch_to() {
    // Checked before any name is looked up, so an unreadable config.toml is reported ahead of a
    // mistyped endpoint.
    if (const auto unreadable = config_unreadable()) return *unreadable;
    switch (command.kind) {
        case SwitchKind::endpoint: {
            const std::optional<Endpoint> target = endpoint_named(command.target);
            if (!target) return Exit::usage;
            return finished(to_endpoint(session, target->id));
        }
        case SwitchKind::chatgpt:
            // The account has to be in host.account before to_chatgpt starts. Without a name on
            // the command line it is left as it was, and an unknown name ends here before the
            // workflow touches anything.
            if (!command.target.empty()) {
                const ordered_json accounts = store.accounts();
                host.account = match_account(accounts, command.target);
                if (!host.account) {
                    std::string known;
                    for (auto it = accounts.begin(); it != accounts.end(); ++it) known += "  " + it.key() + "\n";
                    term.err(tollvane::arg(tv_tr("cli", "沒有記住 ChatGPT 帳號 %1。"), {command.target}) +
                             (known.empty() ? "\n" : tv_tr("cli", "記住的帳號：\n") + known));
                    return Exit::usage;
                }
            }
            return finished(to_chatgpt(session));
        case SwitchKind::openai:
            return finished(to_openai(session));
    }
    return Exit::usage;
}

Exit Run::logout() {
    if (const auto unreadable = config_unreadable()) return *unreadable;
    return finished(log_out(session));
}

// RouteAction::run went to run_route in run_command and does not arrive here; whatever is neither
// queue nor off is treated as switching the route on. The config check comes first, so even
// showing the queue needs a readable config.toml.
Exit Run::route() {
    if (const auto unreadable = config_unreadable()) return *unreadable;
    if (command.route == RouteAction::queue) return route_queue();
    if (command.route == RouteAction::off) return finished(route_off(session));
    const bool done = route_on(session, command.port);
    // The window starts the router itself; from a terminal it is the user's to start.
    if (done && !router::router_running(store.path))
        term.out(tv_tr("cli", "本機路由還沒在執行：請執行 tollvane route（保持開著），Codex 的請求才送得出去。\n"));
    return finished(done);
}

// Without names this only shows the queue. With names, all of them are resolved before set_queue
// is called, so one unknown or ambiguous name leaves the stored queue as it was.
Exit Run::route_queue() {
    const auto show = [this] {
        const EndpointList all = store.endpoint_list();
        std::string text = tv_tr("cli", "本機路由的備援佇列（依序）：\n");
        // Also tells whether the queue had entries: if it is still 0 after the loop, the heading
        // in `text` is dropped for the empty message.
        int place = 0;
        for (const std::string& id : store.router_queue()) {
            // An id whose endpoint is gone keeps its number in the list, so the places shown match
            // the stored order.
            const auto record = std::find_if(all.begin(), all.end(), [&](const Endpoint& e) { return e.id == id; });
            text += "  " + std::to_string(++place) + ". " +
                    (record == all.end() ? tollvane::arg(tv_tr("cli", "%1（已刪除，路由會略過）"), {id})
                                         : tollvane::arg(tv_tr("cli", "%1（%2）"), {record->title(), id})) +
                    "\n";
        }
        term.out(place == 0 ? tv_tr("cli", "本機路由的備援佇列是空的。\n") : text);
    };
    if (command.queue.empty()) {
        show();
        return Exit::done;
    }
    std::vector<std::string> ids;
    for (const std::string& name : command.queue) {
        const std::optional<Endpoint> found = endpoint_named(name);
        if (!found) return Exit::usage;
        // Duplicates are dropped by id, not by the text typed, and the first place wins: an
        // endpoint given once by name and later by id appears once, at the earlier position.
        if (std::find(ids.begin(), ids.end(), found->id) == ids.end()) ids.push_back(found->id);
    }
    // While Codex goes through the router, a new head of the queue is a switch like any other.
    if (ids != store.router_queue() && !set_queue(session, ids)) return finished(false);
    // The queue is read from the store again here, so the output is what is stored now, also when
    // the names given matched it already and nothing was written.
    show();
    return Exit::done;
}

Exit Run::model() {
    if (const auto unreadable = config_unreadable()) return *unreadable;
    const std::optional<ModelChooserSetup> setup = model_chooser_setup(session);
    // No setup means no choice can be offered; nothing is printed here for it.
    if (!setup) return Exit::not_done;
    // The choice is checked before chosen_effort, which passes a given effort on without looking
    // at the model's list.
    if (const std::string problem = model_choice_problem(*setup, command.target, command.effort); !problem.empty()) {
        term.err(problem + "\n");
        return Exit::usage;
    }
    const std::string effort = chosen_effort(*setup, command.target, command.effort);
    return finished(apply_model_choice(session, *setup, command.target, effort, nullptr));
}

// Builds the form from a template, lays the options over it, checks it, asks for the key, tries
// the key by fetching the model list, and saves last. Every return before save_endpoint leaves
// without having called it.
Exit Run::add() {
    const EndpointList endpoints = store.endpoint_list();
    // Without a template option the default depends on the endpoints already stored. Only a
    // template asked for by name goes through the taken check below.
    const NodeTemplate& tmpl = node_template(command.template_key.value_or(default_template(endpoints)));
    if (command.template_key) {
        // The editor offers no template whose address an endpoint already has.
        if (const std::optional<Endpoint> taken = template_taken(tmpl, endpoints)) {
            term.err(tollvane::arg(tv_tr("cli", "模板「%1」的網址已經是節點「%2」在用了。\n"),
                                   {tmpl.label, taken->title()}));
            return Exit::not_done;
        }
    }
    Endpoint opened = tmpl.fill;
    // The new id is fixed once, and the same `opened` goes into the form check, the record and the
    // save, so all three speak of one endpoint.
    opened.id = new_endpoint_id(endpoints);

    EndpointForm form = template_form(tmpl);
    form.name = command.target;
    // An option replaces the template's value whenever it was given, even as empty text; one left
    // out keeps the template's value.
    if (command.url) form.base_url = *command.url;
    if (command.model) form.model = *command.model;
    if (command.usage_path) form.usage_path = *command.usage_path;
    const ModelCatalog catalog = editor_catalog(session);
    // Captures the form by reference, so a second call after the model list arrives sees the new
    // model. A blank model counts as the default one: "  " trims to nothing and becomes
    // NODE_DEFAULT_MODEL.
    const auto fit = [&] { return fit_effort(catalog, text_or(trim(form.model), NODE_DEFAULT_MODEL), form.effort); };
    // An effort the user typed is refused when the model does not list it, while one left out is
    // fitted to the model without a message.
    if (command.effort) {
        const std::vector<std::string> efforts = efforts_for(catalog, text_or(trim(form.model), NODE_DEFAULT_MODEL));
        form.effort = trim(*command.effort);
        if (std::find(efforts.begin(), efforts.end(), form.effort) == efforts.end()) {
            term.err(tollvane::arg(tv_tr("cli", "模型 %1 可以選的推理強度：%2\n"),
                                   {text_or(trim(form.model), NODE_DEFAULT_MODEL), join(efforts, tv_tr("cli", "、"))}));
            return Exit::usage;
        }
    } else {
        form.effort = fit();
    }

    if (const std::string problem = endpoint_form_problem(store, opened, form); !problem.empty()) {
        host.error(problem);
        return Exit::not_done;
    }
    const Endpoint record = endpoint_from_form(store, opened, form);
    const std::optional<std::string> key = enter_endpoint_key(session, record, form.name);
    // No value and an empty value differ: no value ends the command, with the exit code showing
    // whether a question went unanswered, while an empty key goes on to the save and skips the
    // request, as there is nothing to try.
    if (!key) return finished(false);

    if (!key->empty()) {
        // The key is tried before anything is stored: the endpoint's model list, as "更新清單" asks for it.
        const std::optional<ModelFetchRequest> request = model_fetch_request(session, record, form.base_url, *key);
        if (!request) return finished(false);
        // fetch_json may be an empty function, and calling one throws std::bad_function_call. A
        // reply holding only an error takes its place and follows the path of a failed request.
        const JsonFetch reply = services.fetch_json
                                    ? services.fetch_json(request->url, request->key, MODEL_LIST_TIMEOUT)
                                    : JsonFetch{std::nullopt, tv_tr("cli", "這個程式沒有網路功能。")};
        // Called before the error is tested, so the session's side hears of a failed request as
        // well. After a failure the command stops and the endpoint is not saved.
        const std::optional<ModelFetchUpdate> update =
            model_fetch_done(session, request->name, reply.value, reply.error, form.model);
        if (!reply.error.empty()) return finished(false);
        // The model the update settled on is taken only if the user named none. The effort was
        // fitted to the earlier model, so it is fitted again unless the user chose it.
        if (update && !command.model) {
            form.model = update->current;
            if (!command.effort) form.effort = fit();
        }
    }

    // Taken right before the save, so lines logged during the key and model steps are not mistaken
    // for its result.
    const std::size_t mark = host.logged().size();
    const bool saved = save_endpoint(session, opened, form, *key, nullptr);
    if (saved) print_logged_result(mark);
    return finished(saved);
}

// Works from the store, so it needs no Codex home. The name is resolved to an id first, and an
// ambiguous one deletes nothing.
Exit Run::remove() {
    const std::optional<Endpoint> target = endpoint_named(command.target);
    if (!target) return Exit::usage;
    const std::size_t mark = host.logged().size();
    const bool deleted = delete_endpoint(session, target->id);
    if (deleted) print_logged_result(mark);
    return finished(deleted);
}

Exit run_command(const Command& command, Services& services) {
    Terminal& term = services.terminal;
    std::unique_ptr<Store> store;
    if (command.options.store) {
        std::error_code ec;
        const fs::path file = fs::absolute(*command.options.store, ec);
        // Neither call throws with an error code given. If the path cannot be made absolute,
        // `file` is empty and fails this test too, so a mistyped path ends here and no Store is
        // made for it.
        if (!fs::is_regular_file(file, ec)) {
            term.err(tollvane::arg(tv_tr("cli", "設定檔 %1 不存在。\n"), {native_path_text(file)}));
            return Exit::unreadable;
        }
        store = std::make_unique<Store>(file, machine_id(services.env));
    } else {
        store = std::make_unique<Store>(services.env);
    }
    if (!store->load_error.empty()) {
        term.err(tollvane::arg(tv_tr("cli", "設定檔 %1：%2\n"), {native_path_text(store->path), store->load_error}));
        return Exit::unreadable;
    }
    // The second choice of language, now with the store's own setting. It needs a loaded store, so
    // the two messages above still appear in the language run() chose.
    set_language(program_language(command.options.lang, store->language_setting(), services.env));
    // This action uses the store directly, without a Run, so go() and its choice of home play no
    // part in it.
    if (command.verb == Verb::route && command.route == RouteAction::run) return run_route(command, services, *store);
    Run current(command, services, *store);
    return current.go();
}

}  // namespace

HomeChoice choose_home(const std::optional<fs::path>& given, const Store& store, const Env& env) {
    std::error_code ec;
    if (given) {
        // A given folder only has to be a directory, with no test of how it looks, and a wrong one
        // is an error, not a reason to try the next source.
        if (fs::is_directory(*given, ec)) return {fs::absolute(*given, ec), {}};
        return {std::nullopt, tollvane::arg(tv_tr("cli", "Codex 資料夾 %1 不存在。"), {native_path_text(*given)})};
    }
    const std::string remembered = string_member(store.data, "codex_home");
    // A remembered folder that fails the test is passed over silently, and discovery takes its
    // turn.
    if (!remembered.empty() && looks_like_codex_home(path_from_utf8(remembered)))
        return {path_from_utf8(remembered), {}};
    if (const std::optional<fs::path> best = autodetect_codex_home(env).first) return {*best, {}};
    return {std::nullopt, tv_tr("cli", "找不到 Codex 的設定資料夾 .codex，請用 --codex-home 指定。")};
}

Exit workflow_exit(bool done, bool unanswered) {
    // Comes first because `done` alone could hide it: done with a question left open still gives
    // Exit::unanswered.
    if (unanswered) return Exit::unanswered;
    return done ? Exit::done : Exit::not_done;
}

int run(const std::vector<std::string>& args, Services& services) {
    Terminal& term = services.terminal;
    // Until the store is read, without its 「語言」: a usage error is said before any store is opened.
    set_language(program_language(language_option(args).value_or(""), "", services.env));
    const std::variant<Command, UsageError> parsed = parse_args(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        // Some messages bring their own line end and some do not, so one is added only where it is
        // missing.
        term.err(tv_tr("cli", "tollvane：") + error->message + (error->message.ends_with("\n") ? "" : "\n") +
                 tv_tr("cli", "（說明：tollvane --help）\n"));
        return static_cast<int>(Exit::usage);
    }
    const Command& command = std::get<Command>(parsed);
    if (command.verb == Verb::help) {
        // Help for a name that command_help does not know falls back to the general text and still
        // counts as done.
        term.out(command.target.empty() ? help_text() : command_help(command.target).value_or(help_text()));
        return static_cast<int>(Exit::done);
    }
    if (command.verb == Verb::version) {
        term.out(version_text());
        return static_cast<int>(Exit::done);
    }
    // An exception from opening the store or from a workflow ends here as one line and
    // Exit::not_done. Its text may quote file contents or a request, so it is scrubbed before it
    // is shown.
    try {
        return static_cast<int>(run_command(command, services));
    } catch (const std::exception& e) {
        term.err(scrub_secrets(error_text(e)) + "\n");
        return static_cast<int>(Exit::not_done);
    }
}

}  // namespace tollvane::cli
