// Opens the real main window once per case and saves a picture of every tab, at the initial size and
// at the minimum size, as "{case}_{width}x{height}_{tab}.png" in the folder given on the command line.
// scripts/screenshots runs it under Xvfb.
//
// A case prepares what the window will find (a Codex home under a fresh HOME) and may touch the window
// after it is built. Every case gets its own profile store in its HOME; the first-run sequence runs when
// the case made a Codex home (without one it would stop at the folder chooser). Nothing here touches the
// network. Add cases to the table below.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "endpoints/web_addresses.h"
#include "environment/app_paths.h"
#include "environment/language.h"
#include "platform/platform.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/loopback_server.h"
#include "ui/app.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/nodes_page.h"
#include "ui/switch_page.h"
#include "ui/theme.h"
#include "ui/translation.h"
#include "ui/usage_page.h"
#include "ui/widgets.h"
#include "util/paths.h"

namespace fs = std::filesystem;
using namespace tollvane;

namespace {

// One row of the table in cases(). The rows are filled in by position, so the field order matters,
// and a row may end after `decorate` because the last two fields have defaults. run() tests each
// function before calling it, so a case leaves a step out by giving nullptr. The steps run in the
// order prepare, window built, decorate, dialog, then the pictures of the tabs.
struct Case {
    // Also the name of the case's folder under "homes" and the word that selects it on the command
    // line. It has to be unique and usable in a file name: a second case of the same name would
    // wipe the first one's home and overwrite its pictures.
    const char* name;
    // Runs before the window exists; `home` is an empty folder that becomes HOME.
    std::function<void(const fs::path& home)> prepare;
    // Runs once the window is built.
    std::function<void(App& app)> decorate;
    // Quota badges per endpoint id, standing in for replies of the usage service.
    std::map<std::string, QuotaBadge> quotas = {};
    // Opens a modal dialog over the window (and waits for it); it is pictured as "{case}_dialog.png" and
    // with the screen around it as "{case}_dialog_screen.png", then closed.
    std::function<void(App& app)> dialog = nullptr;
};

// The real window, with quota badges from the case instead of the network.
class PictureApp : public App {
public:
    // The map is stored only after the App base is built. If App's constructor asks for a badge,
    // it reaches App::quota_for, because the override takes effect only once the base is complete.
    PictureApp(std::unique_ptr<Store> store, AppOptions options, std::map<std::string, QuotaBadge> quotas)
        : App(std::move(store), options), quotas_(std::move(quotas)) {}
    QuotaBadge quota_for(const Endpoint& record) const override {
        if (quotas_.empty()) return App::quota_for(record);  // the real badges, from the loopback relay
        const auto it = quotas_.find(record.id);
        return it == quotas_.end() ? QuotaBadge{} : it->second;
    }

private:
    std::map<std::string, QuotaBadge> quotas_;
};

// A part of the window, found by its object name.
template <typename T = QWidget>
T* part(App& app, const char* name) {
    // The search covers all descendants and yields null unless both the name and the type match.
    // Callers use the result directly, so the names they pass must agree with the object names set
    // in the UI code.
    return app.findChild<T*>(QString::fromUtf8(name));
}

// Waits a fixed time while handling events in slices of at most 10 ms; it does not stop early when
// the queue is empty. Timers that fall due in that time, and the layout and paint events they
// cause, are handled before the next picture.
void settle(int ms = 60) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The shared widgets on a page that is still empty, so their look can be checked before it exists.
void widget_sampler(App& app) {
    // The sampler goes onto the nodes tab, so its widgets appear in that tab's pictures. They are
    // built with the page or one another as parent, which leaves their deletion to Qt when the
    // window goes.
    QWidget* page = part(app, "page_nodes");
    Card state = make_card(page, QStringLiteral("目前狀態"), app.fonts());
    add_right(state.head, make_button(state.head, QStringLiteral("重新整理"), nullptr, app.fonts().f_small,
                                      {.padx = 11, .pady = 5}));
    add_right(state.head, pad(make_button(state.head, QStringLiteral("更換模型…"), nullptr, app.fonts().f_small,
                                          {.primary = true, .padx = 11, .pady = 5}),
                              0, 0, 7, 0));
    auto* table = new QWidget(state.body);
    add_top(state.body, table);
    set_kv_rows(table,
                {{QStringLiteral("API Key"), QStringLiteral("sk-q…3f9a")},
                 {QStringLiteral("呼叫節點"), QStringLiteral("https://relay.tollvane.example/v1")},
                 {QStringLiteral("說明"), QStringLiteral("這是一段很長的說明文字，用來確認欄位值在 540 像素處換行，"
                                                         "而不是把卡片撐開或被切掉。Long values wrap as well.")}},
                app.fonts());
    Card quota = make_card(page, QStringLiteral("用量"), app.fonts(), 18);
    auto* bar = new Bar(quota.body, 10);
    add_top(quota.body, bar);
    bar->set(62.5);
    auto* links = new QWidget(quota.body);
    paint(links, qcolor(CARD));
    add_top(quota.body, pad(links, 0, 10, 0, 0));
    make_link(links, QStringLiteral("取得 API Key"), QStringLiteral("https://example.com"), app.fonts(),
              [](const QString&) {});
    make_link(links, QStringLiteral("使用說明"), QStringLiteral("https://example.com"), app.fonts(),
              [](const QString&) {});
    auto* disabled = make_button(quota.body, QStringLiteral("停用的按鈕"), nullptr, app.fonts().f_small);
    // Disabled after it is built, so that the greyed look is pictured next to the normal and
    // primary buttons above.
    disabled->setEnabled(false);
    add_top(quota.body, pad(disabled, 0, 10, 0, 0));
}

// Besides giving the fixtures their folder, this path decides the first-run sequence: run() turns
// it on exactly when the folder exists after `prepare`.
fs::path codex_in(const fs::path& home) { return home / ".codex"; }

// A relay on the loopback address for the cases that picture real requests: keys that begin with
// "sk-mock-" get a usage report in the shape the path's prefix names, others HTTP 401; "/" is a
// download page naming a newer release.
test::LoopbackServer* relay = nullptr;
// Kept outside run() because a `decorate` function receives only the window, and usage_report
// saves a picture of its own. run() sets it before the first case.
fs::path picture_dir;  // where the pictures go

// The order of the tests matters. The download page is answered before the key is looked at, so it
// needs no Authorization header; the key is checked before the path, so a bad key gets 401 on
// every usage address; the last reply serves whatever path is left.
test::HttpReply relay_answer(const test::HttpRequest& r) {
    if (r.target == "/") {
        return test::HttpReply::make(
            200, "OK", "<a href=\"Tollvane-v1.6.3.zip\">1.6.3</a> <a href=\"Tollvane-v1.7.0.zip\">1.7.0</a>",
            "text/html; charset=utf-8");
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. "Bearer
    // sk-mock-low-0123456789" passes, while "Bearer sk-revoked-0123456789" is turned away.
    if (r.header("authorization").rfind("Bearer sk-mock-", 0) != 0) {
        return test::HttpReply::make(401, "Unauthorized", R"({"error":{"message":"invalid api key"}})");
    }
    // This report has another shape than the last one: the amounts sit under "quota" as usd, used
    // and remaining, and they add up (3.5 + 16.5 = 20).
    if (r.target.rfind("/brisoltapi/", 0) == 0) {
        return test::HttpReply::json(
            R"({"user":{"name":"陳偉","account":"chen.wei"},"quota":{"usd":20,"used":3.5,"remaining":16.5},)"
            R"("today":{"requests":42,"cost_usd":0.73},"limits":{"max_concurrency":3,"rpm":120}})");
    }
    // A report with nothing but the quota: 1.1 of 10 left is 11 percent, for the badge of an
    // endpoint that is nearly used up.
    if (r.target.rfind("/low/", 0) == 0) {
        return test::HttpReply::json(R"({"openai":{"quota_usd":10,"remaining_usd":1.1}})");
    }
    // The fullest report, reached by "/qervollmapi/". Its numbers agree with each other, so the
    // page can be checked by eye: 7.85 + 2.15 = 10 dollars, 2900000 + 556789 = 3456789 tokens, and
    // 5000000 - 1543211 gives the same 3456789.
    return test::HttpReply::json(
        R"({"user":{"name":"林美玲","account":"lin.meiling","role":"student"},)"
        R"("openai":{"requests":1284,"total_tokens":3456789,"prompt_tokens":2900000,"completion_tokens":556789,)"
        R"("cost_usd":7.85,"quota_usd":10,"remaining_usd":2.15},"limits":{"max_concurrent_requests":2,"max_rpm":60},)"
        R"("local":{"quota_tokens":5000000,"remaining_tokens":1543211}})");
}

// Endpoints on the loopback relay, the first with `first_key`; Codex uses the first one.
void relay_endpoints(const fs::path& home, const std::string& first_key) {
    // The path and machine id are the ones run() passes when it builds the window's store; with
    // others the window would not find what is saved here.
    Store store(home / "tollvane" / "profiles.json", machine_id());
    EndpointList list;
    // Begins empty instead of from the store's own list, so the saved list holds just these four
    // and every address in it leads to the loopback relay.
    list.push_back(Endpoint::from_json({{"id", "qervo"},
                                        {"name", "Qervo API"},
                                        {"base_url", relay->url("/qervollmapi/v1")},
                                        {"usage_path", "/me/usage"}}));
    list.push_back(Endpoint::from_json({{"id", "brisolt"},
                                        {"name", "BrisoltAPI"},
                                        {"base_url", relay->url("/brisoltapi/v1")},
                                        {"usage_path", "/me/usage"}}));
    list.push_back(Endpoint::from_json(
        {{"id", "low"}, {"name", "快用完的節點"}, {"base_url", relay->url("/low/v1")}, {"usage_path", "/me/usage"}}));
    // The path would get the full report, but the key saved for this endpoint below lacks the
    // "sk-mock-" prefix, so the relay answers 401.
    list.push_back(Endpoint::from_json({{"id", "revoked"},
                                        {"name", "Key 失效的節點"},
                                        {"base_url", relay->url("/revoked/v1")},
                                        {"usage_path", "/me/usage"}}));
    store.save_endpoints(list);
    // `first_key` decides which picture results: "sk-mock-qervo-0123456789" brings a report,
    // "sk-rejected-0123456789" a 401.
    store.set_endpoint_key("qervo", first_key);
    store.set_endpoint_key("brisolt", "sk-mock-brisolt-0123456789");
    store.set_endpoint_key("low", "sk-mock-low-0123456789");
    store.set_endpoint_key("revoked", "sk-revoked-0123456789");
    // The same key and address go into the Codex files as into the store, so that the endpoint in
    // use and the saved one are the same.
    test::write_api_key(codex_in(home), first_key);
    test::write_codex_file(codex_in(home), "config.toml",
                           test::provider_config("qervo", relay->url("/qervollmapi/v1"), "gpt-5.6-luna", "high"));
}

// Runs the event loop until `done` or the time is up.
bool wait_for(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition that came true during the last slice still
    // counts. A false result means the time ran out.
    return done();
}

// Waits until the usage page and every badge have their replies.
void await_usage(App& app) {
    // The result is dropped on purpose of the flow: when the replies do not come within 5 seconds,
    // the pictures are taken of whatever the window shows by then.
    wait_for([&] {
        // Looked up again on each poll, since the labels in the box may have been replaced while
        // events were handled.
        const QList<QLabel*> labels = part(app, "usage_box")->findChildren<QLabel*>();
        const QString shown = labels.isEmpty() ? QString() : labels.front()->text();
        // Two separate things have to finish: the badge requests, tracked in quota_inflight, and
        // the page's own query, visible only in its first label. That label begins with one text
        // before the query and another during it, so both beginnings mean "not yet".
        return app.usage().quota_inflight.empty() && !shown.startsWith(QStringLiteral("查詢「")) &&
               !shown.startsWith(QStringLiteral("尚未查詢"));
    });
}

// Two more endpoints in the store before the window opens, one with a key, so that the card grid shows a
// second row and both hints.
void two_more_endpoints(const fs::path& home) {
    Store store(home / "tollvane" / "profiles.json", machine_id());
    // Added to the list the store already gives, so its existing endpoints stay on the grid beside
    // the new ones.
    EndpointList list = store.endpoint_list();
    list.push_back(Endpoint::from_json(
        {{"id", "node1"}, {"name", "BrisoltAPI 節點"}, {"base_url", std::string(BRISOLT_BASE_URL)}}));
    list.push_back(Endpoint::from_json(
        {{"id", "node2"}, {"name", "實驗室的中轉站（名稱很長的節點）"}, {"base_url", "https://lab.example.org/v1"}}));
    store.save_endpoints(list);
    // node2 is left without a key, which gives the grid one card of each sort.
    store.set_endpoint_key("node1", "sk-brisolt-0123456789");
}

// Every kind of row on the accounts-and-nodes page: two saved accounts, the signed-in account the user
// told the tool to forget ("記住"), an OpenAI key that looks like a relay's, endpoints with and without a
// key, with a rejected key and without a usage address.
void every_row_kind(const fs::path& home) {
    // The login is the same address that is forgotten below, so the account in use is one the
    // store does not keep.
    test::write_chatgpt_login(codex_in(home), "lin.meiling@example.com", "plus");
    test::write_codex_file(codex_in(home), "config.toml", "model = \"gpt-5.6-luna\"\n");
    Store store(home / "tollvane" / "profiles.json", machine_id());
    store.save_account("chen.wei@example.org", test::chatgpt_auth("chen.wei@example.org", "pro"), "pro");
    // An empty plan, to picture an account row that has no plan to show.
    store.save_account("lab-shared@example.edu", test::chatgpt_auth("lab-shared@example.edu", ""), "");
    store.forget_account("lin.meiling@example.com");
    // Saved as the OpenAI key although it begins like the key stored for the BrisoltAPI endpoint
    // below.
    store.set_key("openai", "sk-brisolt-0123456789abcdef");
    store.set_endpoint_key("qervo", "sk-qervo-abcdef0123456789");
    EndpointList list = store.endpoint_list();
    // Has a usage address and a key; the rejected-key badge comes from the quotas of the
    // nodes_full row, not from a request.
    list.push_back(Endpoint::from_json({{"id", "node1"},
                                        {"name", "BrisoltAPI 節點"},
                                        {"base_url", std::string(BRISOLT_BASE_URL)},
                                        {"model", "gpt-5.6-sol"},
                                        {"wire_api", "responses"},
                                        {"usage_path", "/me/usage"}}));
    // No usage_path here, and no key is stored for it either.
    list.push_back(Endpoint::from_json({{"id", "node2"},
                                        {"name", "實驗室的中轉站（名稱很長的節點）"},
                                        {"base_url", "https://lab.example.org/v1"},
                                        {"model", "gpt-5.1-codex"},
                                        {"wire_api", "responses"}}));
    store.save_endpoints(list);
    store.set_endpoint_key("node1", "sk-brisolt-0123456789");
}

// Writes only the Codex files and leaves the store alone. The provider is called "custom", so its
// address and key are what point to the relay.
void on_qervo(const fs::path& home) {
    test::write_api_key(codex_in(home), "sk-qervo-abcdef0123456789");
    test::write_codex_file(codex_in(home), "config.toml",
                           test::provider_config("custom", std::string(QERVO_BASE_URL), "gpt-5.6-luna", "high"));
}

// A relay in use after a few switches: its key in auth.json, in the environment entries and in backups.
void relay_left_keys(const fs::path& home) {
    const fs::path codex = codex_in(home);
    const std::string key = "sk-qervo-abcdef0123456789";
    test::write_api_key(codex, key);
    // The environment entries are appended after the provider settings and open with their own
    // table header. In TOML every key after a header belongs to that table, so a top-level setting
    // must not be added behind them.
    test::write_codex_file(codex, "config.toml",
                           test::provider_config("custom", std::string(QERVO_BASE_URL), "gpt-5.6-luna", "high") +
                               "\n[shell_environment_policy.set]\nQERVO_API_KEY = \"" + key +
                               "\"\nOPENAI_API_KEY = \"" + key + "\"\nOPENAI_BASE_URL = \"" +
                               std::string(QERVO_BASE_URL) + "\"\n");
    fs::create_directories(codex / "_switcher_backups");
    // The two auth backups differ: this one holds a ChatGPT login, the next one the relay's key.
    // The config backup holds no key at all.
    test::write_codex_file(codex / "_switcher_backups", "auth.json.20260101-101500.bak",
                           test::chatgpt_auth("lin.meiling@example.com", "plus").dump(2));
    test::write_codex_file(codex / "_switcher_backups", "auth.json.20260102-091200.bak",
                           "{\"OPENAI_API_KEY\": \"" + key + "\"}");
    test::write_codex_file(codex / "_switcher_backups", "config.toml.20260101-101500.bak", "model = \"gpt-5\"\n");
}

// The skill file in the Codex home, with the given text.
void installed_skill(const fs::path& home, const std::string& text) {
    // The text decides the case: bundled_skill_text() gives the matching file, any other text a
    // differing one. skill_missing makes the Codex home but never calls this.
    fs::create_directories(skill_dir(codex_in(home)));
    test::write_codex_file(skill_dir(codex_in(home)), SKILL_FILE, text);
}

// The table is built on the first call and kept for the whole run. Its functions read `relay` when
// they are called, not when the table is built, so the relay only has to exist before the first
// case runs. A row that needs a dialog but no badges writes {} in the place of the quotas.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"logged_out", [](const fs::path& home) { fs::create_directories(codex_in(home)); }, nullptr},
        {"chatgpt",
         [](const fs::path& home) {
             test::write_chatgpt_login(codex_in(home), "lin.meiling@example.com", "plus");
             test::write_codex_file(codex_in(home), "config.toml",
                                    "model = \"gpt-5.6-luna\"\nmodel_reasoning_effort = \"high\"\n");
         },
         nullptr},
        {"endpoint",
         [](const fs::path& home) {
             two_more_endpoints(home);
             test::write_api_key(codex_in(home), "sk-qervo-abcdef0123456789");
             test::write_codex_file(
                 codex_in(home), "config.toml",
                 test::provider_config("custom", std::string(QERVO_BASE_URL), "gpt-5.6-luna", "high"));
         },
         nullptr},
        {"routed",
         [](const fs::path& home) {
             two_more_endpoints(home);
             // Opened after two_more_endpoints has returned and closed its own store on the same
             // file, so this one starts from the saved endpoints.
             Store store(home / "tollvane" / "profiles.json", machine_id());
             store.set_endpoint_key("qervo", "sk-qervo-abcdef0123456789");
             store.set_router_queue({"node1", "qervo"});  // the failover queue on the router card
             // The token in the header is taken from this case's store, so the Codex file and the
             // store agree on it. The provider table comes after the top-level keys, as TOML
             // requires.
             test::write_codex_file(codex_in(home), "config.toml",
                                    "model = \"gpt-5.6-luna\"\nmodel_provider = \"tollvane\"\n\n"
                                    "[model_providers.tollvane]\nname = \"Tollvane 本機路由\"\n"
                                    "base_url = \"http://127.0.0.1:24771/v1\"\nwire_api = \"responses\"\n\n"
                                    "[model_providers.tollvane.http_headers]\nX-Tollvane-Token = \"" +
                                        store.ensure_router_token() + "\"\n");
             // The router card shows the log's last lines.
             std::string log = "2026-12-16 09:05:01 本機路由開始在 http://127.0.0.1:24771/v1 等候\n";
             // Gives six lines with rising values: i = 0 reads 09:05:02, 812 ms and 4567 B, and i
             // = 5 reads 09:05:07, 1297 ms and 11072 B. The seconds are written as "0" plus one
             // digit, which holds up to i = 7.
             for (int i = 0; i < 6; ++i)
                 log += "2026-12-16 09:05:0" + std::to_string(i + 2) + " | BrisoltAPI 節點 | POST /v1/responses" +
                        " | 200 | " + std::to_string(812 + 97 * i) + " ms | " + std::to_string(4567 + 1301 * i) +
                        " B\n";
             // Lies beside profiles.json and shares its stem.
             platform::write_file(home / "tollvane" / "profiles.router.log", log, false, false);
         },
         nullptr,
         {{"qervo", {12.4, QuotaStatus::ok}}, {"node1", {87.5, QuotaStatus::ok}}}},
        {"quota_badges",
         [](const fs::path& home) {
             // The badges of this case cover a low percentage, a high one, and a rejected key,
             // which has no percentage.
             two_more_endpoints(home);
             test::write_api_key(codex_in(home), "sk-qervo-abcdef0123456789");
             test::write_codex_file(
                 codex_in(home), "config.toml",
                 test::provider_config("custom", std::string(QERVO_BASE_URL), "gpt-5.6-luna", "high"));
         },
         nullptr,
         {{"qervo", {12.4, QuotaStatus::ok}},
          {"node1", {87.5, QuotaStatus::ok}},
          {"node2", {std::nullopt, QuotaStatus::bad_key}}}},
        {"other_api",
         [](const fs::path& home) {
             // Key, provider name and address all belong to a relay that this case does not add to
             // the store.
             test::write_api_key(codex_in(home), "sk-other-abcdef0123456789");
             test::write_codex_file(codex_in(home), "config.toml",
                                    test::provider_config("myrelay", "https://relay.example.net/v1", "gpt-r", "medium",
                                                          "name = \"My Relay\"\n"));
         },
         nullptr},
        {"profile_keyring",
         [](const fs::path& home) {
             test::write_chatgpt_login(codex_in(home), "lin.meiling@example.com", "plus");
             // The top level and the profile name different models, so the picture shows which of
             // them the window takes. The top-level keys have to come before the [profiles.work]
             // header.
             test::write_codex_file(codex_in(home), "config.toml",
                                    "profile = \"work\"\ncli_auth_credentials_store = \"keyring\"\n"
                                    "model = \"gpt-5.6-luna\"\n\n[profiles.work]\nmodel = \"gpt-work\"\n"
                                    "model_reasoning_effort = \"low\"\n");
             test::write_codex_file(codex_in(home), "fast.config.toml", "model_reasoning_effort = \"minimal\"\n");
         },
         nullptr},
        {"config_error",
         [](const fs::path& home) {
             test::write_api_key(codex_in(home), "sk-qervo-abcdef0123456789");
             // "model =" without a value is not valid TOML, so the whole file fails to parse.
             test::write_codex_file(codex_in(home), "config.toml", "model_provider = \"custom\"\nmodel = \n");
         },
         nullptr},
        {"saver_custom",
         [](const fs::path& home) {
             test::write_chatgpt_login(codex_in(home), "lin.meiling@example.com", "plus");
             // Only one of the two saver settings, with a value other than the 272000 the tool
             // writes, so it counts as the user's own.
             test::write_codex_file(codex_in(home), "config.toml", "model_context_window = 128000\n");
         },
         nullptr},
        {"account_chooser",
         [](const fs::path& home) {
             test::write_chatgpt_login(codex_in(home), "lin.meiling@example.com", "plus");
             // Two saved accounts, one of them without a plan, for the rows of the dialog.
             Store store(home / "tollvane" / "profiles.json", machine_id());
             store.save_account("chen.wei@example.org", test::chatgpt_auth("chen.wei@example.org", "pro"), "pro");
             store.save_account("lab-shared@example.edu", test::chatgpt_auth("lab-shared@example.edu", ""), "");
         },
         nullptr,
         {},
         [](App& app) { choose_account(app, app.store().accounts()); }},
        {"skill_missing", [](const fs::path& home) { fs::create_directories(codex_in(home)); }, nullptr},
        {"skill_same", [](const fs::path& home) { installed_skill(home, bundled_skill_text()); }, nullptr},
        {"skill_different", [](const fs::path& home) { installed_skill(home, "---\nname: old\n---\n"); }, nullptr},
        {"misc_clean",
         [](const fs::path& home) { test::write_codex_file(codex_in(home), "config.toml", "model = \"gpt-5\"\n"); },
         nullptr},
        {"misc_dirty", relay_left_keys, nullptr},
        {"empty", nullptr, nullptr},
        {"nodes_empty",
         [](const fs::path& home) {
             fs::create_directories(codex_in(home));
             // Saves an empty list, which is not the same as leaving the store unwritten: a new
             // store can come with endpoints of its own.
             Store(home / "tollvane" / "profiles.json", machine_id()).save_endpoints({});
         },
         [](App& app) { app.show_tab(QStringLiteral("nodes")); }},
        {"nodes_full", every_row_kind, nullptr, {{"node1", {std::nullopt, QuotaStatus::bad_key}}}},
        {"editor_qervo",
         [](const fs::path& home) {
             fs::create_directories(codex_in(home));
             // The only difference from editor_blank, which makes the same add_endpoint call on a
             // store that was not emptied.
             Store(home / "tollvane" / "profiles.json", machine_id()).save_endpoints({});
         },
         nullptr,
         {},
         [](App& app) { part<NodesPage>(app, "nodes_page")->add_endpoint(); }},
        {"editor_blank",
         [](const fs::path& home) { fs::create_directories(codex_in(home)); },
         nullptr,
         {},
         [](App& app) { part<NodesPage>(app, "nodes_page")->add_endpoint(); }},
        {"editor_edit",
         on_qervo,
         nullptr,
         {},
         [](App& app) { part<NodesPage>(app, "nodes_page")->edit_endpoint(*app.store().endpoint("qervo")); }},
        {"chooser_chatgpt",
         [](const fs::path& home) {
             test::write_chatgpt_login(codex_in(home), "lin.meiling@example.com", "plus");
             test::write_codex_file(codex_in(home), "config.toml",
                                    "model = \"gpt-5.6-luna\"\nmodel_reasoning_effort = \"high\"\n");
         },
         nullptr,
         {},
         [](App& app) { part<SwitchPage>(app, "switch_page")->change_model(); }},
        {"chooser_endpoint",
         [](const fs::path& home) {
             on_qervo(home);
             // Saved models for the chooser to offer; the model in use, gpt-5.6-luna, is not among
             // them.
             Store(home / "tollvane" / "profiles.json", machine_id()).set_model_list({"gpt-5.1-codex", "gpt-5-codex"});
         },
         nullptr,
         {},
         [](App& app) { part<SwitchPage>(app, "switch_page")->change_model(); }},
        {"widgets", nullptr, widget_sampler},
        {"update_banner", nullptr,
         [](App& app) {
             // Set before the check is started, because the check reads the page's address. run()
             // builds the window with check_update off, so no earlier check can have gone to
             // another address.
             app.update_page = relay->url("/");
             app.check_update_bg();
             wait_for([&] { return part(app, "update_bar")->isVisible(); });
         }},
        {"usage_report", [](const fs::path& home) { relay_endpoints(home, "sk-mock-qervo-0123456789"); },
         [](App& app) {
             // The raw window shows the reply, so the reply has to be there first.
             await_usage(app);
             // The "原始 JSON…" window, pictured on its own as usage_report_raw.png.
             QWidget* raw = part<UsagePage>(app, "usage_page")->show_raw_usage();
             // A new window needs its layout and first paint before it can be grabbed.
             settle();
             if (!raw->grab().save(QString::fromStdString(path_to_utf8(picture_dir / "usage_report_raw.png"))))
                 std::cerr << "cannot write usage_report_raw\n";
             // Closed before run() goes on to the tabs, so it does not stay open over the later
             // pictures.
             raw->close();
         }},
        {"usage_401", [](const fs::path& home) { relay_endpoints(home, "sk-rejected-0123456789"); }, await_usage},
        {"log", nullptr,
         [](App& app) {
             app.log(QStringLiteral("設定檔：/home/user/Tollvane/profiles.json"));
             app.log(QStringLiteral("Codex 資料夾：/home/user/.codex（自動偵測成功）"));
             // One message with a line break in it, to show how a line without a time of its own
             // is laid out.
             app.log(QStringLiteral("第一行\n沒有時間的第二行"));
             app.log(QStringLiteral("已記住目前的 OpenAI API Key"));
             app.log(QStringLiteral("最後一行：log 自己捲到最後"));
         }},
    };
    return table;
}


// Takes every picture and returns the exit status: 2 for a missing folder argument, 1 when a
// picture cannot be written or none was taken, otherwise 0. The first failed dialog or tab picture
// ends the run.
int run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: ui_screenshots OUT_DIR [CASE...]\n";
        return 2;
    }
    const fs::path out = path_from_utf8(argv[1]);
    picture_dir = out;
    // Empty when only the folder is given, and an empty list means every case.
    std::vector<std::string> wanted(argv + 2, argv + argc);
    fs::create_directories(out);
    const fs::path homes = out / "homes";

    test::bypass_proxy_for_loopback();
    Application application(argc, argv);
    // TOLLVANE_LANG=en pictures the English window (scripts/screenshots --lang en); unset, the Chinese one.
    if (platform::get_env("TOLLVANE_LANG")) use_window_language(program_language("", ""));
    test::LoopbackServer loopback_relay(relay_answer);
    // Set before the loop because relay_endpoints asks for addresses while a case is being
    // prepared. The server is a local of run(), so it outlives every window made in the loop.
    relay = &loopback_relay;
    int written = 0;
    for (const Case& c : cases()) {
        // Names must match exactly. An unknown name is not reported by itself, but if nothing
        // matches, no picture is taken and the status is 1.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.name) == wanted.end()) continue;
        const fs::path home = homes / c.name;
        // Files left by an earlier run would otherwise be found by the window and change the
        // picture.
        fs::remove_all(home);
        fs::create_directories(home);
        // Both variables are set because the home folder is looked up under HOME on Unix and
        // USERPROFILE on Windows.
        platform::set_env("HOME", path_to_utf8(home));
        platform::set_env("USERPROFILE", path_to_utf8(home));
        // Cleared, since an inherited value could lead the window to the Codex folder of whoever
        // runs this instead of the case's own.
        platform::set_env("CODEX_HOME", std::nullopt);
        // Has to run before the options below, which look for the folder it may create, and before
        // the window opens the store.
        if (c.prepare) c.prepare(home);

        // Cases that picture the update check point it at a loopback page themselves.
        const AppOptions options{.first_run = fs::exists(codex_in(home)), .check_update = false};
        // Built anew for each case and destroyed at the end of the pass, so no window is left when
        // the next case's home is wiped.
        PictureApp app(std::make_unique<Store>(home / "tollvane" / "profiles.json", machine_id()), options, c.quotas);
        app.show();
        settle(200);  // lets timers scheduled by the build run
        if (c.decorate) c.decorate(app);
        if (c.dialog) {
            bool saved = true;
            // Started before the dialog is opened because c.dialog blocks until it closes. The
            // timer fires inside the dialog's own event loop, so `saved` is set by the time the
            // call returns.
            QTimer::singleShot(300, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog) {
                    saved = false;
                    return;
                }
                const std::string base = path_to_utf8(out / (std::string(c.name) + "_dialog"));
                saved = dialog->grab().save(QString::fromStdString(base + ".png"));
                if (QScreen* screen = app.screen()) {
                    // The smallest rectangle that holds both windows with their frames. The dialog
                    // may reach past the main window, and grabbing the screen instead of one
                    // widget shows the two together.
                    const QRect area = app.frameGeometry().united(dialog->frameGeometry());
                    saved = saved && screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                         .save(QString::fromStdString(base + "_screen.png"));
                }
                // Also reached when a picture could not be saved; without it the blocked call
                // would never return.
                dialog->close();
            });
            c.dialog(app);
            if (!saved) {
                std::cerr << "no picture of the dialog of " << c.name << "\n";
                return 1;
            }
            written += 2;
        }
        // The second size is the window's minimum; the same window is resized, so state set by
        // `decorate` is in both sets.
        for (const QSize size : {QSize(900, 1000), QSize(820, 560)}) {
            app.resize(size);
            // Resizing and changing tabs only queue layout and paint work, hence a wait after each
            // before the grab.
            settle();
            for (const QString& tab : App::tab_keys()) {
                app.show_tab(tab);
                settle();
                // For example "nodes_empty_820x560_nodes", to which ".png" or "_end.png" is added.
                const std::string file = std::string(c.name) + "_" + std::to_string(size.width()) + "x" +
                                         std::to_string(size.height()) + "_" + tab.toStdString();
                if (!app.grab().save(QString::fromStdString(path_to_utf8(out / (file + ".png"))))) {
                    std::cerr << "cannot write " << file << "\n";
                    return 1;
                }
                ++written;
                // A page taller than the window is also taken scrolled to its end.
                QScrollBar* bar = part<QScrollArea>(app, "page_area")->verticalScrollBar();
                // The maximum is how far the page can scroll. It is 0 when the page fits, and then
                // there is no "_end" picture.
                if (bar->maximum() > 0) {
                    bar->setValue(bar->maximum());
                    settle();
                    if (!app.grab().save(QString::fromStdString(path_to_utf8(out / (file + "_end.png"))))) {
                        std::cerr << "cannot write " << file << "_end\n";
                        return 1;
                    }
                    ++written;
                }
            }
        }
    }
    std::cout << written << " screenshots in " << path_to_utf8(out) << "\n";
    // A run without any picture counts as failed, so a mistyped case name does not pass unnoticed.
    return written > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // run() has returned by then, so its windows, relay and application object are already
    // destroyed when the process ends.
    platform::end_process(run(argc, argv));
}
