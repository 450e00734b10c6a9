#pragma once

// The window-level logic of the main window: which Codex home is in use, the current CodexState, the
// start-up sequence that picks the home, the central refresh that learns what changed outside the tool,
// and the adoption of an unknown provider. Everything it shows or asks goes through a Host; what it
// repaints goes through a SessionView. Nothing here knows the toolkit, so every message and every rule
// runs headless.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codex/codex_state.h"
#include "environment/env.h"
#include "files/file_stamp.h"
#include "policies/saver.h"
#include "store/store.h"
#include "switching/codex_processes.h"
#include "switching/host.h"
#include "util/json_util.h"

namespace tollvane {

// How an endpoint's quota request ended: bad_key when the server rejected the key.
enum class QuotaStatus { ok, bad_key, error };

// What the mode cards know about an endpoint's remaining quota: a percentage (absent when unknown) and
// how its request ended (absent when there is no result).
struct QuotaBadge {
    std::optional<double> percent;
    std::optional<QuotaStatus> status;
};

// The parts of the window that a refresh repaints or hands on to other pages. The first three are the
// Switch page itself; the hooks with empty bodies belong to pages and features that plug in later, and
// are called at their fixed places in Session::refresh (see there).
class SessionView {
public:
    virtual ~SessionView() = default;

    // The Codex home's path in the foot row of the status card.
    virtual void show_home(const std::filesystem::path& home) = 0;
    // The status pill (pill_text and the mode's colours), the detail table (detail_lines) and the
    // "加入節點清單" button, which is shown in mode other_api only.
    virtual void show_state(const CodexState& state) = 0;
    // Destroys the mode cards and builds them again from mode_cards().
    virtual void rebuild_mode_buttons() = 0;

    // Quota badges: starts the background quota requests that are due. Filled by the usage page.
    virtual void refresh_quotas() {}
    // Accounts-and-nodes page: rebuilds the account and endpoint lists and the list of other stored data.
    virtual void rebuild_endpoint_list() {}
    // Skill page: shows whether the skill file is installed and current.
    virtual void refresh_skill() {}
    // Skill page: the exposure check box shows `on`, without running its handler (the cleanup turns
    // exposure off together with the box).
    virtual void show_env_inject(bool /*on*/) {}
    // Context saver: shows its state on the Settings page...
    virtual void refresh_saver() {}
    // ...then switches it on, once, the first time no saver settings are found in config.toml.
    virtual void maybe_auto_enable_saver() {}
    // The Settings page's saver card: the box ticked exactly when `ticked`, the status text in its
    // colour. Called by the saver's refresh, which mutes the box's handler meanwhile.
    virtual void show_saver(bool ticked, const SaverStatus& status);
    // Settings page: whether Codex goes through the local router, whether one runs, its last log lines.
    virtual void refresh_router() {}
    // Usage page: fetches the current endpoint's usage (called in endpoint mode when the endpoint has a
    // usage address).
    virtual void fetch_usage() {}
    // Quota badges: forgets the cached quota result of an endpoint that was edited or deleted.
    virtual void drop_quota(const std::string& /*endpoint_id*/) {}

    // The quota badge of one endpoint record, for the mode cards and the endpoint list. No quota results
    // exist until the usage page is built: no percentage, empty status.
    virtual QuotaBadge quota_for(const Endpoint& record) const;

protected:
    SessionView() = default;
    SessionView(const SessionView&) = default;
    SessionView& operator=(const SessionView&) = default;
};

// One mode card as the Switch page shows it.
struct ModeCardData {
    Mode mode = Mode::unknown;  // chatgpt, endpoint or openai_api
    std::string endpoint_id;    // endpoint cards only
    std::string title;
    std::string subtitle;
    bool active = false;
    std::optional<double> percent;  // remaining quota; a bar is drawn when present
};

using QuotaLookup = std::function<QuotaBadge(const Endpoint& record)>;

// The cards in order: ChatGPT, one per stored endpoint record, OpenAI. `state` is the current state or
// null. `quota_for` is asked for endpoint cards only.
std::vector<ModeCardData> mode_cards(const Store& store, const CodexState* state, const QuotaLookup& quota_for);

// The text of the status pill: the mode's label, or "API Key（{name}）" for a recognised endpoint.
std::string pill_text(const CodexState& state);

// The notice under the mode cards: what a switch asks of a running Codex. The tray icon is a Windows
// thing; elsewhere it names what has to end.
std::string switch_notice(bool routed, bool windows);

class Session {
public:
    // `env` answers where the user's folders are (discovery, the folder chooser's start, former store
    // files); the store, host, view and env must outlive the session.
    Session(Store& store, Host& host, SessionView& view, const Env& env = Env::system());

    Store& store;
    Host& host;
    std::optional<std::filesystem::path> home;  // the Codex home in use; absent until one is chosen
    std::optional<CodexState> state_obj;        // the state read last
    std::string last_save_error;               // the store's save error already logged
    bool unreadable_reported = false;          // the store's unreadable endpoint entries were logged

    // Reports the store's start-up findings, then takes the remembered Codex home, detects one, or asks
    // for one. Runs shortly after start and again from "重新偵測".
    void first_run();
    // Lets the user choose the Codex home with the folder chooser.
    void pick_home();
    // Makes `folder` the Codex home, remembers it in the store, logs how it was found and refreshes.
    void set_home(const std::filesystem::path& folder, const std::string& how);
    // The central update: puts the files back first when a change of them was interrupted (see
    // recover_interrupted_switch), reads a new state, shows it, learns into the store what changed
    // outside the tool, and calls the view's rebuild hooks in their fixed order. Nothing happens without
    // a home.
    void refresh();
    // Another program (the command line, Codex itself, an editor) may have written Codex's two files or
    // the store: re-reads the store when its file changed and refreshes when either did since the last
    // refresh. Returns whether it refreshed.
    bool notice_outside_changes();
    // Turns the provider that Codex uses in mode other_api into a stored endpoint record.
    void adopt_current_provider();

    // A new CodexState of the home with the stored endpoint list, made the current state. Needs a home.
    CodexState& reload_state();

    // The mode cards' commands: the switch workflows (switching/workflows.h). `account` picks a saved
    // ChatGPT account without the chooser (the tray menu).
    void to_chatgpt(const std::string& account = {});
    void to_endpoint(const std::string& ep_id, bool applying_edit = false);
    void to_openai();

    // When the home holds the journal of a change that never ended (a crash, a kill, a power cut), puts
    // both files back from the copies it names, logs one line and shows one warning box. A journal that
    // cannot be resolved is reported (once per run and cause) and left in place; half_switched then
    // stays true. Runs at the start of every refresh, so before the first one learns anything.
    void recover_interrupted_switch();
    // Codex's files may be half switched (an unresolved journal): nothing is learned from them.
    bool half_switched = false;
    std::string last_journal_problem;

    // Where the running-Codex check looks; tests put a fake one here.
    ProcessProbe process_probe = system_process_probe();
    // The saver's automatic enabling has one attempt per run; a caller that wants none marks it made.
    bool saver_auto_attempted() const { return saver_auto_attempted_; }
    void set_saver_auto_attempted(bool made) { saver_auto_attempted_ = made; }
    // While the returned guard lives the tool itself sets the saver's check box, and the box's handler
    // ignores the change.
    class SaverBoxSync {
    public:
        explicit SaverBoxSync(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
        ~SaverBoxSync() { flag_ = before_; }
        SaverBoxSync(const SaverBoxSync&) = delete;
        SaverBoxSync& operator=(const SaverBoxSync&) = delete;

    private:
        bool& flag_;
        bool before_;
    };
    [[nodiscard]] SaverBoxSync syncing_saver_box() { return SaverBoxSync(saver_syncing_); }
    bool saver_box_syncing() const { return saver_syncing_; }

    SessionView& view() { return view_; }

private:
    bool saver_auto_attempted_ = false;
    bool saver_syncing_ = false;

    void learn(const CodexState& state);
    std::vector<std::filesystem::path> codex_files() const;

    std::vector<FileStamp> seen_codex_files_;  // Codex's two files as the last refresh left them

    SessionView& view_;
    const Env& env_;
};

}  // namespace tollvane
