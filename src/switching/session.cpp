/*
 * Finds Codex's settings folder, keeps one current state read from auth.json and config.toml, and
 * brings the store and the window in line with it. first_run and pick_home both end in set_home,
 * which remembers the folder and calls refresh. A refresh first repairs an interrupted switch,
 * then reads the files, learns keys and models from them, and rebuilds the view. Each reload
 * replaces the state object, so references to the old one must not be used afterwards. The
 * switches themselves are free functions that receive the session.
 */
#include "switching/session.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "codex/discovery.h"
#include "endpoints/endpoints.h"
#include "endpoints/web_addresses.h"
#include "environment/app_paths.h"
#include "files/backup.h"
#include "files/switch_journal.h"
#include "secrets/secrets.h"
#include "util/i18n.h"
#include "switching/workflows.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace fs = std::filesystem;

namespace {

// Only the source text is kept here; tv_tr translates it at the moment it is shown, so the
// language need not be settled when this constant is initialised.
const char* const TEMP_FOLDER_WARNING = TV_NOOP(
    "switching",
    "看起來你是直接從壓縮檔裡點開這個程式的。\n\n"
    "這樣程式其實是在暫存資料夾裡執行，設定放在那裡關掉就不見，所以這次先存到系統資料夾。\n\n"
    "建議先把壓縮檔「解壓縮」到桌面或文件夾，再執行裡面的 exe。");

const char* const NO_HOME_INFO = TV_NOOP(
    "switching",
    "找不到 Codex 的設定資料夾 .codex\n\n"
    "請在接下來的視窗中手動選取它。常見位置：\n"
    "    Windows：C:\\Users\\你的帳號\\.codex\n"
    "    macOS：/Users/你的帳號/.codex\n\n"
    "提示：這個資料夾以點開頭，檔案總管可能預設隱藏。\n"
    "可在檔案總管網址列直接貼上  %USERPROFILE%\\.codex  後按 Enter。");

const char* const PICK_TITLE = TV_NOOP("switching", "請選擇 Codex 的 .codex 設定資料夾");

// The error-code overload is used so that an unreadable or vanished path counts as "not a folder"
// instead of throwing.
bool folder_exists(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

std::string list_separator() { return tv_tr("switching", "、"); }

// Rounds to a whole number: 62.4 becomes "62". The percent sign is part of the translated text
// around it.
std::string percent_text(double percent) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", percent);
    return buf;
}

}  // namespace

// Default for a view that keeps no quota data: an empty badge.
QuotaBadge SessionView::quota_for(const Endpoint&) const { return {}; }

void SessionView::show_saver(bool, const SaverStatus&) {}

std::string pill_text(const CodexState& state) {
    // Routing is tested first, because a routed state can carry an endpoint as well and would
    // otherwise read like a direct connection to it.
    if (state.routed)
        return state.endpoint ? arg(tv_tr("switching", "本機路由（%1）"), {state.endpoint->title()})
                              : tv_tr("switching", "本機路由");
    if (state.mode == Mode::endpoint && state.endpoint)
        return arg(tv_tr("switching", "API Key（%1）"), {state.endpoint->title()});
    return std::string(mode_label(state.mode));
}

// `windows` picks the instructions for closing the app, and that sentence is inserted into either
// notice. While routed, closing Codex is asked for only when leaving the router's endpoints, since
// a change between endpoints takes effect with the next request.
std::string switch_notice(bool routed, bool windows) {
    const std::string close =
        windows ? tv_tr("switching", "完全關閉 Codex App（新版改名叫 ChatGPT；右下角工作列圖示按右鍵 → Exit）")
                : tv_tr("switching", "完全關閉 Codex（終端機裡的 codex 與 Codex App 都要結束）");
    if (routed)
        return arg(tv_tr("switching", "本機路由開啟中：切換節點不必關閉 Codex，下一個請求就會送到新的節點。切換到 ChatGPT、"
                                      "OpenAI 官方或登出時，仍要先%1，切換後重開才生效。"),
                   {close});
    return arg(tv_tr("switching", "切換前請%1，切換後重開才生效。"), {close});
}

// Works in two passes. The first collects the cards in display order, ChatGPT, then the endpoints,
// then OpenAI, each with the hint it shows while idle. The second knows which card is active and
// decides whether the hint, the active mark or a key warning becomes the subtitle.
std::vector<ModeCardData> mode_cards(const Store& store, const CodexState* state, const QuotaLookup& quota_for) {
    struct Draft {
        ModeCardData card;
        std::string hint;
        QuotaBadge quota;
    };
    std::vector<Draft> drafts;
    auto draft = [](Mode mode, std::string id, std::string title, std::string hint) {
        Draft d;
        d.card.mode = mode;
        d.card.endpoint_id = std::move(id);
        d.card.title = std::move(title);
        d.hint = std::move(hint);
        return d;
    };

    const std::size_t accounts = store.accounts().size();
    drafts.push_back(draft(Mode::chatgpt, "", tv_tr("switching", "ChatGPT 登入帳號"),
                           accounts > 0 ? arg(tv_tr("switching", "已存 %1 個帳號"), {std::to_string(accounts)})
                                        : tv_tr("switching", "需在 Codex 中登入")));
    for (const Endpoint& record : store.endpoint_list()) {
        const std::string id = record.id;
        Draft d = draft(Mode::endpoint, id, record.title(),
                        store.endpoint_key(id).empty() ? tv_tr("switching", "需輸入 Key") : tv_tr("switching", "已存 Key"));
        if (quota_for) d.quota = quota_for(record);
        drafts.push_back(std::move(d));
    }
    drafts.push_back(draft(Mode::openai_api, "", tv_tr("switching", "OpenAI 官方 API"),
                           store.get_key("openai").empty() ? tv_tr("switching", "需 OpenAI 官方的 Key")
                                                           : tv_tr("switching", "已存 Key")));

    std::vector<ModeCardData> cards;
    for (Draft& d : drafts) {
        ModeCardData& card = d.card;
        // The mode alone is not enough for endpoint cards, as they all share it; the id has to
        // match too. An endpoint setup that matches no record therefore leaves all of them
        // inactive.
        card.active = state && state->mode == card.mode &&
                      (card.mode != Mode::endpoint || (state->endpoint && state->endpoint->has_id(card.endpoint_id)));
        // A rejected key replaces both the hint and the percentage, because "key stored" or a
        // remaining quota would suggest that the card still works.
        if (d.quota.status == QuotaStatus::bad_key) {
            card.subtitle = card.active ? tv_tr("switching", "✓ 目前使用中 · Key 已失效") : tv_tr("switching", "⚠ Key 已失效");
        } else {
            card.subtitle = card.active ? tv_tr("switching", "✓ 目前使用中") : d.hint;
            // The percentage is optional and is added to either subtitle: an idle card with a
            // stored key and 62.4 left reads "已存 Key · 剩餘 62%".
            if (d.quota.percent) {
                card.percent = d.quota.percent;
                card.subtitle += arg(tv_tr("switching", " · 剩餘 %1%"), {percent_text(*d.quota.percent)});
            }
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

// Host is abstract, so the session can only refer to the caller's object, which has to outlive it.
Session::Session(Store& store_ref, Host& host_ref, SessionView& view, const Env& env)
    : store(store_ref), host(host_ref), view_(view), env_(env) {}

// ---------------------------------------------------------------- Codex home

void Session::first_run() {
    // Problems with the store are reported before the folder search, since the search ends in
    // set_home, which saves the store and refreshes.
    if (!store.load_error.empty()) {
        host.log("⚠ " + store.load_error);
        host.warning(store.load_error);
    }
    if (!unreadable_reported) {
        // first_run comes again with "重新偵測"; the file has not changed since.
        unreadable_reported = true;
        // The stored places count from 0 and the message counts from 1, so place 0 is reported as
        // entry 1.
        for (const std::size_t place : store.unreadable_endpoints)
            host.log(arg(tv_tr("switching", "⚠ 設定檔的節點清單（endpoints）第 %1 筆不是節點資料，工具不會使用它，"
                                            "檔案裡的內容保持原樣。"),
                         {std::to_string(place + 1)}));
    }
    if (STORE_FROM_TEMP) host.warning(tv_tr("switching", TEMP_FOLDER_WARNING));
    if (!store.foreign_from.empty())
        host.log(arg(tv_tr("switching", "偵測到設定來自另一台電腦或另一個 Windows 使用者（%1）：解不開的 Key 不會使用，請重新輸入。"),
                     {store.foreign_from}));
    host.log(arg(tv_tr("switching", "設定檔：%1"), {native_path_text(store.path)}));
    if (!STORE_FALLBACK_REASON.empty())
        host.log(arg(tv_tr("switching", "程式旁邊不能寫入（%1），已改存到系統資料夾。"), {STORE_FALLBACK_REASON}));
    // Paths are compared in a normalised form that follows the platform's case rule; a former
    // location that is the file in use now must not be announced as a leftover to delete.
    const bool ci = env_.case_insensitive_paths();
    const std::string own = path_compare_key(store.path, ci);
    for (const fs::path& former : former_store_files(env_)) {
        if (path_compare_key(former, ci) == own) continue;
        host.log(arg(tv_tr("switching", "發現舊版留下的設定檔：%1（新版不會讀它，確認沒問題後可自行刪除）"),
                     {native_path_text(former)}));
    }

    const std::string remembered = string_member(store.data, "codex_home");
    // The remembered folder is used only while it still looks like a Codex home. If it was moved
    // or emptied, detection starts over instead of showing an empty state.
    if (!remembered.empty() && looks_like_codex_home(path_from_utf8(remembered))) {
        set_home(path_from_utf8(remembered), tv_tr("switching", "使用上次記住的路徑"));
        return;
    }
    const auto [best, candidates] = autodetect_codex_home(env_);
    if (best) {
        const std::string how =
            candidates.size() > 1
                ? arg(tv_tr("switching", "自動偵測成功，另外找到 %1 個候選"), {std::to_string(candidates.size() - 1)})
                : tv_tr("switching", "自動偵測成功");
        set_home(*best, how);
        return;
    }
    host.log(tv_tr("switching", "找不到 .codex 資料夾。"));
    host.info(tv_tr("switching", NO_HOME_INFO));
    pick_home();
}

void Session::pick_home() {
    // Starts at the current folder when there is one, so a second pick begins where the first
    // ended. A cancelled dialog leaves the current home as it is.
    const fs::path start = home ? *home : env_.home();
    std::optional<fs::path> chosen = host.choose_folder(tv_tr("switching", PICK_TITLE), start);
    if (!chosen) {
        host.log(tv_tr("switching", "已取消選取。"));
        return;
    }
    fs::path folder = *chosen;
    if (!looks_like_codex_home(folder)) {
        // Users often pick the folder that contains .codex. Choosing C:\Users\name is corrected to
        // C:\Users\name\.codex without a question; only a folder with no such child needs a
        // confirmation.
        if (folder_exists(folder / ".codex")) {
            folder /= ".codex";
        } else if (!host.ask_yes_no(arg(tv_tr("switching", "這個資料夾看起來不像 .codex：\n%1\n\n"
                                                           "裡面沒有 config.toml 或 auth.json。\n仍要使用嗎？"),
                                        {native_path_text(folder)}))) {
            return;
        }
    }
    set_home(folder, tv_tr("switching", "手動選取"));
}

void Session::set_home(const fs::path& folder, const std::string& how) {
    home = folder;
    // Stored as UTF-8 and read back with path_from_utf8 in first_run; both sides must use the same
    // conversion or names with other characters would not be found again.
    store.data["codex_home"] = path_to_utf8(folder);
    store.save();
    view_.show_home(folder);
    host.log(arg(tv_tr("switching", "Codex 資料夾：%1（%2）"), {native_path_text(folder), how}));
    // Comes last because refresh returns at once without a home, and the view should know the
    // folder before it is given a state.
    refresh();
}

// ---------------------------------------------------------------- refresh

CodexState& Session::reload_state() {
    // Calling this without a home is a programming error, hence a throw and not a message. Callers
    // check `home` first or run inside a handler.
    if (!home) throw std::logic_error("no Codex home chosen");
    state_obj.emplace(*home, store.endpoint_list());
    // Through the router, the endpoint is the store's choice, not something the files can tell.
    if (state_obj->routed) state_obj->endpoint = store.endpoint(store.routed_endpoint());
    return *state_obj;
}

void Session::refresh() {
    if (!home) return;
    // Must run before the files are read: it may restore them from backups, and it sets
    // `half_switched`, which decides below whether anything is learned.
    recover_interrupted_switch();
    const CodexState& state = reload_state();
    view_.show_state(state);
    // Half switched, auth.json may hold a relay's key while config.toml still points at OpenAI: learning
    // would store it as the user's OpenAI key.
    if (!half_switched) learn(state);
    // The cards and lists are rebuilt after learning, so a key or model picked up a moment ago is
    // already on them.
    view_.rebuild_mode_buttons();
    view_.refresh_quotas();
    view_.rebuild_endpoint_list();
    // A failing store would otherwise add the same line with each refresh; it is logged again only
    // when the reason differs from the last one reported.
    if (!store.save_error.empty() && store.save_error != last_save_error) {
        last_save_error = store.save_error;
        host.log(arg(tv_tr("switching", "⚠ 設定存檔失敗：%1（輸入的 Key 不會被記住）"), {scrub_secrets(store.save_error)}));
    }
    view_.refresh_skill();
    view_.refresh_saver();
    view_.maybe_auto_enable_saver();
    view_.refresh_router();
    // The hooks above may have replaced the current state; the usage follows the newest one.
    if (state_obj && state_obj->mode == Mode::endpoint && state_obj->endpoint &&
        !state_obj->endpoint->usage_path.empty())
        view_.fetch_usage();
    // Taken at the end, after recovery and the view's hooks, so that writes made during this
    // refresh do not look like an outside change at the next check.
    seen_codex_files_ = stamps_of(codex_files());
}

std::vector<std::filesystem::path> Session::codex_files() const {
    if (!home) return {};
    // The order is fixed, because the stamps of two calls are compared place by place.
    return {*home / "auth.json", *home / "config.toml"};
}

bool Session::notice_outside_changes() {
    // The store is reloaded first in every case, even without a home; a refresh working on an
    // outdated store could show and save old data.
    const bool store_changed = store.reload_if_changed();
    if (!home) {
        if (store_changed) {
            // refresh does nothing without a home, so the two parts that depend on the store alone
            // are rebuilt directly.
            view_.rebuild_mode_buttons();
            view_.rebuild_endpoint_list();
        }
        return store_changed;
    }
    if (!store_changed && stamps_of(codex_files()) == seen_codex_files_) return false;
    refresh();
    return true;
}

// Finishes or reports a file change that was cut short. There are four outcomes: the lock could
// not be taken, another program is at work, nothing was found, or a journal was found that was
// either resolved or not. `home` must be set. `last_journal_problem` holds the last cause told to
// the user, so that repeated refreshes do not open the same box again.
void Session::recover_interrupted_switch() {
    const JournalRecovery found = recover_switch_journal(*home);
    // Another program's change in progress, or no way to know: its files may be half written.
    half_switched = (found.found && !found.resolved) || found.busy || !found.lock_problem.empty();
    if (!found.lock_problem.empty()) {
        // Staying silent does not lift the block: `half_switched` was set above and still keeps
        // learning off for this refresh.
        if (found.lock_problem == last_journal_problem) return;
        last_journal_problem = found.lock_problem;
        const std::string why = scrub_secrets(found.lock_problem);
        const std::string lock = std::string(BACKUP_DIR_NAME) + "\\" + std::string(LOCK_FILE_NAME);
        host.log(arg(tv_tr("switching", "⚠ 沒辦法鎖定 %1：%2。無法確定有沒有其他程式正在修改 Codex 的設定檔，這次不從設定學 Key。"),
                     {lock, why}));
        host.warning(arg(tv_tr("switching", "沒辦法鎖定 %1：\n%2\n\n"
                                            "無法確定有沒有其他程式（另一個 Tollvane 視窗或命令列）正在修改 Codex 的設定檔，"
                                            "所以這次不會從設定檔學任何 Key，也沒辦法改寫它們。"),
                         {lock, why}));
        return;
    }
    if (found.busy || !found.found) {
        // Once the cause is gone it is forgotten, so if the same problem returns later, the user
        // hears about it again.
        last_journal_problem.clear();
        return;
    }

    const std::string what = found.target.empty() ? tv_tr("switching", "修改 Codex 設定檔") : found.target;
    if (found.resolved) {
        last_journal_problem.clear();
        // Nothing restored is a valid success: the interruption came before either file was
        // changed, and the texts below then say so.
        const std::string names = join(found.restored, list_separator());
        const std::string outcome = names.empty() ? tv_tr("switching", "auth.json 與 config.toml 都還是原來的內容")
                                                  : arg(tv_tr("switching", "已從修改前的備份還原 %1"), {names});
        host.log(found.started.empty()
                     ? arg(tv_tr("switching", "⚠ 上一次%1沒有做完：%2"), {what, outcome})
                     : arg(tv_tr("switching", "⚠ 上一次%1沒有做完（%2 開始）：%3"), {what, found.started, outcome}));
        std::string later;
        // A file edited after the interruption is put back as well, since the two files only make
        // sense as a pair. The later edit is not lost: its backup is named in the log and in the
        // box.
        for (const auto& [file, backup] : found.kept_as_backup) {
            const std::string kept = std::string(BACKUP_DIR_NAME) + "\\" + backup;
            host.log(arg(tv_tr("switching", "⚠ %1 在中斷之後又被改過（可能是 Codex 更新了登入，或是手動修改），"
                                            "改過的內容已備份成 %2"),
                         {file, kept}));
            later += arg(tv_tr("switching", "\n\n%1 在中斷之後又被改過（可能是 Codex 更新了登入，或是手動修改）。"
                                            "為了讓兩個檔案一致，它也還原成修改前的內容；改過的內容已先備份成：\n%2\n"
                                            "需要的話可以把它複製回去。"),
                         {file, kept});
        }
        host.warning(arg(tv_tr("switching", "上一次%1沒有做完，Codex 的設定檔可能只改了一半（程式在寫入途中被中斷，"
                                            "或是失敗後沒能還原）。\n\n"),
                         {what}) +
                     (names.empty() ? tv_tr("switching", "auth.json 與 config.toml 都還是原來的內容，沒有被改動。")
                                    : arg(tv_tr("switching", "已經從修改前的備份還原 %1，回到修改前的狀態。"), {names})) +
                     later + tv_tr("switching", "\n如果還要這麼做，請再操作一次。"));
        return;
    }
    // Every refresh meets it again; the user hears about each cause once.
    if (found.problem == last_journal_problem) return;
    last_journal_problem = found.problem;
    host.log(arg(tv_tr("switching", "⚠ 上一次%1沒有做完，而且沒辦法自動還原：%2。"
                                    "在處理好之前，不會從 Codex 的設定學任何 Key，也不會再改寫它們。"),
                 {what, found.problem}));
    host.warning(arg(tv_tr("switching", "上一次%1沒有做完，Codex 的設定檔可能只改了一半（程式在寫入途中被中斷，"
                                        "或是失敗後沒能還原），而且沒辦法自動還原：\n%2。\n\n"
                                        "在處理好之前，工具不會從這兩個檔案學任何 Key，也不會再改寫它們。\n"
                                        "請完全關閉 Codex 後按「重新整理」再試一次；如果還是不行，請自行檢查 auth.json 與 "
                                        "config.toml，確認沒問題後刪除這個紀錄檔：\n%3"),
                     {what, found.problem, native_path_text(found.journal)}));
}

// Copies into the store what the user did outside the tool: a new login, another key, another
// model. Keys and endpoint models are compared with the value last seen for their slot, not with
// the stored value, so a choice made in the tool is not overwritten by a file that has not
// changed.
void Session::learn(const CodexState& state) {
    // A file that could not be read tells nothing reliable about what changed.
    if (!state.config_error.empty() || !state.auth_error.empty()) return;

    if (state.mode == Mode::chatgpt && !state.email.empty() && state.auth.is_object() &&
        !store.is_forgotten(state.email)) {
        // Login data changes over time, so a difference is saved under the same address. Without
        // the comparison, each refresh would save and log the account again.
        if (store.account_auth(state.email) != state.auth) {
            store.save_account(state.email, state.auth, state.plan);
            host.log(arg(tv_tr("switching", "已記住 ChatGPT 帳號 %1（加密保存，之後可一鍵切回）"), {scrub_secrets(state.email)}));
        }
    }

    // Through the router, config.toml keeps what was written when routing began: nothing to learn.
    if (state.routed) return;

    const bool on_endpoint = state.mode == Mode::endpoint && state.endpoint.has_value();
    const std::string id = on_endpoint ? state.endpoint->id : std::string();
    // Names and models come from the files and the store: shown scrubbed, like every such text.
    const std::string name = on_endpoint ? scrub_secrets(state.endpoint->title()) : std::string();
    // Built from an empty id when no endpoint is matched; it is used only in the branches that
    // require `on_endpoint`.
    const std::string slot = endpoint_slot(id);

    if (on_endpoint && !state.api_key.empty() && store.auth_changed(slot, state.api_key)) {
        store.set_endpoint_key(id, state.api_key);
        // Storing and marking go together: the mark is what keeps the next refresh from learning
        // the same key once more.
        store.mark_auth_seen(slot, state.api_key);
        host.log(arg(tv_tr("switching", "已記住「%1」的 API Key"), {name}));
    }

    if (state.mode == Mode::openai_api && !state.api_key.empty() && store.auth_changed(SLOT_OPENAI, state.api_key)) {
        store.set_key("openai", state.api_key);
        store.mark_auth_seen(SLOT_OPENAI, state.api_key);
        host.log(tv_tr("switching", "已記住目前的 OpenAI API Key"));
    }

    if (on_endpoint && !state.model.empty()) {
        const std::string seen_now = state.model + "|" + state.effort;
        const std::optional<std::string> seen = store.config_seen(slot);
        if (!seen) {
            // A first sighting only sets the reference; the record keeps what the user chose in the tool.
            store.mark_config_seen(slot, seen_now);
        } else if (*seen != seen_now) {
            EndpointList list = store.endpoint_list();
            for (Endpoint& record : list) {
                if (!record.has_id(id)) continue;
                record.model = state.model;
                // An effort missing from config.toml leaves the record's own in place. With the
                // mark "m1|high" and a file that now has only model m2, the record becomes m2 with
                // its old effort, and the new mark is "m2|".
                if (!state.effort.empty()) record.effort = state.effort;
                break;
            }
            store.save_endpoints(list);
            store.mark_config_seen(slot, seen_now);
            host.log(arg(tv_tr("switching", "已記住「%1」目前的模型 %2"), {name, scrub_secrets(state.model)}));
        }
    } else if ((state.mode == Mode::chatgpt || state.mode == Mode::openai_api) && !state.model.empty()) {
        // These two modes have no endpoint record, so the model is kept per mode. Mode other_api
        // falls through both branches and nothing is remembered for it.
        store.set_model(state.mode, state.model, state.effort);
    }
}

// ---------------------------------------------------------------- adoption

void Session::adopt_current_provider() {
    // Adoption needs a base address in the current state; with the built-in provider there is none
    // and nothing happens.
    if (!state_obj || state_obj->base_url.empty()) return;
    const CodexState& state = *state_obj;

    std::string provider = state.provider_name.empty() ? std::string(DEFAULT_PROVIDER) : state.provider_name;
    ordered_json table = ordered_json::object();
    if (const ordered_json* providers = json_member(state.config, "model_providers")) {
        // The table is looked up under the name used in config.toml, before a reserved name is
        // exchanged below; afterwards it could no longer be found. Without a table the defaults
        // apply.
        if (const ordered_json* found = json_member(*providers, provider); found && found->is_object()) table = *found;
    }

    const EndpointList endpoints = store.endpoint_list();
    const std::string id = new_endpoint_id(endpoints);
    if (is_reserved_provider(provider)) {
        Endpoint bare;
        bare.id = id;
        // A reserved provider name cannot be kept for a record, so a new one is derived that takes
        // the other endpoints into account.
        provider = derive_provider(bare, endpoints);
    }

    bool requires_auth = true;
    // An explicit setting wins. Without one, a table that names an environment variable for its
    // key does not need the login file, so `env_key` present gives false and absent gives true.
    if (const ordered_json* value = json_member(table, "requires_openai_auth"))
        requires_auth = json_truthy(*value);
    else
        requires_auth = member_text(table, "env_key").empty();
    const std::string table_name = member_text(table, "name");

    Endpoint record;
    record.id = id;
    record.name = table_name.empty() ? provider : table_name;
    record.provider = provider;
    record.adopted = true;
    record.base_url = state.base_url;
    record.wire_api = std::string(WIRE_APIS[0]);
    record.requires_openai_auth = requires_auth;
    record.model = state.model.empty() ? std::string(NODE_DEFAULT_MODEL) : state.model;
    record.effort = state.effort.empty() ? std::string(NODE_DEFAULT_EFFORT) : state.effort;
    record.usage_path =
        state.base_url.find(OPERATOR_HOST) != std::string::npos ? std::string("/me/usage") : std::string();

    // Checked before anything is saved, so a rejected record leaves neither a list entry nor a key
    // behind.
    if (const std::string problem = validate_endpoint(record, endpoints); !problem.empty()) {
        host.error(arg(tv_tr("switching", "沒辦法收編這個節點：\n%1"), {problem}));
        return;
    }

    EndpointList list = endpoints;
    list.push_back(record);
    store.save_endpoints(list);
    const std::string key = state.api_key;  // the refresh below replaces the state
    if (!key.empty()) {
        // The key follows the record, since it is filed under the record's id. Marking it as seen
        // tells the learning step in the refresh below that this key is already known.
        store.set_endpoint_key(id, key);
        store.mark_auth_seen(endpoint_slot(id), key);
    }
    const std::string name = scrub_secrets(record.name);
    host.log(arg(tv_tr("switching", "已把 config.toml 裡的「%1」收編成節點"), {name}));
    // Replaces the state that `state` refers to; only copies such as `name` may be used after this
    // call.
    refresh();
    host.info(arg(tv_tr("switching", "已加入節點「%1」。\n\n到「帳號與節點」分頁按「編輯」可以改名稱、模型與用量查詢路徑。"),
                  {name}));
}

// ---------------------------------------------------------------- switching

void Session::to_chatgpt(const std::string& account) { tollvane::to_chatgpt(*this, account); }

// The qualifier is required: inside the class, the plain name would find this member instead of
// the free function and the call would not compile.
void Session::to_endpoint(const std::string& ep_id, bool applying_edit) {
    tollvane::to_endpoint(*this, ep_id, applying_edit);
}

void Session::to_openai() { tollvane::to_openai(*this); }

}  // namespace tollvane
