#include "ui/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

#include "environment/app_paths.h"
#include "environment/constants.h"
#include "maintenance/open_folders.h"
#include "net/update.h"
#include "policies/saver.h"
#include "router/route_log.h"
#include "store/store.h"
#include "switching/router_card.h"
#include "switching/session.h"
#include "switching/tray_menu.h"
#include "switching/workflows.h"
#include "ui/page_context.h"
#include "ui/router_queue.h"
#include "ui/widgets.h"
#include "util/i18n.h"
#include "util/paths.h"

namespace tollvane {
namespace {

// A frame with a 1-pixel outline in `border` around a filled inside; returns the inside.
QFrame* outlined(QWidget* parent, QVBoxLayout* into, const char* border, const char* fill, const char* name) {
    // `parent` should be the widget that `into` lays out. The object name goes on the outer frame,
    // not on the returned one, and callers put their own layout on the returned frame, so none is
    // set here.
    auto* outer = new QFrame(parent);
    outer->setObjectName(u8(name));
    paint(outer, qcolor(border));
    auto* outer_box = new QVBoxLayout(outer);
    // These margins are the outline: the inner frame covers everything else, leaving one pixel of
    // the outer colour visible on each side.
    outer_box->setContentsMargins(1, 1, 1, 1);
    outer_box->setSpacing(0);
    auto* inner = new QFrame(outer);
    paint(inner, qcolor(fill));
    outer_box->addWidget(inner);
    into->addWidget(outer);
    return inner;
}

const char* const TIP_BG = "#eefaf4";
const char* const TIP_BORDER = "#c3e8d8";
const char* const TIP_SIGN = "#046c4e";
const char* const TIP_TEXT = "#0d4a35";
// Shared by the saver's settings box and the router's log; the log also sets it in its palette so
// that the text area blends with its frame.
const char* const SETTINGS_BG = "#f4f6f9";
// Lines of the router's log the card shows.
const int ROUTER_LOG_LINES = 6;
// After a start, the router takes its lock within moments; the card looks again then.
const int ROUTER_START_CHECK_MS = 1500;

}  // namespace

SettingsPage::SettingsPage(PageContext& context, UpdateChecker& updater, std::filesystem::path router_program,
                           QWidget* parent)
    : QWidget(parent), context_(context), updater_(updater), router_program_(std::move(router_program)) {
    setObjectName(u8("settings_page"));
    paint(this, qcolor(BG));
    build_saver_card();
    build_router_card();
    build_tray_card();
    build_version_card();
    build_language_card();
    build_store_card();
}

// The saver's card: the state of config.toml in the head row, what the saver does, the two settings it
// writes and the box that turns it on and off.
void SettingsPage::build_saver_card() {
    const FontSet& fonts = context_.fonts();
    Card saver = make_card(this, tr("省額度設定"), fonts);
    saver.frame->setObjectName(u8("saver_card"));
    saver_status_ = plain_label(saver.head, QString(), fonts.f_bold, qcolor(CARD), qcolor(MUTED));
    saver_status_->setObjectName(u8("saver_status"));
    add_right(saver.head, saver_status_);

    auto* body = new QVBoxLayout(saver.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    QFrame* tip = outlined(saver.body, body, TIP_BORDER, TIP_BG, "saver_tip");
    auto* tip_box = new QHBoxLayout(tip);
    tip_box->setContentsMargins(0, 0, 0, 0);
    tip_box->setSpacing(0);
    QLabel* sign = plain_label(tip, u8("$"), fonts.f_bold, qcolor(TIP_BG), qcolor(TIP_SIGN));
    sign->setContentsMargins(14, 11, 9, 11);
    tip_box->addWidget(sign, 0, Qt::AlignTop);
    QLabel* tip_text =
        plain_label(tip, tr("調低上下文上限讓 Codex 更早壓縮對話，同樣額度可多用約 1.5~2 倍，對回答品質影響很小。"),
                    fonts.f_label, qcolor(TIP_BG), qcolor(TIP_TEXT));
    tip_text->setObjectName(u8("saver_tip_text"));
    tip_text->setWordWrap(true);
    tip_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tip_text->setContentsMargins(0, 10, 12, 10);
    tip_box->addWidget(tip_text, 1);

    body->addSpacing(12);
    QFrame* settings = outlined(saver.body, body, BORDER, SETTINGS_BG, "saver_settings");
    auto* settings_box = new QVBoxLayout(settings);
    settings_box->setContentsMargins(13, 10, 13, 10);
    settings_box->setSpacing(0);
    for (const auto& [key, value] : SAVER_SETTINGS) {
        QLabel* line = plain_label(settings, qs(key) + u8(" = ") + QString::number(value), fonts.f_mono_s,
                                   qcolor(SETTINGS_BG), qcolor(TXT));
        line->setObjectName(u8("saver_setting"));
        settings_box->addWidget(line);
    }

    body->addSpacing(12);
    saver_box_ = make_check_box(saver.body, tr("啟用省額度設定（預設開啟，需重開 Codex 生效）"), fonts.f_body);
    saver_box_->setObjectName(u8("saver_box"));
    saver_box_->setChecked(true);  // on until the first refresh shows the file
    body->addWidget(saver_box_, 0, Qt::AlignLeft);
    // toggled, not clicked: the refresh sets the box too, and the workflow tells the two apart.
    connect(saver_box_, &QCheckBox::toggled, this, [this](bool on) { saver_toggled(on); });
}

// The qualified name reaches the workflow function; unqualified, it would find this method, which
// hides it.
void SettingsPage::saver_toggled(bool on) { tollvane::saver_toggled(context_.session(), on); }

void SettingsPage::show_saver(bool ticked, const SaverStatus& status) {
    // When the tick differs, setChecked emits toggled and saver_toggled runs inside this call,
    // before the new status text is set. When it is the same, no signal is sent.
    saver_box_->setChecked(ticked);
    saver_status_->setText(qs(status.text));
    paint(saver_status_, qcolor(CARD), qcolor(tone_color(status.tone)));
}

// ---------------------------------------------------------------- "本機路由"

void SettingsPage::build_router_card() {
    const FontSet& fonts = context_.fonts();
    Card card = make_card(this, tr("本機路由"), fonts);
    card.frame->setObjectName(u8("router_card"));
    auto* buttons = new QWidget(card.head);
    paint(buttons, qcolor(CARD));
    auto* buttons_row = row(buttons, 0, 0, 0, 0, 8);
    const ButtonOptions small{.padx = 13, .pady = 5};
    router_start_ = make_button(
        buttons, tr("啟動路由"), [this] { start_router(); }, fonts.f_small, small);
    router_start_->setObjectName(u8("router_start"));
    router_off_ = make_button(
        buttons, tr("關閉本機路由"), [this] { turn_router_off(); }, fonts.f_small, small);
    router_off_->setObjectName(u8("router_off"));
    router_on_ = make_button(buttons, tr("開啟本機路由"), [this] { turn_router_on(); }, fonts.f_small,
                             {.primary = true, .padx = 13, .pady = 5});
    router_on_->setObjectName(u8("router_on"));
    for (FlatButton* button : {router_start_, router_off_, router_on_}) buttons_row->addWidget(button);
    add_right(card.head, buttons);

    auto* body = column(card.body, 0, 0, 0, 0);
    router_status_ = wrap_label(card.body, QString(), 740, fonts.f_bold, qcolor(CARD), qcolor(TXT));
    router_status_->setObjectName(u8("router_status"));
    body->addWidget(router_status_);
    body->addSpacing(6);
    router_runner_ = wrap_label(card.body, QString(), 740, fonts.f_label, qcolor(CARD), qcolor(MUTED));
    router_runner_->setObjectName(u8("router_runner"));
    body->addWidget(router_runner_);

    body->addSpacing(12);
    router_queue_ = new RouterQueuePanel(context_, card.body);
    body->addWidget(router_queue_);

    body->addSpacing(12);
    QFrame* box = outlined(card.body, body, BORDER, SETTINGS_BG, "router_log_box");
    auto* box_layout = column(box, 0, 0, 0, 0);
    router_log_ = new QPlainTextEdit(box);
    router_log_->setObjectName(u8("router_log"));
    router_log_->setReadOnly(true);
    router_log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    router_log_->setFrameShape(QFrame::NoFrame);
    router_log_->setFont(fonts.f_mono_s);
    router_log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    router_log_->setPlaceholderText(tr("路由還沒有紀錄。"));
    QPalette pal = router_log_->palette();
    for (auto role : {QPalette::Base, QPalette::Window}) pal.setColor(role, qcolor(SETTINGS_BG));
    for (auto role : {QPalette::Text, QPalette::WindowText}) pal.setColor(role, qcolor(TXT));
    pal.setColor(QPalette::PlaceholderText, qcolor(MUTED));
    router_log_->setPalette(pal);
    router_log_->document()->setDocumentMargin(8);
    // Six lines, the margins and a horizontal bar for long lines.
    const int line = QFontMetrics(fonts.f_mono_s).lineSpacing();
    router_log_->setFixedHeight(ROUTER_LOG_LINES * line + 16 + router_log_->horizontalScrollBar()->sizeHint().height());
    box_layout->addWidget(router_log_);

    body->addSpacing(9);
    QLabel* note = wrap_label(card.body,
                              tr("開啟後 Codex 只連到這台電腦上的路由，由路由轉送到目前的節點並加上 Key；"
                                 "之後在首頁切換節點不必重新啟動 Codex。路由要一直執行才收得到請求。"),
                              740, fonts.f_label, qcolor(CARD), qcolor(MUTED));
    note->setObjectName(u8("router_note"));
    body->addWidget(note);
    refresh_router();
}

void SettingsPage::refresh_router() {
    Session& session = context_.session();
    const CodexState* state = session.state_obj ? &*session.state_obj : nullptr;
    const bool running = router::router_running(context_.store().path);
    const RouterCardState card = router_card(state, context_.store(), running, !router_program_.empty());
    router_status_->setText(qs(card.status));
    paint(router_status_, qcolor(CARD), qcolor(card.status_tone == Tone::muted ? TXT : tone_color(card.status_tone)));
    router_runner_->setText(qs(card.runner));
    paint(router_runner_, qcolor(CARD), qcolor(tone_color(card.runner_tone)));
    router_on_->setEnabled(card.can_turn_on);
    // A primary button that cannot be clicked would look like the one thing to do.
    if (card.can_turn_on) {
        router_on_->set_colors(qcolor(ACCENT), qcolor(PRIMARY_HOVER), qcolor(PRIMARY_FG));
    } else {
        router_on_->set_colors(qcolor(BTN), qcolor(BTN_HOVER), qcolor(TXT));
    }
    router_off_->setEnabled(card.can_turn_off);
    router_start_->setVisible(card.show_start);
    router_start_->setEnabled(card.can_start);

    QStringList lines;
    for (const std::string& text : router::log_tail(router::log_path_for(context_.store().path), ROUTER_LOG_LINES))
        lines << qs(text);
    const QString text = lines.join(u8("\n"));
    if (router_log_->toPlainText() != text) router_log_->setPlainText(text);
    router_queue_->refresh_queue();
    router_queue_->refresh_health(true);
}

void SettingsPage::turn_router_on() {
    Session& session = context_.session();
    // Codex is pointed at the router first; if route_on reports false, no router is started.
    if (!route_on(session, std::nullopt)) return;
    // A router already running for this store is kept, and an empty router_program_ skips the
    // start. In both cases Codex has still been switched over.
    if (!router_program_.empty() && !router::router_running(context_.store().path)) start_router();
}

void SettingsPage::turn_router_off() { route_off(context_.session()); }

void SettingsPage::start_router() {
    // Success only means the start was made; the new process may not hold its lock yet. Hence a
    // second look after 1500 ms, while the refresh below runs at once whether or not the start
    // worked. The delayed call captures this page, relying on after() running nothing once the
    // window is gone.
    if (tollvane::start_router(context_.session(), router_program_))
        context_.after(ROUTER_START_CHECK_MS, "refresh_router", [this] { refresh_router(); });
    refresh_router();
}

// ---------------------------------------------------------------- "系統匣"

void SettingsPage::build_tray_card() {
    const FontSet& fonts = context_.fonts();
    Card card = make_card(this, tr("系統匣"), fonts);
    card.frame->setObjectName(u8("tray_card"));
    auto* body = column(card.body, 0, 0, 0, 0);
    tray_box_ = make_check_box(card.body, tr("關閉視窗時縮到系統匣，不結束程式"), fonts.f_body);
    tray_box_->setObjectName(u8("tray_box"));
    body->addWidget(tray_box_, 0, Qt::AlignLeft);
    // clicked, not toggled: only the user's click stores the flag.
    connect(tray_box_, &QCheckBox::clicked, this, [this](bool on) {
        context_.store().set_close_to_tray(on);
        context_.session().host.log(on ? tr("關閉視窗時縮到系統匣：開啟").toStdString()
                                        : tr("關閉視窗時縮到系統匣：關閉").toStdString());
    });
    body->addSpacing(9);
    tray_note_ = wrap_label(card.body, QString(), 740, fonts.f_label, qcolor(CARD), qcolor(MUTED));
    tray_note_->setObjectName(u8("tray_note"));
    body->addWidget(tray_note_);
    set_tray_available(false);
}

void SettingsPage::set_tray_available(bool available) {
    const TrayCloseOption option = tray_close_option(available, context_.store().close_to_tray());
    tray_box_->setEnabled(option.enabled);
    tray_box_->setChecked(option.checked);
    tray_note_->setText(qs(option.note));
}

// ---------------------------------------------------------------- "版本"

void SettingsPage::update_check_toggled() { updater_.update_check_toggled(update_check_box_->isChecked()); }

void SettingsPage::build_version_card() {
    const FontSet& fonts = context_.fonts();
    Card card = make_card(this, tr("版本"), fonts);
    card.frame->setObjectName(u8("version_card"));
    FlatButton* check = make_button(card.head, tr("檢查更新"), [this] { updater_.check_update_bg(true); },
                                    fonts.f_small, {.padx = 13, .pady = 5});
    check->setObjectName(u8("check_update"));
    add_right(card.head, check);

    auto* body = new QVBoxLayout(card.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    QLabel* version =
        plain_label(card.body, tr("目前版本 v%1").arg(qs(APP_VERSION)), fonts.f_bold, qcolor(CARD), qcolor(TXT));
    version->setObjectName(u8("current_version"));
    body->addWidget(version);

    body->addSpacing(8);
    update_check_box_ = make_check_box(card.body, tr("啟動時檢查有沒有新版本"), fonts.f_body);
    update_check_box_->setObjectName(u8("update_check_box"));
    update_check_box_->setChecked(context_.store().update_check_enabled());
    body->addWidget(update_check_box_, 0, Qt::AlignLeft);
    // clicked, not toggled: only the user's click stores the flag.
    connect(update_check_box_, &QCheckBox::clicked, this, [this] { update_check_toggled(); });

    body->addSpacing(9);
    QLabel* note = plain_label(card.body,
                               tr("只會連到 %1 讀取下載連結的檔名來比對版本，不會上傳任何東西，也不會自動下載或安裝。\n"
                                  "有新版時上面會出現提示條，按「前往下載頁」自己下載新的壓縮檔。")
                                   .arg(qs(UPDATE_PAGE)),
                               fonts.f_label, qcolor(CARD), qcolor(MUTED));
    note->setObjectName(u8("version_note"));
    note->setWordWrap(true);
    note->setMaximumWidth(740);
    body->addWidget(note);
}

// ---------------------------------------------------------------- "語言"

namespace {
// The choices in the order shown, as the store keeps them ("": the system's language).
const char* const LANGUAGE_WORDS[] = {"", "zh", "en"};
}  // namespace

void SettingsPage::build_language_card() {
    const FontSet& fonts = context_.fonts();
    Card card = make_card(this, tr("語言"), fonts);
    card.frame->setObjectName(u8("language_card"));
    language_box_ = new QComboBox(card.head);
    language_box_->setObjectName(u8("language_box"));
    language_box_->setFont(fonts.f_body);
    style_combo(language_box_);
    // A language's own name reads the same in every language.
    language_box_->addItems({tr("跟隨系統"), u8("繁體中文"), u8("English")});
    const std::string stored = context_.store().language_setting();
    const auto chosen = parse_language(stored);
    language_box_->setCurrentIndex(!chosen ? 0 : *chosen == Language::chinese ? 1 : 2);
    connect(language_box_, &QComboBox::activated, this, [this](int index) { language_chosen(index); });
    add_right(card.head, language_box_);

    auto* body = column(card.body, 0, 0, 0, 0);
    QLabel* note = wrap_label(card.body,
                              tr("「跟隨系統」：系統的語言是中文或沒有設定時用繁體中文，其他語言用 English。\n"
                                 "改了之後重新啟動 Tollvane 才會套用。"),
                              740, fonts.f_label, qcolor(CARD), qcolor(MUTED));
    note->setObjectName(u8("language_note"));
    body->addWidget(note);
}

void SettingsPage::language_chosen(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(LANGUAGE_WORDS))) return;
    context_.store().set_language_setting(LANGUAGE_WORDS[index]);
}

// ---------------------------------------------------------------- "設定檔位置"

void SettingsPage::build_store_card() {
    const FontSet& fonts = context_.fonts();
    Card card = make_card(this, tr("設定檔位置"), fonts);
    card.frame->setObjectName(u8("store_card"));
    FlatButton* open =
        make_button(card.head, tr("開啟資料夾"), [this] { open_store_dir(); }, fonts.f_small, {.padx = 13, .pady = 5});
    open->setObjectName(u8("store_open"));
    add_right(card.head, open);

    auto* body = column(card.body, 0, 0, 0, 0);
    QLabel* path = wrap_label(card.body, qs(native_path_text(context_.store().path)), 740, fonts.f_mono_s, qcolor(CARD),
                              qcolor(TXT));
    path->setObjectName(u8("store_path"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(path);
    body->addSpacing(9);
    // Read once: the store decided its folder before the window was built.
    const QString note =
        STORE_FALLBACK_REASON.empty()
            ? tr("記住的節點與 API Key 都在這個檔案，就放在程式旁邊。備份或清除直接處理它就好。\n"
                 "Key 用 Windows 帳號加密，整包複製到別台電腦也解不開。")
            : tr("程式旁邊不能寫入，已改存到系統資料夾：\n    %1\n把程式移到桌面或文件夾再執行，就會存在旁邊。")
                  .arg(qs(STORE_FALLBACK_REASON));
    QLabel* note_label = wrap_label(card.body, note, 740, fonts.f_label, qcolor(CARD), qcolor(MUTED));
    note_label->setObjectName(u8("store_note"));
    body->addWidget(note_label);
}

// Qualified for the same reason as the saver's workflow: the method has the free function's name.
void SettingsPage::open_store_dir() { tollvane::open_store_dir(context_.session()); }

}  // namespace tollvane
