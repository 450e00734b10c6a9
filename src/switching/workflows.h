#pragma once

// The switch workflows and the context saver's window operations. They are operations of the main
// window and run on the user-interface thread over its Session: what they show or ask goes through the
// session's Host, what they repaint through its view, and every file change through the guarded writers.
//
// Every switch checks first and gathers what is missing (a key, an account) with nothing written yet,
// then hands a plan of what to write and say to run_switch, the one skeleton they share.

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codex/codex_state.h"
#include "codex/toml_doc.h"
#include "files/backup.h"
#include "files/switch_journal.h"
#include "files/switch_transaction.h"
#include "policies/env_policy.h"
#include "util/i18n.h"
#include "util/json_util.h"

namespace tollvane {

class Session;
class Store;

inline constexpr std::string_view NO_HOME_WARNING = TV_NOOP("switching", "還沒選好 .codex 資料夾。");
inline constexpr std::string_view NO_KEY_LOG = TV_NOOP("switching", "未提供 API Key，取消切換。");
inline constexpr std::string_view RESTART_HINT = TV_NOOP("switching", "\n\n請重新啟動 Codex App 讓設定生效。");

// The OK/Cancel question when Codex processes were found. Its advice on closing Codex differs between
// Windows (the tray icon) and the other systems.
std::string preflight_question(const std::vector<std::string>& names, bool windows);

// The checks before a switch: a Codex home must be chosen and read (else a warning and false); when
// Codex runs, the user confirms with OK. OK is taken as it is, without looking again.
bool preflight(Session& session);

// True when the key fits the slot, or when the user keeps it after the warning (warning icon, "No" as
// the default). `endpoint_name` is the endpoint's display name; empty for the OpenAI slot.
bool key_ok(Session& session, std::string_view key, bool for_openai, std::string_view endpoint_name);

// Saves the ChatGPT login of `state` into the store before auth.json is overwritten, unless it is saved
// already in exactly this form or the user asked to forget the account.
void remember_login(Session& session, const CodexState& state);

// Removes the provider tables the tool created (the store's managed list), except `keep`, with their
// sub-tables, and notes each removal.
void common_cleanup(const Store& store, TomlDoc& doc, std::vector<std::string>& notes, std::string_view keep = {});

// A switch's completion: refresh, log the message, then the information box with the restart hint.
void finish(Session& session, const std::string& message);

// A switch's failure: restores both files, logs one line naming what was restored (or could not be),
// shows the failure box and refreshes (a failing refresh is ignored). The switch's journal is closed
// when every file was restored; otherwise it stays, so that the refresh keeps learning away from the
// half-switched files and tries the restore again.
void switch_failed(Session& session, const std::exception& error, const SwitchTransaction& tx,
                   SwitchJournal* journal = nullptr);

// What the steps of one switch share while it runs.
struct SwitchRun {
    CodexState& state;  // read fresh just before; the writers keep it current
    LogCallback log;
    std::vector<std::string> notes;        // config changes worth a log line, logged after both writes
    std::vector<std::string> env_skipped;  // the exposure policy's names left alone
    // The exposure policy and the saver, at the point of the config edit the switch chooses.
    std::function<void(TomlDoc&)> apply_policies;
};

// What a switch decides: what it writes and what it says. run_switch supplies the rest.
struct SwitchPlan {
    std::string title;         // names the switch in its journal
    bool keeps_login = false;  // auth.json keeps Codex's login: no question about the keyring
    // Checked once the window is busy, with nothing written yet: a reason to refuse the switch, shown
    // in an error box when the window is free again. Empty text (or null) lets it go on.
    std::function<std::string()> refusal;
    // The last question, asked once the window is busy, with nothing written yet; false cancels.
    std::function<bool()> confirm;
    // The exposure policy's wish; the own values are completed from the store and the current key.
    EnvPolicyInput env;
    std::set<std::string> own_env_values;        // values this switch writes, own as well
    std::function<void(SwitchRun&)> write_auth;  // null: auth.json stays as it is
    // The switch's config.toml changes; it calls run.apply_policies where they belong (else they come last).
    std::function<void(TomlDoc&, SwitchRun&)> edit_config;
    std::function<void(SwitchRun&)> committed;  // both files written: the store's records
    std::function<void(SwitchRun&)> report;     // log lines between the notes and the skipped names
    std::string route;                          // the log line saying where Codex sends its requests now
    std::string message;                        // the closing log line and box
};

// The one sequence of every switch: a fresh state and the saving of the current ChatGPT login, the
// keyring question and the plan's confirmation, then the guarded region (busy, journal, auth.json,
// config.toml), the log lines and the closing box. A failure in the guarded region restores both files
// and says so; the busy mark is cleared on every way out. True when both files were written and the
// closing box shown; false when the switch was cancelled, refused or failed.
bool run_switch(Session& session, SwitchPlan plan);

// Asks for an endpoint's key, checks and stores it (before any switch, so a failed switch keeps it).
// Empty text when cancelled or refused.
std::string ask_endpoint_key(Session& session, const Endpoint& record);

// Points Codex at a stored endpoint. `applying_edit` re-applies an edited endpoint that Codex uses now:
// no running-Codex question and no key prompt. While Codex goes through the local router, only the
// router's endpoint changes (in the store): Codex's files stay as they are and Codex need not restart.
// True when the switch finished (see run_switch).
bool to_endpoint(Session& session, const std::string& ep_id, bool applying_edit = false);

// Points Codex once at the local router on `port` (the store's port when nullopt), which then forwards
// to the endpoint Codex uses now or, when Codex is not on one, the store's routed endpoint. auth.json
// loses the relay key (after a backup) and the exposure policy its values: the router adds the key.
// True when the switch finished.
bool route_on(Session& session, std::optional<int> port = std::nullopt);

// Points Codex at the routed endpoint directly again: an ordinary switch to it. True when it finished.
bool route_off(Session& session);

// Signs Codex in with a saved ChatGPT account (the chooser asks when there are several), keeps the
// current login when it is that account, or signs Codex out when no account is saved. A given
// `account` is taken without the chooser, and refused with an error box when it is no longer saved.
// True when the switch finished.
bool to_chatgpt(Session& session, const std::string& account = {});

// Signs Codex out (auth.json deleted after a backup, the ChatGPT login saved first) after the user
// agrees. True when the switch finished.
bool log_out(Session& session);

// Points Codex at OpenAI's own API with the stored (or asked-for) OpenAI key. True when the switch
// finished.
bool to_openai(Session& session);

// Asks for the OpenAI key, checks and stores it. Empty text when cancelled or refused.
std::string ask_openai_key(Session& session);

// Shows the saver state of the current config.toml through the view; the toggle handler ignores the
// box change this makes. Before a state exists it shows the saver off.
void refresh_saver(Session& session);

// Writes the saver settings the first time they are found missing in this run, unless the user turned
// the saver off, the file has custom values or errors, or Codex runs (then only a log line).
void maybe_auto_enable_saver(Session& session);

// The saver check box changed to `wanted` by the user.
void saver_toggled(Session& session, bool wanted);

// The exposure check box changed: stored as the flag; takes effect at the next switch.
void env_toggled(Session& session, bool enabled);

}  // namespace tollvane
