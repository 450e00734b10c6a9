#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/update.h"
#include "net/usage_service.h"
#include "switching/session.h"
#include "ui/page_context.h"
#include "ui/theme.h"

class QLabel;
class QScrollArea;
class QTextEdit;

namespace tollvane {

class Host;
class NodesPage;
class OutsideWatch;
class QtHost;
class SettingsPage;
class SkillPage;
class Store;
class SwitchPage;
class TrayIcon;
class UsagePage;

// Whether open_url hands an address to the desktop: only web addresses (http, https) with a host.
bool url_openable(const QString& url);

// What the window starts on its own once it is built. Tests and pictures that set the Codex home
// themselves turn the first-run sequence off; the update check runs only where a test serves its page.
struct AppOptions {
    bool first_run = true;     // the first-run sequence, shortly after start
    bool check_update = true;  // the automatic update check
    // Well after start: the check's request loads the network stack (TLS, proxy lookup), which the
    // first screen does not need, and the window should be up and settled first.
    int update_check_delay_ms = 6000;
    // The program the Settings page starts `route` with (the window's own executable); empty: the
    // window cannot start a router and says so.
    std::filesystem::path router_program{};
    // Set: the window chooses its language from this --lang value (may be empty), TOLLVANE_LANG, the
    // store's 「語言」 and the system. Unset (the tests): the language stays as it is.
    std::optional<std::string> language{};
};

// The main window: header, update banner, tab strip, the scrolling page area with the five pages,
// and the operation log. It puts the pages together and keeps their widgets to itself; the pages reach
// what they share through PageContext. The window-level logic (Codex home, current state, refresh,
// adoption, the card commands) lives in its Session; the window is that session's view and hands each
// call on to the page it concerns.
class App : public QWidget, public SessionView, public UpdateBannerView, public PageContext {
    Q_OBJECT
public:
    // Tab keys, left to right.
    static const std::vector<QString>& tab_keys();

    // Over a given store (tests, screenshots); null means the store in store_dir()'s folder.
    explicit App(std::unique_ptr<Store> store = nullptr, AppOptions options = {}, QWidget* parent = nullptr);
    ~App() override;

    // ---- PageContext
    Store& store() override { return *store_; }
    Session& session() override { return *session_; }
    const FontSet& fonts() const override { return fonts_; }
    void after(int ms, const std::string& what, std::function<void()> fn) override;
    void open_url(const QString& url) override;
    void show_tab(const QString& key) override;
    QWidget* main_window() override { return this; }

    // The tab shown now; empty until the first show_tab.
    const QString& active_tab() const { return active_tab_; }
    // The Host that workflows talk to (real message boxes over this window).
    Host& host();
    // Appends "HH:MM:SS" (time colour), three spaces and the message to the log, then repaints at once.
    void log(const QString& message);
    // While busy the mode cards ignore clicks and the window shows the busy cursor.
    void set_busy(bool busy);
    // No switch runs and no dialog of the program is open: another operation may start.
    bool idle() const;
    // The central update (Session::refresh); without a Codex home there is nothing to do.
    void refresh();

    // ---- usage report and quota badges
    // The cache, the running badge requests, the usage page's request number, the name it shows and
    // the last raw reply.
    UsageService& usage() { return *usage_; }
    void refresh_quotas() override;
    void fetch_usage() override;
    QuotaBadge quota_for(const Endpoint& record) const override;
    // An endpoint was deleted or saved in the editor: its badge result is dropped.
    void forget_quota(const std::string& ep_id);
    void drop_quota(const std::string& ep_id) override { forget_quota(ep_id); }

    // ---- update check (update_ui.cpp)
    // The page the check reads; tests and pictures point it at a loopback server.
    std::string update_page = std::string(UPDATE_PAGE);
    UpdateChecker& updater() { return *updater_; }
    void check_update_bg(bool manual = false);
    void update_checked(const std::string& version, const std::string& url, const std::string& error, bool manual);
    void open_update_page();
    void dismiss_update();
    // UpdateBannerView
    void show_update_banner(const std::string& message) override;
    void hide_update_banner() override;

    // ---- SessionView, handed on to the pages
    void show_home(const std::filesystem::path& home) override;
    void show_state(const CodexState& state) override;
    void rebuild_mode_buttons() override;
    void rebuild_endpoint_list() override;
    void refresh_skill() override;
    void show_env_inject(bool on) override;
    void refresh_saver() override;
    void maybe_auto_enable_saver() override;
    void show_saver(bool ticked, const SaverStatus& status) override;
    void refresh_router() override;

    // ---- tray (tray_icon.h)
    TrayIcon& tray() { return *tray_; }
    // Shows the window again, from the tray or minimised, in front of the others.
    void show_window();
    // "結束" in the tray menu: the close button's setting does not apply.
    void quit_from_tray();
    // Ends the program; tests put something else here, since no event loop runs there.
    std::function<void()> quit_program;

    // The unexpected-error handler: logs the error and the last six lines of its trace, shows one error
    // box, and lets the window carry on.
    void report_callback_exception(std::exception_ptr error, const std::string& where);

    // ---- page area
    int wheel_remainder = 0;  // of the page area: turns short of a whole notch
    void sync_scroll();
    // The widget under a screen point, null when none.
    QWidget* widget_at(const QPoint& global) const;
    // Whether a wheel turn over `widget` scrolls the page area: only inside this window, never over
    // the log.
    bool wheel_should_scroll(const QWidget* widget) const;
    // One wheel event over `under`; true when the page area took it (whether or not it moved).
    bool handle_wheel(const QWidget* under, int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Hides the window to the tray instead when the user chose so and a tray icon is there.
    void closeEvent(QCloseEvent* event) override;

private:
    struct Tab {
        QWidget* holder;
        QLabel* label;
        QWidget* line;
    };

    void build_header(QWidget* parent);
    void build_update_bar(QWidget* parent);
    void build_tabs(QWidget* parent);
    QWidget* build_log(QWidget* parent);
    QWidget* build_page_area();
    void paint_tab(const QString& key, bool hover);

    // Created first, before any widget: the pages read it while they are built.
    std::unique_ptr<Store> store_;
    std::unique_ptr<QtHost> host_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<UpdateChecker> updater_;
    std::unique_ptr<UsageService> usage_;
    FontSet fonts_;

    QTextEdit* log_box_ = nullptr;
    QWidget* update_bar_ = nullptr;  // the banner with its own margins; show() places it above the tabs
    QLabel* update_msg_ = nullptr;
    std::map<QString, Tab> tabs_;
    QString active_tab_;
    QScrollArea* page_area_ = nullptr;
    QWidget* page_host_ = nullptr;
    std::map<QString, QWidget*> pages_;  // tab key -> page frame
    SwitchPage* switch_page_ = nullptr;
    NodesPage* nodes_page_ = nullptr;
    SkillPage* skill_page_ = nullptr;
    SettingsPage* settings_page_ = nullptr;
    UsagePage* usage_page_ = nullptr;
    OutsideWatch* outside_watch_ = nullptr;
    TrayIcon* tray_ = nullptr;
    bool busy_ = false;
    bool quitting_ = false;  // "結束" was picked: the close goes through
};

}  // namespace tollvane
