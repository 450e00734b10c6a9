/*
 * Moves Codex between endpoints, the local router, a ChatGPT login and an OpenAI key by rewriting
 * auth.json and config.toml. A workflow asks its questions, then fills a SwitchPlan with callbacks
 * that run_switch calls in a fixed order: refusal, confirm, auth.json, config.toml, then the
 * store's records. An exception on that path goes to switch_failed, which rolls the files back and
 * reports the result. Session carries what the workflows share: the store, the host for boxes and
 * log lines, and the Codex state that reload_state() hands out. While Codex already goes through
 * the router, picking an endpoint changes the store alone. The context saver's edits skip the plan
 * and use a journal of their own.
 */
#include "switching/workflows.h"

#include <optional>
#include <set>
#include <utility>

#include "codex/codex_profiles.h"
#include "endpoints/endpoints.h"
#include "endpoints/web_addresses.h"
#include "files/atomic_write.h"
#include "files/codex_files.h"
#include "policies/env_policy.h"
#include "policies/saver.h"
#include "secrets/secrets.h"
#include "store/store.h"
#include "switching/codex_processes.h"
#include "switching/key_check.h"
#include "switching/session.h"
#include "util/errors.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {

namespace {

const char* const NO_SNAPSHOT_NOTE = TV_NOOP("switching", "目前沒有存過任何 ChatGPT 帳號快照。\n\n");
const char* const LOGOUT_CONFIRM = TV_NOOP("switching",
                                           "將會登出（刪除 auth.json，會先備份），然後你需要在 Codex App 裡重新登入。\n\n"
                                           "要繼續嗎？");
const char* const LOGOUT_MESSAGE = TV_NOOP("switching", "已登出，請在 Codex App 中重新登入 ChatGPT 帳號。");

// The separator of a list of names in a sentence.
std::string list_separator() { return tv_tr("switching", "、"); }

// The key prompt shows this as the prefix that current keys have, so the order of
// OPENAI_KEY_PREFIXES matters: its first entry is the one the user reads.
constexpr std::string_view PROJECT_KEY_PREFIX = OPENAI_KEY_PREFIXES[0];

// Marks the window busy for its lifetime; clear() ends the mark early (before a box that ends the
// workflow), and only once.
class BusyMark {
public:
    explicit BusyMark(Host& host) : host_(host) { host_.set_busy(true); }
    // A destructor that lets an exception out ends the program, and this one also runs while
    // another error unwinds the stack, hence the catch-all.
    ~BusyMark() {
        try {
            clear();
        } catch (...) {
            // Leaving the busy state cannot fail in a way worth more than the error already underway.
        }
    }
    // A copy would report the end of the busy state a second time, possibly while the first mark
    // is still meant to hold.
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

    // The flag drops before the host is called, so if set_busy throws here, the destructor does
    // not call it again.
    void clear() {
        if (!on_) return;
        on_ = false;
        host_.set_busy(false);
    }

private:
    Host& host_;
    bool on_ = true;
};

// The callback keeps a reference to the host, so it must not be stored anywhere that outlives it.
LogCallback log_to(Host& host) {
    return [&host](const std::string& line) { host.log(line); };
}

void log_all(Host& host, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) host.log(line);
}

// "（已用 Windows DPAPI 加密）" or "（未加密）" for a key's stored form.
std::string storage_note(std::string_view stored) {
    return is_encrypted_secret(stored) ? tv_tr("switching", "（已用 Windows DPAPI 加密）")
                                       : tv_tr("switching", "（未加密）");
}

// tokens and last_refresh are explicit nulls, not omitted, so the patch itself ends a ChatGPT
// login. to_chatgpt builds the mirror image with the same four names: there OPENAI_API_KEY is null
// and the tokens are filled.
ordered_json api_key_patch(std::string_view key) {
    ordered_json patch = ordered_json::object();
    patch["auth_mode"] = "apikey";
    patch["OPENAI_API_KEY"] = std::string(key);
    patch["tokens"] = nullptr;
    patch["last_refresh"] = nullptr;
    return patch;
}

// Codex keeps its login in the system's credential store and would never read what the switch writes
// into auth.json. Asked before anything is written: nullopt when the user cancels, true when the
// config.toml edit must also set the store to "file", false when there is nothing to ask.
std::optional<bool> ask_login_to_file(Host& host, const CodexState& state) {
    if (!state.login_in_keyring()) return false;
    const std::string setting = std::string(CREDENTIALS_STORE_KEY) + " = \"" + state.credentials_store + "\"";
    const std::string question =
        state.credentials_store == "keyring"
            ? tv_tr("switching",
                    "config.toml 設定了 %1：Codex 把登入資料放在系統的憑證儲存區，不會讀 auth.json，"
                    "所以切換寫進 auth.json 的內容不會生效。\n\n"
                    "要同時把它改成 \"file\"，讓 Codex 改用 auth.json 嗎？\n"
                    "選「否」會取消這次切換，什麼都不會改。")
            : tv_tr("switching",
                    "config.toml 設定了 %1，而這台電腦有系統的憑證儲存區：Codex 會把登入資料放在那裡，"
                    "不會讀 auth.json，所以切換寫進 auth.json 的內容不會生效。\n\n"
                    "要同時把它改成 \"file\"，讓 Codex 改用 auth.json 嗎？\n"
                    "選「否」會取消這次切換，什麼都不會改。");
    // "No" becomes nullopt and not false, because false already means that there was nothing to
    // ask and the switch may go on.
    const bool yes = host.ask_yes_no(arg(question, {setting}), YesNoStyle{.warning_icon = true});
    if (!yes) return std::nullopt;
    return true;
}

// The config.toml part of a "yes" above, inside the switch's own edit.
void move_login_to_file(TomlDoc& doc, std::vector<std::string>& notes) {
    doc.set_root_key(std::string(CREDENTIALS_STORE_KEY), "file");
    notes.push_back(arg(tv_tr("switching", "已把 %1 改成 \"file\"（Codex 改從 auth.json 讀登入資料）"),
                        {CREDENTIALS_STORE_KEY}));
}

// While a root profile is active, an older Codex takes the provider, model and effort from its table:
// the keys that table sets get the switch's values too (a provider of nullopt is removed).
void note_profile_write(TomlDoc& doc, std::vector<std::string>& notes, const std::optional<std::string>& provider,
                        const std::string& model, const std::string& effort) {
    // The caller's root keys are written separately; this covers the active profile, which would
    // otherwise override them. An empty line back means there is nothing to report.
    const std::string line =
        write_profile_keys(doc, {{"model_provider", provider}, {"model", model}, {"model_reasoning_effort", effort}});
    if (!line.empty()) notes.push_back(line);
}

// The root keys of a switch to a provider table of its own: the provider, model and effort (the
// active profile's too), with the other managed tables taken out. Refuses a config.toml whose provider
// tables are written inline or dotted, which no header could be added to safely. The table's path.
TomlPath select_provider(TomlDoc& doc, SwitchRun& run, const Store& store, const std::string& provider,
                         const std::string& model, const std::string& effort) {
    // Both the parent and the provider's own table are checked, since either may be written
    // without a header. The check comes before the first edit of the document, so a refusal leaves
    // it as it was read.
    TomlPath table = {"model_providers", provider};
    if (doc.defined_without_header({"model_providers"}) || doc.defined_without_header(table)) {
        throw ConfigError(arg(tv_tr("switching", "你的 config.toml 用內嵌或點號寫法設定 model_providers，工具沒辦法安全地修改它。\n"
                                                 "請改成 [model_providers.%1] 這種表頭寫法後再切換。"),
                              {provider}));
    }
    // The provider is passed as the id to keep, so its existing table survives the cleanup and the
    // caller decides whether to update or replace it.
    common_cleanup(store, doc, run.notes, provider);
    doc.set_root_key("model_provider", provider);
    doc.set_root_key("model", model);
    doc.set_root_key("model_reasoning_effort", effort);
    note_profile_write(doc, run.notes, provider, model, effort);
    return table;
}

// The failure box's reason: the busy file with its holders, or the error's kind and text.
std::string failure_reason(const std::exception& error) {
    // A busy file gets its own advice because the user can solve it by closing the program. When
    // the holders are unknown the text says "other programs" instead of showing an empty name.
    if (const auto* busy = dynamic_cast<const FileBusyError*>(&error)) {
        const std::string holders =
            busy->holders.empty() ? tv_tr("switching", "其他程式") : join(busy->holders, list_separator());
        return arg(tv_tr("switching", "%1 正被 %2 使用中，Windows 不讓工具寫入。\n\n"
                                      "最常見的原因是 Codex 還開著。請完全關閉 Codex（右下角工作列圖示按右鍵 → Exit）後再切換一次。"),
                   {path_to_utf8(busy->path.filename()), holders});
    }
    return scrub_secrets(error_text(error));
}

}  // namespace

// ---------------------------------------------------------------- framework

std::string preflight_question(const std::vector<std::string>& names, bool windows) {
    // The tray icon exists on Windows only; elsewhere the advice names what has to end.
    const std::string how_to_close =
        windows ? tv_tr("switching", "請先完全關閉 Codex App（新版改名叫 ChatGPT）：\n  1. 在 App 裡結束\n"
                                     "  2. 檢查螢幕右下角工作列通知區域是否還有它的小圖示\n  3. 若有，在圖示上按右鍵 → Exit")
                : tv_tr("switching", "請先完全關閉 Codex：終端機裡執行中的 codex 與 Codex App 都要結束。");
    return arg(tv_tr("switching",
                     "偵測到 Codex 還在執行中：\n    %1\n\n"
                     "Codex 是在啟動時把 auth.json 讀進記憶體的，沒有完全關閉就切換，設定不會生效、還可能被執行中的"
                     "程式覆蓋回去。\n\n%2\n\n關好後按「確定」繼續，或按「取消」返回。"),
               {join(names, list_separator()), how_to_close});
}

// True means the workflow may go on: either no Codex process was found or the user pressed OK.
// Callers run it before their own questions, so that nobody types a key for a switch that cannot
// start.
bool preflight(Session& session) {
    if (!session.home || !session.state_obj) {
        session.host.warning(tv_tr("switching", NO_HOME_WARNING));
        return false;
    }
    const std::vector<std::string> names = running_codex_processes(session.process_probe);
    if (names.empty()) return true;
    return session.host.ask_ok_cancel(preflight_question(names, session.process_probe.windows));
}

// An empty warning from key_mismatch means the key fits and no box appears. Otherwise the user may
// insist, but the box defaults to "no". The endpoint's name is empty when the key is meant for
// OpenAI.
bool key_ok(Session& session, std::string_view key, bool for_openai, std::string_view endpoint_name) {
    const std::string warning = key_mismatch(key, for_openai, endpoint_name, session.store);
    if (warning.empty()) return true;
    return session.host.ask_yes_no(key_ok_question(warning), YesNoStyle{.warning_icon = true, .default_no = true});
}

// Keeps the stored snapshot of the current ChatGPT account up to date, so a later switch back has
// its latest tokens. Nothing is saved from half-switched files, from an auth.json that could not
// be read as an object, without an e-mail to file it under, or for an account the user has had
// forgotten.
void remember_login(Session& session, const CodexState& state) {
    Store& store = session.store;
    if (session.half_switched) return;
    if (state.mode != Mode::chatgpt || state.email.empty()) return;
    if (!state.auth.is_object() || !state.auth_error.empty()) return;
    if (store.is_forgotten(state.email)) return;
    // Equal content ends here, so repeated calls neither write the store nor repeat the log line.
    // to_chatgpt relies on this: it calls the function itself and run_switch calls it again.
    if (store.account_auth(state.email) == state.auth) return;
    store.save_account(state.email, state.auth, state.plan);
    session.host.log(arg(tv_tr("switching", "已記住 ChatGPT 帳號 %1 最新的登入資料"), {state.email}));
}

void common_cleanup(const Store& store, TomlDoc& doc, std::vector<std::string>& notes, std::string_view keep) {
    // Goes through the ids the store lists as managed, so a provider table the user wrote by hand
    // stays. With managed ids a and b and keep set to b, the table of a is removed and b is left.
    // An empty keep matches no id that gets this far, so every managed table goes.
    for (const std::string& id : store.managed_providers()) {
        if (id.empty() || id == keep) continue;
        if (doc.remove_table({"model_providers", id}, true))
            notes.push_back(arg(tv_tr("switching", "已移除用不到的 [model_providers.%1]"), {id}));
    }
}

// The refresh comes first so that the window already shows the new state when the box appears. The
// restart hint is added to the box and not to the log line.
void finish(Session& session, const std::string& message) {
    session.host.refresh();
    session.host.log(message);
    session.host.info(message + tv_tr("switching", RESTART_HINT));
}

void switch_failed(Session& session, const std::exception& error, const SwitchTransaction& tx, SwitchJournal* journal) {
    Host& host = session.host;
    // The rollback has to come before everything else here: the journal, the log line and the
    // wording of the box all depend on which files it restored and which it could not.
    const RollbackResult result = tx.rollback();
    // The journal is closed only when no file failed to go back. Closing it after a partial
    // rollback would record the switch as settled while the files still disagree.
    if (journal && result.failed.empty()) {
        try {
            journal->close();
        } catch (const std::exception&) {
            // The files are as recorded; the refresh below finds nothing to put back and removes it.
        }
    }
    if (journal) journal->abandon();

    const std::string failed = join(result.failed, list_separator());
    const std::string restored = join(result.restored, list_separator());
    std::string closing;
    // A failure outranks a success. If auth.json was restored but config.toml was not, both lists
    // have an entry: the box must warn about config.toml and must not claim that nothing changed,
    // while the log line below names both files.
    if (!result.failed.empty())
        closing = arg(tv_tr("switching", "\n\n⚠ %1 沒能還原，Codex 可能停在切換一半。請關掉 Codex 後再切換一次。"),
                      {failed});
    else if (!result.restored.empty())
        closing = tv_tr("switching", "\n\n已經還原成切換前的狀態，什麼都沒有改。");
    else
        closing = tv_tr("switching", "\n\n設定檔都沒有被改動。");

    // A ConfigError can quote config.toml, which may hold a key.
    std::string line = arg(tv_tr("switching", "切換失敗：%1"), {scrub_secrets(error_text(error))});
    if (!result.restored.empty()) line += arg(tv_tr("switching", "（已還原 %1）"), {restored});
    if (!result.failed.empty()) line += arg(tv_tr("switching", "（⚠ %1 還原失敗）"), {failed});
    host.log(line);
    // The box uses failure_reason, which turns a busy file into advice on closing its holder; the
    // log line above keeps the error's own text. Both pass error texts through scrub_secrets.
    host.error(arg(tv_tr("switching", "切換失敗：\n%1"), {failure_reason(error)}) + closing);
    try {
        host.refresh();
    } catch (const std::exception&) {
        // The box above already told the user what happened; a second report would only confuse.
    }
}

bool run_switch(Session& session, SwitchPlan plan) {
    Host& host = session.host;
    Store& store = session.store;
    const bool saver_on = store.saver_enabled();

    CodexState& state = session.reload_state();
    // Must run before auth.json is rewritten: afterwards the tokens of the ChatGPT account being
    // left could no longer be read from it.
    remember_login(session, state);
    const std::optional<bool> login_to_file = plan.keeps_login ? false : ask_login_to_file(host, state);
    // Tests whether there is an answer, not what it is. A contained false (nothing to ask)
    // continues; only nullopt, a declined question, ends the switch, and at this point no file has
    // been touched.
    if (!login_to_file) return false;

    SwitchRun run{state, log_to(host), {}, {}, {}};
    // A copy of the plan's input, extended with the values that count as the tool's own: those the
    // store and the current key give, those the plan adds, and the stored fingerprints.
    EnvPolicyInput env = plan.env;
    env.own_values = owned_env_values(store, state.api_key);  // before auth.json changes
    env.own_values.insert(plan.own_env_values.begin(), plan.own_env_values.end());
    env.own_fingerprints = store.env_fps();
    bool policies_applied = false;
    // Offered to the plan's edit as a callback because its place among the other edits differs:
    // to_chatgpt applies the policies before setting the model, to_openai after. The flag makes
    // the edit below apply them when the plan did not. It captures locals of this function by
    // reference, so it must not be kept after the switch.
    run.apply_policies = [&](TomlDoc& doc) {
        run.env_skipped = apply_env_policy(doc, env);
        apply_saver(doc, saver_on);
        policies_applied = true;
    };
    // Taken before the first write, since this is the state a rollback returns to.
    const SwitchTransaction tx(state);
    SwitchJournal journal(state.home, tx, plan.title);

    // Set only after the question about the credential store. An early return ends it through the
    // destructor; the refusal path ends it by hand so that the window is no longer busy when the
    // error box opens.
    BusyMark busy(host);
    try {
        // refusal may also prepare data: for a stored ChatGPT account it builds the patch that
        // write_auth writes later. It therefore has to run before write_auth, and an empty string
        // means go on.
        if (const std::string reason = plan.refusal ? plan.refusal() : std::string(); !reason.empty()) {
            busy.clear();
            host.error(reason);
            return false;
        }
        if (plan.confirm && !plan.confirm()) return false;
        // Opened after the last question and before the first write, closed once both files are
        // done. An interruption between auth.json and config.toml thus leaves a record of the
        // half-finished switch, and a cancelled question leaves none.
        journal.open();
        if (plan.write_auth) plan.write_auth(run);
        edit_config(
            state,
            [&](TomlDoc& doc) {
                // The plan's edit, the policies and the credential store change share one edit of
                // config.toml, so they are written together or not at all.
                plan.edit_config(doc, run);
                if (!policies_applied) run.apply_policies(doc);
                if (*login_to_file) move_login_to_file(doc, run.notes);
            },
            run.log);
        journal.close();

        {
            // What the switch records in the store, written once.
            const Store::SaveBatch batch(store);
            // Reached only after both files were written, so a switch that failed in between
            // records nothing about the new target. committed comes before report, and the block
            // ends the batch before finish() shows its box.
            if (plan.committed) plan.committed(run);
            log_all(host, run.notes);
            if (plan.report) plan.report(run);
        }
        log_env_skipped(run.env_skipped, run.log);
        host.log(plan.route);
        finish(session, plan.message);
    } catch (const std::exception& e) {
        switch_failed(session, e, tx, &journal);
        return false;
    }
    busy.clear();
    return true;
}

// ---------------------------------------------------------------- endpoint

std::string ask_endpoint_key(Session& session, const Endpoint& record) {
    // Returns the new key, already stored, or an empty string on cancel, on a problem found by
    // clean_key or when the user gives up after a mismatch warning. Callers need to test only for
    // empty.
    Host& host = session.host;
    Store& store = session.store;
    const std::string id = record.id;
    const std::string name = record.title();

    const std::optional<std::string> answer = host.ask_secret(
        arg(tv_tr("switching", "請貼上「%1」的 API Key（通常以 %2 開頭）："), {name, OPENAI_SECRET_KEY_PREFIX}), "");
    if (!answer || answer->empty()) return {};
    const auto [key, problem] = clean_key(*answer);
    if (!problem.empty()) {
        host.error(problem);
        return {};
    }
    if (key.empty()) return {};
    if (!key_ok(session, key, false, name)) {
        host.log(tv_tr("switching", "Key 看起來是 OpenAI 官方的，已取消。"));
        return {};
    }
    // Stored as soon as it is accepted, not when the switch succeeds: if a later step is cancelled
    // or fails, the user need not paste it again.
    store.set_endpoint_key(id, key);
    store.mark_auth_seen(endpoint_slot(id), key);
    // Looks up the stored form and not the pasted key, because storage_note judges encryption by
    // how the stored string looks.
    const ordered_json* keys = json_member(store.data, "endpoint_keys");
    host.log(arg(tv_tr("switching", "已儲存「%1」的 API Key：%2"), {name, mask_key(key)}) +
             storage_note(keys ? string_member(*keys, id) : std::string()));
    return key;
}

namespace {

// The switch that writes Codex's files for an endpoint (to_endpoint without the router).
bool switch_to_endpoint(Session& session, const std::string& ep_id, bool applying_edit);

// The model and effort an endpoint's requests get, as its switch writes them.
std::string model_text(const Endpoint& record) {
    return text_or(record.model, NODE_DEFAULT_MODEL) + " / " + text_or(record.effort, NODE_DEFAULT_EFFORT);
}

// A switch while Codex goes through the router: the store names the router's new endpoint, which the
// router reads before its next request.
bool route_to(Session& session, const Endpoint& record, bool applying_edit) {
    Host& host = session.host;
    Store& store = session.store;
    const std::string name = record.title();
    // The prompt appears only when no key is stored. ask_endpoint_key saves what it returns, so
    // the value itself is not needed here, only whether there is one.
    if (store.endpoint_key(record.id).empty() && ask_endpoint_key(session, record).empty()) {
        host.log(tv_tr("switching", NO_KEY_LOG));
        return false;
    }
    // Compared before the next line overwrites the routed endpoint; afterwards it would be true
    // for each pick. It selects the wording: picking the endpoint already in use reports new
    // settings, not a change of target.
    const bool same = store.routed_endpoint() == record.id;
    store.set_routed_endpoint(record.id);
    // The setter returns nothing to check here, and a failed save shows up in save_error. The
    // router learns its target from the store, so without a save there is no switch to announce.
    if (!store.save_error.empty()) {
        host.error(arg(tv_tr("switching", "本機路由的節點存不進設定檔：%1\n\n路由還是轉送到原來的節點。"),
                       {scrub_secrets(store.save_error)}));
        host.refresh();
        return false;
    }
    const std::string message =
        arg(applying_edit || same ? tv_tr("switching", "本機路由轉送到「%1」，用新的設定，模型 %2。")
                                  : tv_tr("switching", "本機路由改為轉送到「%1」，模型 %2。"),
            {name, model_text(record)});
    host.refresh();
    host.log(arg(tv_tr("switching", "呼叫節點 → 本機路由 → %1"), {record.base_url}));
    host.log(message);
    // Nothing of Codex changed: no restart hint.
    host.info(message +
              tv_tr("switching", "\n\nCodex 的設定檔沒有改動，下一個請求就會送到這個節點，不必重新啟動 Codex。"));
    return true;
}

}  // namespace

bool to_endpoint(Session& session, const std::string& ep_id, bool applying_edit) {
    // Through the router nothing of Codex changes, so there is nothing to ask about a running Codex.
    if (session.home && session.reload_state().routed) {
        const std::optional<Endpoint> routed = session.store.endpoint(ep_id);
        if (!routed) {
            session.host.error(tv_tr("switching", "找不到這個節點，可能已被刪除。"));
            session.host.refresh();
            return false;
        }
        return route_to(session, *routed, applying_edit);
    }
    return switch_to_endpoint(session, ep_id, applying_edit);
}

namespace {

bool switch_to_endpoint(Session& session, const std::string& ep_id, bool applying_edit) {
    Host& host = session.host;
    Store& store = session.store;

    if (applying_edit) {
        // The editor re-applies only what Codex uses now, so a home is known; without one there is
        // nothing to write to.
        if (!session.home) {
            host.warning(tv_tr("switching", NO_HOME_WARNING));
            return false;
        }
    } else if (!preflight(session)) {
        return false;
    }

    // This is the last use of ep_id. route_off passes a reference into the session's state, which
    // the reload below may replace, so the rest of the function works on the record copied here.
    const std::optional<Endpoint> found = store.endpoint(ep_id);
    if (!found) {
        host.error(tv_tr("switching", "找不到這個節點，可能已被刪除。"));
        host.refresh();
        return false;
    }
    const Endpoint record = *found;
    const std::string id = record.id;
    const std::string name = record.title();

    std::string key = store.endpoint_key(id);
    // Applying an edit asks no question: if the store has no key for the endpoint, the one Codex
    // uses now is taken from its current state. A normal switch asks for it instead.
    if (key.empty()) key = applying_edit ? session.reload_state().api_key : ask_endpoint_key(session, record);
    if (key.empty()) {
        host.log(tv_tr("switching", NO_KEY_LOG));
        return false;
    }

    const std::string model = text_or(record.model, NODE_DEFAULT_MODEL);
    const std::string effort = text_or(record.effort, NODE_DEFAULT_EFFORT);
    const std::string provider = text_or(record.provider, DEFAULT_PROVIDER);
    const std::string base_url = record.base_url;
    // The address without trailing slashes, so a base_url ending in "/v1/" becomes one ending in
    // "/v1". This form is used for the record of exposed values, while the messages show the
    // address as entered.
    const std::string exposed_url = rstrip_slashes(base_url);
    const bool expose_on = store.env_exposure_enabled();
    bool table_created = false;

    // The callbacks below capture this function's locals by reference. That holds because
    // run_switch calls them before it returns; a plan kept for later would refer to dead
    // variables.
    SwitchPlan plan;
    plan.title = arg(applying_edit ? tv_tr("switching", "套用「%1」的新設定") : tv_tr("switching", "切換到「%1」"), {name});
    plan.env = {.enabled = expose_on, .key = key, .base_url = base_url};
    plan.own_env_values = {key};
    if (!exposed_url.empty()) plan.own_env_values.insert(exposed_url);
    plan.write_auth = [&](SwitchRun& run) { write_auth(run.state, api_key_patch(key), run.log); };
    plan.edit_config = [&](TomlDoc& doc, SwitchRun& run) {
        const TomlPath table = select_provider(doc, run, store, provider, model, effort);
        // Has to be determined before update_table, after which the table exists in any case.
        // committed reads the result once the files are written.
        table_created = !doc.find_table(table).has_value();
        doc.update_table(table, endpoint_provider_table(record));
        run.apply_policies(doc);
    };
    plan.committed = [&](SwitchRun&) {
        // Managed tables are deleted by the next switch's common_cleanup. A table that was already
        // in config.toml, or that belongs to an adopted endpoint, is therefore not registered, or
        // the user's own entry would disappear when switching away.
        if (table_created && !record.adopted) store.add_managed_provider(provider);
        const std::string slot = endpoint_slot(id);
        store.mark_auth_seen(slot, key);
        // Model and effort are joined into one value: model "m" with effort "high" is recorded as
        // "m|high". The values are those actually written, with the defaults filled in.
        store.mark_config_seen(slot, model + "|" + effort);
    };
    // If as many names were skipped as ENV_KEYS holds, no variable was written and nothing is
    // recorded. One fewer is enough to record the key and the address, which own_values can then
    // recognise in a later switch.
    plan.report = [&](SwitchRun& run) {
        // The policy writes only with both values; without an address nothing was exposed.
        if (expose_on && !exposed_url.empty() && run.env_skipped.size() < ENV_KEYS.size()) {
            store.add_env_values({key, exposed_url});
            host.log(env_written_line(run.env_skipped));
        }
    };
    plan.route = arg(tv_tr("switching", "呼叫節點 → %1"), {base_url});
    plan.message = arg(applying_edit ? tv_tr("switching", "已把「%1」的新設定套用到 Codex，模型 %2 / %3。")
                                     : tv_tr("switching", "已切換到「%1」，模型 %2 / %3。"),
                       {name, model, effort});
    return run_switch(session, std::move(plan));
}

}  // namespace

// ---------------------------------------------------------------- local router

bool route_on(Session& session, std::optional<int> port) {
    Host& host = session.host;
    Store& store = session.store;
    if (!preflight(session)) return false;

    // Picks the endpoint to forward to: the one routed now, else the one Codex uses directly, else
    // the one the store last routed to. With Codex on a ChatGPT login and endpoint a still stored
    // as routed, a is used. A branch that applies but finds no record does not try the next; the
    // error below is shown.
    const CodexState& before = session.reload_state();
    std::optional<Endpoint> record;
    if (before.routed) {
        record = before.endpoint;
    } else if (before.mode == Mode::endpoint && before.endpoint) {
        record = store.endpoint(before.endpoint->id);
    } else if (!store.routed_endpoint().empty()) {
        record = store.endpoint(store.routed_endpoint());
    }
    if (!record) {
        host.error(tv_tr("switching", "本機路由要知道轉送到哪個節點：請先切換到一個節點，再開啟本機路由。"));
        return false;
    }
    const std::string name = record->title();
    if (store.endpoint_key(record->id).empty() && ask_endpoint_key(session, *record).empty()) {
        host.log(tv_tr("switching", NO_KEY_LOG));
        return false;
    }
    // Token and port are saved before any Codex file is touched, because config.toml will carry
    // both and the router has to agree with it. The one check below covers both saves.
    const std::string token = store.ensure_router_token();
    if (port && *port != store.router_port()) store.set_router_port(*port);
    if (token.empty() || !store.save_error.empty()) {
        host.error(arg(tv_tr("switching", "本機路由的設定存不進設定檔：%1"), {scrub_secrets(store.save_error)}));
        return false;
    }
    // Read back from the store, so the address holds the port in effect whether or not the caller
    // passed one.
    const int listening = store.router_port();
    const std::string address = router_base_url(listening);
    const std::string provider(ROUTER_PROVIDER);
    const std::string model = text_or(record->model, NODE_DEFAULT_MODEL);
    const std::string effort = text_or(record->effort, NODE_DEFAULT_EFFORT);

    SwitchPlan plan;
    plan.title = tv_tr("switching", "開啟本機路由");
    plan.keeps_login = true;  // Codex reads no login for the router's provider
    // The router adds the key: the exposure policy takes out what earlier switches wrote.
    plan.env = {.enabled = false};
    // run_switch has called remember_login by the time this runs, so a readable ChatGPT login that
    // is not forgotten is already in the store when auth.json goes.
    plan.write_auth = [](SwitchRun& run) { remove_auth(run.state, run.log); };
    plan.edit_config = [&](TomlDoc& doc, SwitchRun& run) {
        const TomlPath table = select_provider(doc, run, store, provider, model, effort);
        // common_cleanup spared this table as the one to keep. It is removed here and built anew,
        // so that no setting of an earlier run, such as an old port, stays in it.
        doc.remove_table(table, true);
        // A new table goes first after the root keys: the headers first, so that they end up below.
        doc.set_table({"model_providers", provider, "http_headers"}, {{std::string(ROUTER_TOKEN_HEADER), token}});
        doc.set_table(table, {{"name", std::string("Tollvane 本機路由")},
                              {"base_url", address},
                              {"wire_api", std::string("responses")},
                              {"requires_openai_auth", false}});
        run.apply_policies(doc);
    };
    // Unlike an endpoint's table, the router's is registered each time: it is built entirely here,
    // and leaving the router relies on common_cleanup finding it in the managed list.
    plan.committed = [&](SwitchRun&) {
        store.add_managed_provider(provider);
        store.set_routed_endpoint(record->id);
    };
    plan.route = arg(tv_tr("switching", "呼叫節點 → 本機路由 %1 → %2"), {address, record->base_url});
    plan.message = arg(tv_tr("switching", "已開啟本機路由：Codex 連到 %1，由路由轉送到「%2」，模型 %3 / %4。"
                                          "之後切換節點不必再重新啟動 Codex。"),
                       {address, name, model, effort});
    return run_switch(session, std::move(plan));
}

bool route_off(Session& session) {
    Host& host = session.host;
    if (!session.home) {
        host.warning(tv_tr("switching", NO_HOME_WARNING));
        return false;
    }
    // Both outcomes below end without changing a file, so they come before the question about a
    // running Codex, which switch_to_endpoint asks itself.
    const CodexState& state = session.reload_state();
    if (!state.routed) {
        host.info(tv_tr("switching", "本機路由沒有開啟，Codex 的設定沒有改動。"));
        return false;
    }
    if (!state.endpoint) {
        host.error(tv_tr("switching", "設定檔沒有記下本機路由轉送到哪個節點：請直接切換到一個節點，本機路由就會關閉。"));
        return false;
    }
    // An ordinary switch to the endpoint; its cleanup takes out the router's provider table.
    return switch_to_endpoint(session, state.endpoint->id, false);
}

// ---------------------------------------------------------------- ChatGPT

namespace {

// The config.toml side of a ChatGPT login and of logging out: requests go to OpenAI again, with the
// model remembered for ChatGPT.
void chatgpt_config(SwitchPlan& plan, const Store& store) {
    const std::string model = store.get_model(Mode::chatgpt, OPENAI_DEFAULT_MODEL);
    const std::string effort = store.get_effort(Mode::chatgpt, NODE_DEFAULT_EFFORT);
    // Model and effort are captured by value because this function returns before run_switch calls
    // the edit; references to them would dangle. The store is captured by reference and outlives
    // the switch.
    plan.edit_config = [&store, model, effort](TomlDoc& doc, SwitchRun& run) {
        // Without model_provider Codex uses its built-in OpenAI provider. A leftover entry would
        // keep sending requests to the previous endpoint.
        doc.remove_root_key("model_provider");
        if (doc.remove_root_key("openai_base_url"))
            run.notes.push_back(tv_tr("switching", "已移除 openai_base_url（不然 ChatGPT 登入還是會送到別的網址）"));
        common_cleanup(store, doc, run.notes);
        run.apply_policies(doc);
        doc.set_root_key("model", model);
        doc.set_root_key("model_reasoning_effort", effort);
        note_profile_write(doc, run.notes, std::nullopt, model, effort);
    };
    plan.route = tv_tr("switching", "呼叫節點回到 OpenAI 官方。");
}

}  // namespace

bool to_chatgpt(Session& session, const std::string& account) {
    Host& host = session.host;
    Store& store = session.store;
    if (!preflight(session)) return false;

    // Done before the accounts are read, so that the login in use is among them. With an empty
    // store and Codex logged in, the list then has one entry, which is chosen without a question
    // and kept as it is, instead of ending in a logout.
    remember_login(session, session.reload_state());

    const ordered_json accounts = store.accounts();
    std::optional<std::string> chosen;
    if (!account.empty()) {
        // Picked from a list made before the account was forgotten: never another account instead.
        if (!accounts.contains(account)) {
            host.error(arg(tv_tr("switching", "找不到 %1 的登入快照，可能已被移除。"), {account}));
            host.refresh();
            return false;
        }
        chosen = account;
    } else if (accounts.size() == 1) {
        chosen = accounts.begin().key();
    } else if (accounts.size() > 1) {
        // Several snapshots need a choice, and cancelling it ends the workflow. With no snapshot
        // at all, chosen stays empty and the plan below becomes a logout.
        chosen = host.choose_account(accounts);
        if (!chosen) return false;
    }

    // Only keeping the current login leaves auth.json alone.
    const CodexState& before = session.reload_state();
    // True only when the chosen account is the one logged in now. A kept login also spares the
    // question about the credential store in run_switch.
    const bool keeps_login = chosen && before.mode == Mode::chatgpt && before.email == *chosen;

    SwitchPlan plan;
    plan.title = chosen ? arg(tv_tr("switching", "切換到 ChatGPT 帳號 %1"), {*chosen}) : tv_tr("switching", "登出");
    plan.keeps_login = keeps_login;
    // Filled by refusal and written by write_auth, so it lives outside both callbacks.
    ordered_json patch;
    if (keeps_login) {
        plan.message = arg(tv_tr("switching", "已切換到 ChatGPT 帳號 %1。"), {*chosen});
        // Writes no file: the tokens in auth.json belong to the running login and may have been
        // renewed by Codex, so the snapshot must not replace them.
        plan.write_auth = [&](SwitchRun& run) {
            run.notes.push_back(arg(tv_tr("switching", "auth.json 已經是 %1 的登入，保留 Codex 目前的 token"), {*chosen}));
        };
    } else if (chosen) {
        plan.message = arg(tv_tr("switching", "已切換到 ChatGPT 帳號 %1。"), {*chosen});
        plan.refusal = [&] {
            // Read and checked before anything is written. A snapshot that cannot be decrypted
            // yields no usable tokens, and the returned text then stops the switch with auth.json
            // untouched.
            const ordered_json snapshot = store.account_auth(*chosen);
            const ordered_json* tokens = json_member(snapshot, "tokens");
            if (!tokens || !json_truthy(*tokens))
                return arg(tv_tr("switching", "讀不出 %1 的登入快照。\n\n"
                                              "快照是用 Windows 帳號綁定加密的，換過 Windows 使用者或重灌後就解不開。\n"
                                              "請在 Codex App 中重新登入這個帳號，本工具會自動重新記住。"),
                           {*chosen});
            patch = ordered_json::object();
            patch["auth_mode"] = "chatgpt";
            patch["OPENAI_API_KEY"] = nullptr;
            patch["tokens"] = *tokens;
            const ordered_json* last_refresh = json_member(snapshot, "last_refresh");
            // A snapshot without last_refresh gets an explicit null, so the patch names the same
            // four fields in each case.
            patch["last_refresh"] = last_refresh ? *last_refresh : ordered_json(nullptr);
            return std::string();
        };
        plan.write_auth = [&](SwitchRun& run) { write_auth(run.state, patch, run.log); };
    } else {
        plan.message = tv_tr("switching", LOGOUT_MESSAGE);
        plan.confirm = [&] {
            return host.ask_ok_cancel(tv_tr("switching", NO_SNAPSHOT_NOTE) + tv_tr("switching", LOGOUT_CONFIRM));
        };
        plan.write_auth = [](SwitchRun& run) { remove_auth(run.state, run.log); };
    }
    // Needed by all three branches above: it supplies the config.toml edit and the route line,
    // which they leave open.
    chatgpt_config(plan, store);
    return run_switch(session, std::move(plan));
}

bool log_out(Session& session) {
    Host& host = session.host;
    if (!preflight(session)) return false;
    SwitchPlan plan;
    plan.title = tv_tr("switching", "登出");
    plan.message = tv_tr("switching", LOGOUT_MESSAGE);
    plan.confirm = [&host] { return host.ask_ok_cancel(tv_tr("switching", LOGOUT_CONFIRM)); };
    // As with the router, the account was remembered at the start of run_switch, so it can be
    // picked again after the logout.
    plan.write_auth = [](SwitchRun& run) { remove_auth(run.state, run.log); };
    chatgpt_config(plan, session.store);
    return run_switch(session, std::move(plan));
}

// ---------------------------------------------------------------- OpenAI key

std::string ask_openai_key(Session& session) {
    Host& host = session.host;
    Store& store = session.store;
    const std::optional<std::string> answer =
        host.ask_secret(arg(tv_tr("switching", "請貼上你的 OpenAI 官方 API Key（%1，現在都是 %2 開頭）：\n\n"
                                               "※ Qervo / BrisoltAPI 的 Key 不要填這裡，請按「取消」回去點那張節點卡片。"),
                            {OPENAI_API_HOST, PROJECT_KEY_PREFIX}),
                        store.get_key("openai"));
    if (!answer) return {};
    const auto [key, problem] = clean_key(*answer);
    if (!problem.empty()) {
        host.error(problem);
        return {};
    }
    if (key.empty()) return {};
    // Two separate hurdles: first the general prefix, then in key_ok the comparison with known
    // endpoints. The user can override each, so an unusual key remains usable. Declining either
    // returns an empty string before anything is stored.
    if (!key.starts_with(OPENAI_SECRET_KEY_PREFIX) &&
        !host.ask_yes_no(
            arg(tv_tr("switching", "這把 key 不是以 %1 開頭，可能貼錯了。\n仍要使用嗎？"), {OPENAI_SECRET_KEY_PREFIX})))
        return {};
    if (!key_ok(session, key, true, "")) {
        host.log(tv_tr("switching", "Key 看起來不是 OpenAI 官方的，已取消。"));
        return {};
    }
    store.set_key("openai", key);
    host.log(arg(tv_tr("switching", "已儲存 OpenAI API Key：%1"), {mask_key(key)}) +
             storage_note(string_member(store.data, "openai_key")));
    return key;
}

bool to_openai(Session& session) {
    Host& host = session.host;
    Store& store = session.store;
    if (!preflight(session)) return false;

    std::string key = store.get_key("openai");
    if (key.empty()) key = ask_openai_key(session);
    if (key.empty()) {
        host.log(tv_tr("switching", NO_KEY_LOG));
        return false;
    }

    const std::string model = store.get_model(Mode::openai_api, OPENAI_DEFAULT_MODEL);
    const std::string effort = store.get_effort(Mode::openai_api, NODE_DEFAULT_EFFORT);

    SwitchPlan plan;
    plan.title = tv_tr("switching", "切換到 OpenAI 官方 API");
    plan.write_auth = [&](SwitchRun& run) { write_auth(run.state, api_key_patch(key), run.log); };
    plan.edit_config = [&](TomlDoc& doc, SwitchRun& run) {
        // A remaining model_provider would send the OpenAI key to that provider's address, so it
        // goes in the same edit that sets the new model. The active profile's provider is removed
        // by the nullopt below.
        doc.remove_root_key("model_provider");
        if (doc.remove_root_key("openai_base_url"))
            run.notes.push_back(tv_tr("switching", "已移除 openai_base_url（不然 OpenAI 的 Key 會被送去那個網址）"));
        common_cleanup(store, doc, run.notes);
        doc.set_root_key("model", model);
        doc.set_root_key("model_reasoning_effort", effort);
        note_profile_write(doc, run.notes, std::nullopt, model, effort);
        run.apply_policies(doc);
    };
    // Recorded only once the files hold the key, so a failed switch does not mark it as seen.
    plan.committed = [&](SwitchRun&) { store.mark_auth_seen(SLOT_OPENAI, key); };
    plan.route = arg(tv_tr("switching", "呼叫節點 → OpenAI 官方 (%1)"), {OPENAI_API_HOST});
    plan.message = arg(tv_tr("switching", "已切換到原生 OpenAI API，模型 %1。"), {model});
    return run_switch(session, std::move(plan));
}

// ---------------------------------------------------------------- context saver

void refresh_saver(Session& session) {
    // Without a Codex home there is no file to show, so the box shows the saver off: a click there
    // must not leave it flipped while nothing was written. An unreadable or broken file counts as empty.
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    const std::string_view now =
        state && state->config_error.empty() ? saver_state(state->config) : std::string_view(SAVER_OFF);
    // Must stay alive across show_saver: setting the box can report a toggle, and saver_toggled
    // ignores it while this guard exists. Without it, a mere refresh could start an edit of
    // config.toml.
    const Session::SaverBoxSync muted = session.syncing_saver_box();
    session.view().show_saver(now == SAVER_ON, saver_status(now));
}

void maybe_auto_enable_saver(Session& session) {
    // Half-switched files are left alone; the attempt waits for a refresh that finds them whole.
    if (session.saver_auto_attempted() || !session.state_obj || session.half_switched) return;
    // Set before the remaining checks, so there is one attempt per session even if it ends because
    // Codex is running. The returns above leave it unset, so a missing state or half-switched
    // files do not use the attempt up.
    session.set_saver_auto_attempted(true);
    Store& store = session.store;
    Host& host = session.host;
    if (!store.saver_enabled()) return;
    const CodexState& current = *session.state_obj;
    // Acts only on a config.toml that was read without error and has the saver fully off. Any
    // other saver state is left for the user or the next switch.
    if (!current.config_error.empty() || saver_state(current.config) != SAVER_OFF) return;
    if (!running_codex_processes(session.process_probe).empty()) {
        // Codex may write its settings back when it exits; the next switch or start applies the saver.
        host.log(tv_tr("policies", SAVER_POSTPONED_LOG));
        return;
    }
    try {
        CodexState& state = session.reload_state();
        with_switch_journal(state, tv_tr("switching", "自動啟用省額度設定"), [&] {
            edit_config(
                state, [](TomlDoc& doc) { apply_saver(doc, true); }, log_to(host));
        });
        host.log(tv_tr("policies", SAVER_AUTO_ENABLED_LOG));
        // The edit changed config.toml after the state was loaded, so it is read again before the
        // box is drawn from it; otherwise the box would still show the saver as off.
        session.reload_state();
        refresh_saver(session);
    } catch (const std::exception& e) {
        // Logged without a box: the user did not ask for this edit, so its failure should not
        // interrupt them.
        host.log(saver_auto_failed_log(scrub_secrets(error_text(e))));
    }
}

void saver_toggled(Session& session, bool wanted) {
    if (session.saver_box_syncing()) return;
    Host& host = session.host;
    if (!preflight(session)) {
        // The click has already flipped the box, so it is drawn again from the state, since
        // nothing was written. The failure path below does the same.
        refresh_saver(session);
        return;
    }
    try {
        CodexState& state = session.reload_state();
        with_switch_journal(state, wanted ? tv_tr("switching", "啟用省額度設定") : tv_tr("switching", "關閉省額度設定"),
                            [&] {
            edit_config(
                state, [wanted](TomlDoc& doc) { apply_saver(doc, wanted, wanted); }, log_to(host));
        });
        // The preference follows the file. If the edit throws, the store keeps the old value, and
        // the next run_switch applies that one and not a setting that never reached config.toml.
        session.store.set_saver_enabled(wanted);
        host.log(saver_toggled_log(wanted));
        host.refresh();
        host.info(saver_toggled_box(wanted));
    } catch (const std::exception& e) {
        const std::string text = scrub_secrets(error_text(e));
        host.log(saver_write_failed_log(text));
        host.error(saver_write_failed_box(text));
        refresh_saver(session);
    }
}

void env_toggled(Session& session, bool enabled) {
    // Changes the preference alone. Codex's files stay as they are until a later switch to an
    // endpoint reads it and hands it to the env policy.
    session.store.set_env_exposure_enabled(enabled);
    session.host.log(env_toggled_log(enabled));
}

}  // namespace tollvane
