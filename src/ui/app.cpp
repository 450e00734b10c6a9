#include "ui/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "endpoints/endpoints.h"
#include "environment/app_paths.h"
#include "environment/constants.h"
#include "environment/env.h"
#include "environment/language.h"
#include "maintenance/skill.h"
#include "net_qt/http.h"
#include "router/health.h"
#include "store/store.h"
#include "switching/tray_menu.h"
#include "switching/workflows.h"
#include "ui/application.h"
#include "ui/background.h"
#include "ui/nodes_page.h"
#include "ui/outside_watch.h"
#include "ui/qt_host.h"
#include "ui/settings_page.h"
#include "ui/skill_page.h"
#include "ui/switch_page.h"
#include "ui/translation.h"
#include "ui/tray_icon.h"
#include "ui/usage_page.h"
#include "ui/widgets.h"
#include "util/errors.h"
#include "util/paths.h"

namespace tollvane {
namespace {

// A widget that reports presses, for the parts of the window that act on a click without being buttons.
class ClickFrame : public QWidget {
public:
    using QWidget::QWidget;
    // May stay empty: the handler tests it first, as calling an empty std::function throws.
    std::function<void()> on_press;

protected:
    // The base handler is not called, so the press counts as accepted and does not travel on to
    // the parent widget, whichever button it was.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && on_press) on_press();
    }
};

// A label that reports presses and the pointer coming and going. Like ClickFrame it keeps the
// press to itself, so a frame around it does not hear of clicks on the text.
class HoverLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> on_press, on_enter, on_leave;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && on_press) on_press();
    }
    void enterEvent(QEnterEvent*) override {
        if (on_enter) on_enter();
    }
    void leaveEvent(QEvent*) override {
        if (on_leave) on_leave();
    }
};

// The log's padding stays put while the text scrolls, so it is a viewport margin, not a document margin.
class LogBox : public QTextEdit {
public:
    explicit LogBox(QWidget* parent) : QTextEdit(parent) { setViewportMargins(13, 10, 13, 10); }
};

const char* const TIME_COLOR = "#6b7684";

}  // namespace

// The page frames are made from this list, the tab strip from the one in build_tabs, so a key must
// stand in both. show_tab repaints just the tabs named here, and a tab without a page would leave
// the page area empty when chosen.
const std::vector<QString>& App::tab_keys() {
    static const std::vector<QString> keys = {u8("switch"), u8("nodes"), u8("skill"), u8("settings"), u8("usage")};
    return keys;
}

App::App(std::unique_ptr<Store> store, AppOptions options, QWidget* parent) : QWidget(parent) {
    // The profile store comes first of all, before any widget: the pages read it while they are built.
    store_ = store ? std::move(store) : std::make_unique<Store>(Env::system());
    if (options.language) use_window_language(program_language(*options.language, store_->language_setting()));
    host_ = std::make_unique<QtHost>(*this);
    session_ = std::make_unique<Session>(*store_, *host_, *this);
    updater_ = std::make_unique<UpdateChecker>(*store_, *host_, *this, [this](bool manual) {
        const std::string page = update_page;
        run_in_background<UpdateResult>(
            this,
            [page] {
                // A job that throws delivers nothing, and the check would then count as running for good.
                try {
                    return check_for_update(APP_VERSION, page, 10);
                } catch (const std::exception& error) {
                    UpdateResult failed;
                    failed.error = error.what();
                    return failed;
                }
            },
            [this, manual](UpdateResult r) { update_checked(r.version, r.url, r.error, manual); });
    });
    if (Application* application = Application::instance()) {
        application->set_error_handler(
            [this](std::exception_ptr error, const std::string& where) { report_callback_exception(error, where); });
    }

    setObjectName(u8("App"));
    setWindowTitle(QString::fromUtf8(APP_NAME) + u8(" v") + QString::fromUtf8(APP_VERSION));
    paint(this, qcolor(BG));
    try {
        const QString icon_file = QString::fromStdString(path_to_utf8(resource_path(ICON_BUNDLED)));
        const QIcon icon(icon_file);
        if (QFile::exists(icon_file) && !icon.availableSizes().isEmpty()) {
            setWindowIcon(icon);
            QApplication::setWindowIcon(icon);  // the default for every later window, dialogs included
        }
    } catch (...) {
        // No icon: the toolkit's default stays.
    }
    setMinimumSize(820, 560);
    resize(900, 1000);
    fonts_ = make_fonts();

    auto* main = column(this, 0, 0, 0, 0);
    auto* header = new QWidget(this);
    build_header(header);
    main->addWidget(header);
    build_update_bar(this);
    main->addWidget(update_bar_);
    auto* tab_wrap = new QWidget(this);
    build_tabs(tab_wrap);
    main->addWidget(tab_wrap);
    auto* spacer = new QWidget(this);
    spacer->setObjectName(u8("tab_spacer"));
    spacer->setFixedHeight(12);
    paint(spacer, qcolor(BG));
    main->addWidget(spacer);
    // The log is built before the page area, so that it keeps its height and the pages take the rest.
    QWidget* log_frame = build_log(this);
    build_page_area();
    main->addWidget(page_area_, 1);
    main->addWidget(log_frame);

    for (const QString& key : tab_keys()) {
        auto* page = new QWidget(page_host_);
        page->setObjectName(u8("page_") + key);
        paint(page, qcolor(BG));
        page_host_->layout()->addWidget(page);
        pages_[key] = page;
    }
    // The pages in tab order, each at the top of its frame; the usage page places itself and comes with
    // the usage service it shows.
    switch_page_ = new SwitchPage(*this, pages_.at(u8("switch")));
    add_top(pages_.at(u8("switch")), switch_page_);
    nodes_page_ = new NodesPage(*this, pages_.at(u8("nodes")));
    add_top(pages_.at(u8("nodes")), nodes_page_);
    // The Skill tab only draws; its buttons run the skill's workflows.
    SkillPage::Commands skill_commands{
        [this] { tollvane::install_skill_clicked(session()); },
        [this] { tollvane::uninstall_skill_clicked(session()); },
        [this](bool on) { env_toggled(session(), on); },
        [this](const QString& url) { open_url(url); },
    };
    skill_page_ =
        new SkillPage(pages_.at(u8("skill")), fonts(), std::move(skill_commands), store_->env_exposure_enabled());
    add_top(pages_.at(u8("skill")), skill_page_);
    settings_page_ = new SettingsPage(*this, *updater_, options.router_program, pages_.at(u8("settings")));
    add_top(pages_.at(u8("settings")), settings_page_);
    usage_page_ = new UsagePage(*this, pages_.at(u8("usage")), [this] { return usage().usage_raw; });
    usage_ = std::make_unique<UsageService>(
        *session_, *usage_page_,
        [this](const std::string& url, const std::string& key, const UsageRequest& request) {
            run_in_background<JsonFetch>(
                this, [url, key] { return http_get_json(url, key, 25); },
                [this, request](JsonFetch got) { usage().fetch_usage_done(got.value, got.error, request); });
        },
        [this](const Endpoint& record, const std::string& key) {
            const std::string id = record.id;
            const std::string url = endpoint_url(record, record.usage_path);
            const std::string key_fp = Store::key_fingerprint(key);
            run_in_background<QuotaReply>(
                this, [url, key] { return quota_reply(http_get_json(url, key, 12)); },
                [this, id, key_fp](QuotaReply got) { usage().quota_done(id, got.percent, got.status, key_fp); });
        });
    // The command line, Codex itself or an editor may change the files while the window is open.
    outside_watch_ = new OutsideWatch(
        this, {[this] {
                   const std::filesystem::path& file = this->store().path;
                   std::vector<std::filesystem::path> places{file.parent_path(), file};
                   if (const auto& home = session().home) {
                       places.push_back(*home);
                       places.push_back(*home / "auth.json");
                       places.push_back(*home / "config.toml");
                   }
                   return places;
               },
               [this] { return idle(); }, guarded("outside_changes", [this] { session().notice_outside_changes(); })});
    outside_watch_->rearm();
    quit_program = [] { QCoreApplication::quit(); };
    tray_ = new TrayIcon(*this, {[this] { show_window(); }, [this] { quit_from_tray(); }, [this] { return !idle(); }},
                         this);
    settings_page_->set_tray_available(tray_->available());
    show_tab(u8("switch"));
    if (options.check_update) after(options.update_check_delay_ms, "check_update_bg", [this] { check_update_bg(); });
    usage().usage_name.clear();
    usage_page_->show_usage_message(tr("尚未查詢。按右上「查詢」可看目前的用量與剩餘額度。").toStdString());
    if (options.first_run) after(120, "first_run", [this] { session().first_run(); });
}

App::~App() {
    // The handler set in the constructor captures this window. Left in place, it would call into a
    // destroyed object at the next unexpected error.
    if (Application* application = Application::instance()) application->set_error_handler(nullptr);
}

Host& App::host() { return *host_; }

// ---------------------------------------------------------------- layout

void App::build_header(QWidget* header) {
    header->setObjectName(u8("header"));
    paint(header, qcolor(BG));
    auto* box = column(header, 20, 13, 20, 8, 3);
    QLabel* title = plain_label(header, QString::fromUtf8(APP_NAME), fonts().f_h1, qcolor(BG), qcolor(TXT));
    title->setObjectName(u8("title"));
    box->addWidget(title);
    QLabel* subtitle =
        plain_label(header, tr("切換 Codex 的登入身分與呼叫節點"), fonts().f_small, qcolor(BG), qcolor(SUB));
    subtitle->setObjectName(u8("subtitle"));
    box->addWidget(subtitle);
}

void App::build_update_bar(QWidget* parent) {
    // The holder carries the banner's place between header and tabs; the banner is the framed part.
    update_bar_ = new QWidget(parent);
    update_bar_->setObjectName(u8("update_bar"));
    paint(update_bar_, qcolor(BG));
    auto* holder = column(update_bar_, 20, 0, 20, 8);

    auto* border = new QFrame(update_bar_);
    paint(border, qcolor("#cfdcf7"));
    auto* border_box = column(border, 1, 1, 1, 1);
    holder->addWidget(border);

    auto* banner = new QFrame(border);
    banner->setObjectName(u8("update_banner"));
    paint(banner, qcolor("#eef4ff"));
    auto* line = row(banner, 0, 0, 0, 0);
    border_box->addWidget(banner);

    update_msg_ = plain_label(banner, QString(), fonts().f_bold, qcolor("#eef4ff"), qcolor("#1b4fd8"));
    update_msg_->setObjectName(u8("update_msg"));
    update_msg_->setContentsMargins(14, 9, 0, 9);
    update_msg_->setWordWrap(true);  // a long message wraps instead of running under the buttons
    line->addWidget(update_msg_, 1);

    FlatButton* open = make_button(banner, tr("前往下載頁"), [this] { open_update_page(); }, fonts().f_small,
                                   {.primary = true, .padx = 13, .pady = 4});
    open->setObjectName(u8("update_open"));
    FlatButton* dismiss =
        make_button(banner, tr("知道了"), [this] { dismiss_update(); }, fonts().f_small, {.padx = 11, .pady = 4});
    dismiss->setObjectName(u8("update_dismiss"));
    line->addWidget(pad(open, 0, 7, 8, 7), 0, Qt::AlignVCenter);
    line->addWidget(pad(dismiss, 0, 7, 12, 7), 0, Qt::AlignVCenter);
    update_bar_->hide();
}

void App::build_tabs(QWidget* wrap) {
    wrap->setObjectName(u8("tab_wrap"));
    paint(wrap, qcolor(BG));
    auto* box = column(wrap, 20, 0, 20, 0);
    auto* strip = new QWidget(wrap);
    paint(strip, qcolor(BG));
    auto* tabs_row = row(strip, 0, 0, 0, 0);
    const std::pair<const char*, const char*> labels[] = {{"switch", QT_TR_NOOP("切換")},
                                                          {"nodes", QT_TR_NOOP("帳號與節點")},
                                                          {"skill", "Skill"},
                                                          {"settings", QT_TR_NOOP("設定")},
                                                          {"usage", QT_TR_NOOP("用量")}};
    for (const auto& [key_text, caption] : labels) {
        const QString key = u8(key_text);
        auto* holder = new ClickFrame(strip);
        holder->setObjectName(u8("tab_") + key);
        paint(holder, qcolor(BG));
        auto* holder_box = column(holder, 0, 0, 0, 0);
        auto* text = new HoverLabel(tr(caption), holder);
        text->setObjectName(u8("tab_label_") + key);
        text->setTextFormat(Qt::PlainText);
        text->setFont(fonts().f_bold);
        text->setContentsMargins(26, 9, 26, 9);
        text->setCursor(Qt::PointingHandCursor);
        paint(text, qcolor(BG), qcolor(SUB));
        auto* underline = new QWidget(holder);
        underline->setObjectName(u8("tab_line_") + key);
        underline->setFixedHeight(3);
        paint(underline, qcolor(BORDER));
        holder_box->addWidget(text);
        holder_box->addWidget(underline);
        tabs_row->addWidget(holder);

        holder->on_press = [this, key] { show_tab(key); };
        text->on_press = [this, key] { show_tab(key); };
        text->on_enter = [this, key] { paint_tab(key, true); };
        text->on_leave = [this, key] { paint_tab(key, false); };
        tabs_[key] = Tab{holder, text, underline};
    }
    tabs_row->addStretch(1);
    box->addWidget(strip);
    auto* rule = new QWidget(wrap);
    rule->setObjectName(u8("tab_rule"));
    rule->setFixedHeight(1);
    paint(rule, qcolor(BORDER));
    box->addWidget(rule);
}

QWidget* App::build_log(QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(u8("log_frame"));
    paint(frame, qcolor(BG));
    auto* box = column(frame, 20, 6, 20, 16, 6);
    QLabel* caption = plain_label(frame, tr("操作紀錄"), fonts().f_label, qcolor(BG), qcolor(SUB));
    caption->setObjectName(u8("log_caption"));
    box->addWidget(caption);

    log_box_ = new LogBox(frame);
    log_box_->setObjectName(u8("log_box"));
    log_box_->setFont(fonts().f_mono_s);
    log_box_->setFrameShape(QFrame::NoFrame);
    log_box_->setReadOnly(true);
    log_box_->setLineWrapMode(QTextEdit::WidgetWidth);
    log_box_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    log_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_box_->document()->setDocumentMargin(0);
    QPalette pal = log_box_->palette();
    for (auto role : {QPalette::Base, QPalette::Window}) pal.setColor(role, qcolor(LOG_BG));
    for (auto role : {QPalette::Text, QPalette::WindowText}) pal.setColor(role, qcolor(LOG_FG));
    log_box_->setPalette(pal);
    log_box_->setAutoFillBackground(true);
    // Four lines, each with one extra pixel above and below, plus the padding.
    const int line_height = QFontMetrics(fonts().f_mono_s).lineSpacing() + 2;
    log_box_->setFixedHeight(4 * line_height + 20);
    box->addWidget(log_box_);
    return frame;
}

// ---------------------------------------------------------------- tabs

void App::paint_tab(const QString& key, bool hover) {
    const auto it = tabs_.find(key);
    // A key without a tab is ignored.
    if (it == tabs_.end()) return;
    const bool active = key == active_tab_;
    // The active tab keeps its colour under the pointer.
    const char* fg = active ? ACCENT : hover ? TXT : SUB;
    paint(it->second.label, qcolor(BG), qcolor(fg));
    // The underline does not react to the pointer: over an inactive tab the text changes from SUB
    // to TXT while the line stays BORDER.
    paint(it->second.line, qcolor(active ? ACCENT : BORDER));
}

// Also runs when the shown tab is pressed again, and then takes the page back to its top. A key
// without a page hides all pages.
void App::show_tab(const QString& key) {
    // Set before the loop, because paint_tab compares each key with it; set later, the old tab
    // would be painted as the chosen one.
    active_tab_ = key;
    for (const QString& k : tab_keys()) paint_tab(k, false);
    for (const auto& [k, page] : pages_) page->setVisible(k == key);
    // The router runs and logs on its own: its card is read again whenever it comes into view.
    if (key == u8("settings") && settings_page_) settings_page_->refresh_router();
    page_area_->verticalScrollBar()->setValue(0);
    // The bar's range is worked out again a little later, when the layout of the page just shown
    // has had time to settle.
    after(20, "sync_scroll", [this] { sync_scroll(); });
}

// ---------------------------------------------------------------- log, busy, url

void App::log(const QString& message) {
    QTextDocument* doc = log_box_->document();
    QTextCursor cursor(doc);
    // Writing goes through a cursor of its own at the end of the document, so the place where the
    // user last clicked in the log does not matter.
    cursor.movePosition(QTextCursor::End);

    QTextBlockFormat block;
    block.setTopMargin(1);
    block.setBottomMargin(1);
    QTextCharFormat plain;
    plain.setForeground(qcolor(LOG_FG));
    QTextCharFormat stamp = plain;
    stamp.setForeground(qcolor(TIME_COLOR));

    QString text = message;
    // The pair is replaced first; the other way round, "\r\n" would turn into two line breaks.
    // "a\r\nb\rc" becomes "a\nb\nc" and so three lines.
    text.replace(u8("\r\n"), u8("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // An empty document already holds one block, which the first entry takes over; inserting
    // another would leave a blank line at the top.
    if (doc->isEmpty()) {
        cursor.setBlockFormat(block);
    } else {
        cursor.insertBlock(block, plain);
    }
    cursor.insertText(QTime::currentTime().toString(u8("HH:mm:ss")) + u8("   "), stamp);
    // split() returns at least one element, even for an empty message, so front() is valid. Only
    // the first line of a message carries the time.
    cursor.insertText(lines.front(), plain);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        cursor.insertBlock(block, plain);
        cursor.insertText(lines[i], plain);
    }
    // Moves the visible cursor to the end, so a new entry brings the log back to its last line
    // even if the user had scrolled up.
    log_box_->setTextCursor(cursor);
    log_box_->ensureCursorVisible();
    // Show the line now even if the caller keeps the UI thread busy: only layout and painting run here,
    // never timers or results posted by other threads.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Comes after the layout requests, so that painting uses the new positions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void App::set_busy(bool busy) {
    busy_ = busy;
    switch_page_->set_busy(busy);
    if (busy) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
    if (tray_) tray_->rebuild();
}

bool App::idle() const { return !busy_ && QApplication::activeModalWidget() == nullptr; }

// ---------------------------------------------------------------- tray

void App::show_window() {
    // A dialog closed while the window was in the tray would otherwise count as the last window.
    QApplication::setQuitOnLastWindowClosed(true);
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void App::quit_from_tray() {
    quitting_ = true;
    QApplication::setQuitOnLastWindowClosed(true);
    close();
    // A window already in the tray closes without ending the event loop.
    quit_program();
}

void App::closeEvent(QCloseEvent* event) {
    if (!close_hides_to_tray(store().close_to_tray(), tray_ && tray_->available(), quitting_)) {
        // Also when the window came back from the tray by other means than show_window.
        QApplication::setQuitOnLastWindowClosed(true);
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    QApplication::setQuitOnLastWindowClosed(false);
    hide();
    tray_->tell_hidden();
}

// Strict parsing refuses malformed text instead of repairing it. A "file:" address fails on its
// scheme, and a bare "https:" on its missing host.
bool url_openable(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u8("https") || scheme == u8("http")) && !parsed.host().isEmpty();
}

void App::open_url(const QString& url) {
    // Addresses can come from a fetched page: only web addresses go to the desktop, never files or
    // other protocol handlers.
    if (!url_openable(url)) return;
    QDesktopServices::openUrl(QUrl(url));
}

void App::refresh() { session().refresh(); }

void App::show_home(const std::filesystem::path& home) {
    switch_page_->show_home(home);
    // The watched places depend on the home, so they are taken again here. The watch is created
    // after the pages and may not exist yet.
    if (outside_watch_) outside_watch_->rearm();
}

void App::show_state(const CodexState& state) { switch_page_->show_state(state); }

void App::rebuild_mode_buttons() {
    switch_page_->rebuild_mode_buttons();
    // Called by every refresh, once the state is read and the accounts learned: the tray menu follows.
    if (tray_) tray_->rebuild();
}

void App::rebuild_endpoint_list() {
    if (nodes_page_) nodes_page_->rebuild_endpoint_list();
}

void App::refresh_skill() {
    // Without a home there is no status to read, and the page keeps what it showed before.
    if (!skill_page_ || !session().home) return;
    skill_page_->show_status(skill_status_view(*session().home));
}

void App::show_env_inject(bool on) {
    if (skill_page_) skill_page_->set_env_inject(on);
}

// The qualified name is needed: inside the class, refresh_saver alone finds this member, which
// takes no argument, and hides the free function. The same goes for maybe_auto_enable_saver.
void App::refresh_saver() { tollvane::refresh_saver(session()); }

void App::maybe_auto_enable_saver() { tollvane::maybe_auto_enable_saver(session()); }

void App::refresh_router() {
    if (settings_page_) settings_page_->refresh_router();
}

void App::show_saver(bool ticked, const SaverStatus& status) {
    if (settings_page_) settings_page_->show_saver(ticked, status);
}

void App::refresh_quotas() { usage().refresh_quotas(); }

void App::fetch_usage() { usage().fetch_usage(); }

QuotaBadge App::quota_for(const Endpoint& record) const {
    QuotaBadge badge = usage_ ? usage_->quota_for(&record) : QuotaBadge{};
    // A key the running router saw refused is shown like one the quota request saw refused.
    if (router::refused_key_ids(store_->path).contains(record.id)) badge.status = QuotaStatus::bad_key;
    return badge;
}

void App::forget_quota(const std::string& ep_id) { usage().forget_quota(ep_id); }

// The window is the timer's context object, so a call still waiting when the window is destroyed
// is dropped; `fn` may therefore capture the window.
void App::after(int ms, const std::string& what, std::function<void()> fn) {
    QTimer::singleShot(ms, this, guarded(what, std::move(fn)));
}

// ---------------------------------------------------------------- unexpected errors

void App::report_callback_exception(std::exception_ptr error, const std::string& where) {
    const std::string text = error_text(error);
    try {
        log(tr("⚠ 程式內部錯誤：%1").arg(QString::fromStdString(text)));
        const std::vector<std::string> trace = trace_lines(error, where);
        const std::size_t first = trace.size() > 6 ? trace.size() - 6 : 0;
        for (std::size_t i = first; i < trace.size(); ++i) log(u8("    ") + QString::fromStdString(trace[i]));
    } catch (...) {
    }
    try {
        host().error(
            tr("程式內部錯誤，這個動作沒有完成：\n\n%1\n\n詳細內容已寫進下方的操作紀錄，回報問題時請一併附上。")
                .arg(QString::fromStdString(text))
                .toStdString());
    } catch (...) {
    }
}

// ---------------------------------------------------------------- page area

QWidget* App::build_page_area() {
    page_area_ = new QScrollArea(this);
    page_area_->setObjectName(u8("page_area"));
    page_area_->setFrameShape(QFrame::NoFrame);
    page_area_->setWidgetResizable(true);
    page_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (QStyle* style = themed_style()) page_area_->verticalScrollBar()->setStyle(style);
    paint(page_area_, qcolor(BG));
    paint(page_area_->viewport(), qcolor(BG));

    // Made without a parent, as setWidget below hands it to the scroll area, which then owns it.
    // Its layout must be set before that call, and the constructor later adds the pages to it.
    page_host_ = new QWidget();
    page_host_->setObjectName(u8("page_host"));
    paint(page_host_, qcolor(BG));
    column(page_host_, 0, 0, 0, 0);
    page_area_->setWidget(page_host_);
    // A page that grows or shrinks re-synchronises the scroll bar.
    page_host_->installEventFilter(this);
    // One wheel handler for every window of the program.
    qApp->installEventFilter(this);
    return page_host_;
}

void App::sync_scroll() {
    // Activating the layout first brings the host's size hints up to date. The scroll area then
    // reads them while handling the request, which sendEvent delivers at once instead of queueing
    // it.
    if (QLayout* layout = page_host_->layout()) layout->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(page_area_, &request);
}

QWidget* App::widget_at(const QPoint& global) const { return QApplication::widgetAt(global); }

bool App::wheel_should_scroll(const QWidget* widget) const {
    if (!widget) return false;
    if (widget->window() != this) return false;  // dialogs, drop-down lists and other windows scroll themselves
    // The widget under the pointer is usually the log's viewport, a child of log_box_, so
    // comparing with the box alone would not be enough.
    if (widget == log_box_ || log_box_->isAncestorOf(widget)) return false;
    return true;
}

// Returns true when the turn is used up, which eventFilter passes on to stop the event. A
// drop-down box or number field on a page therefore does not change its value when the user
// scrolls across it.
bool App::handle_wheel(const QWidget* under, int delta) {
    if (!wheel_should_scroll(under)) return false;
    QScrollBar* bar = page_area_->verticalScrollBar();
    if (bar->maximum() <= bar->minimum()) return true;  // the page fits: nothing to scroll
    const int steps = wheel_steps(wheel_remainder, delta);
    if (steps != 0) {
        // One step is a tenth of the visible height: at 600 pixels, two steps up lower the value
        // by 120. The minimum of 1 keeps a very low viewport from giving a step of zero, and
        // setValue holds the result within the bar's range.
        const int unit = std::max(1, page_area_->viewport()->height() / 10);
        bar->setValue(bar->value() - steps * unit);
    }
    return true;
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    // Each turn of the wheel is seen once, where it reaches a window; the widget under the pointer then
    // decides, not the widget that would receive it.
    if (event->type() == QEvent::Wheel && watched->isWindowType()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        // A purely sideways turn has no vertical part and goes on to its widget untouched.
        if (delta == 0) return false;
        return handle_wheel(widget_at(wheel->globalPosition().toPoint()), delta);
    }
    if (watched == page_host_ && event->type() == QEvent::LayoutRequest) {
        // Let the layout settle first, then follow the new height.
        QTimer::singleShot(0, this, [this] { sync_scroll(); });
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tollvane
