// The Settings page's "本機路由" card: turning routing on through real boxes, and the router the
// window starts on its own.

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

#include "codex/codex_state.h"
#include "platform/platform.h"
#include "router/health.h"
#include "router/route_log.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/settings_page.h"
#include "ui/ui_test_util.h"
#include "ui/widgets.h"
#include "ui/window_test.h"
#include "util/json_util.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {

using test::child;
using test::HttpReply;
using test::HttpRequest;
using test::LoopbackServer;
using test::ModalAnswerer;

const std::string RELAY_KEY = "sk-relay-0123456789abcdef";

class RouterUiTest : public test::WindowTest {
protected:
    explicit RouterUiTest(AppOptions options = test::TEST_WINDOW) : WindowTest(std::move(options)) {}

    // Codex on the built-in relay (served on this machine) with its key stored.
    void on_relay() {
        // Codex starts on a ChatGPT login, so the later to_endpoint is a real change of mode and
        // the check at the end can't pass on the starting state.
        test::write_chatgpt_login(codex, "amy@example.com", "plus");
        local_qervo();
        app.store().set_endpoint_key("qervo", RELAY_KEY);
        open_home();
        // Must be in place before the switch: a modal box waits for an answer, and nobody else is
        // there to give it.
        ModalAnswerer accept([](QDialog* dialog) { dialog->accept(); });
        app.session().to_endpoint("qervo");
        ASSERT_EQ(app.session().state_obj->mode, Mode::endpoint);
    }
    // Looks the label up again on each call, so a text read after a refresh is the current one.
    QString card_text(const char* name) { return child<QLabel>(*settings_page(), QString::fromUtf8(name))->text(); }
    FlatButton* button(const char* name) { return child<FlatButton>(*settings_page(), QString::fromUtf8(name)); }
    // Clicks "開啟本機路由", accepting every box; the text of the last one.
    QString turn_on() {
        // Declared before the answerer, whose lambda writes to it by reference. It stays empty if
        // no message box appears; other kinds of dialog are accepted without changing it.
        QString box_text;
        ModalAnswerer answer([&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) box_text = box->text();
            dialog->accept();
        });
        app.show_tab(QStringLiteral("settings"));
        test::send_click(button("router_on"));
        return box_text;
    }
};

TEST_F(RouterUiTest, TurningRoutingOnPointsCodexAtTheRouterAndTheCardSaysSo) {
    on_relay();
    app.store().set_router_port(24991);
    app.show_tab(QStringLiteral("settings"));
    EXPECT_EQ(card_text("router_status"), QStringLiteral("未開啟：Codex 直接連節點或 OpenAI。\n開啟後由路由轉送到「Qervo "
                                                         "API 節點」，之後切換節點不必重新啟動 Codex。"));
    EXPECT_TRUE(button("router_on")->isEnabled());
    EXPECT_FALSE(button("router_off")->isEnabled());
    EXPECT_FALSE(button("router_start")->isVisible());

    EXPECT_TRUE(turn_on().startsWith(QStringLiteral("已開啟本機路由：Codex 連到 http://127.0.0.1:24991/v1")));

    const ordered_json config = parse_toml(test::read_file(codex / "config.toml"));
    EXPECT_EQ(config["model_provider"], "tollvane");
    EXPECT_EQ(config["model_providers"]["tollvane"]["base_url"], "http://127.0.0.1:24991/v1");
    EXPECT_FALSE(std::filesystem::exists(codex / "auth.json"));
    EXPECT_EQ(card_text("router_status"),
              QStringLiteral("已開啟：Codex 連到 http://127.0.0.1:24991/v1，轉送到「Qervo API 節點」。"));
    // This window knows no program to start a router with.
    EXPECT_EQ(card_text("router_runner"), QStringLiteral("路由沒有在執行：Codex 的請求現在沒人接收。這裡無法啟動路由，"
                                                         "請在命令列執行 tollvane route（保持開著）。"));
    EXPECT_EQ(test::text_color(child<QLabel>(*settings_page(), QStringLiteral("router_runner"))),
              qcolor(tone_color(Tone::warn)));
    EXPECT_FALSE(button("router_on")->isEnabled());
    EXPECT_TRUE(button("router_off")->isEnabled());
    EXPECT_TRUE(button("router_start")->isVisible());
    EXPECT_FALSE(button("router_start")->isEnabled());

    // The log's last lines come in when the card is refreshed, never more than six.
    std::string log;
    for (int i = 1; i <= 8; ++i) log += "line " + std::to_string(i) + "\n";
    test::write_file(router::log_path_for(app.store().path), log);
    app.show_tab(QStringLiteral("switch"));
    app.show_tab(QStringLiteral("settings"));
    EXPECT_EQ(child<QPlainTextEdit>(*settings_page(), QStringLiteral("router_log"))->toPlainText(),
              QStringLiteral("line 3\nline 4\nline 5\nline 6\nline 7\nline 8"));

    // And off again: an ordinary switch to the relay.
    ModalAnswerer accept([](QDialog* dialog) { dialog->accept(); });
    test::send_click(button("router_off"));
    EXPECT_EQ(parse_toml(test::read_file(codex / "config.toml"))["model_provider"], "custom");
    EXPECT_EQ(parse_json(test::read_file(codex / "auth.json"))["OPENAI_API_KEY"], RELAY_KEY);
    EXPECT_TRUE(card_text("router_status").startsWith(QStringLiteral("未開啟")));
}

TEST_F(RouterUiTest, TheCardEditsTheQueueAndShowsTheRunningRoutersHealth) {
    on_relay();
    EndpointList list = app.store().endpoint_list();
    Endpoint two;
    two.id = "two";
    two.name = "Relay Two";
    two.base_url = "http://127.0.0.1:9/v1";
    list.push_back(two);
    app.store().save_endpoints(list);
    app.store().set_endpoint_key("two", "sk-two-0123456789abcdef");
    turn_on();
    app.show_tab(QStringLiteral("settings"));
    const auto names = [&] {
        QStringList out;
        for (QLabel* label : settings_page()->findChildren<QLabel*>(QStringLiteral("router_queue_name")))
            if (label->isVisible()) out << label->text();
        return out;
    };
    EXPECT_EQ(names(), QStringList{QStringLiteral("1. Qervo API 節點（優先）")});

    auto* addable = child<QComboBox>(*settings_page(), QStringLiteral("router_queue_addable"));
    const int at = addable->findData(QStringLiteral("two"));
    ASSERT_GE(at, 0);
    addable->setCurrentIndex(at);
    test::send_click(button("router_queue_add"));
    EXPECT_TRUE(test::process_until([&] { return names().size() == 2; }, 2000));
    EXPECT_EQ(names().at(1), QStringLiteral("2. Relay Two"));
    EXPECT_EQ(app.store().router_queue(), (std::vector<std::string>{"qervo", "two"}));

    // Up on the second place: the router's endpoint changes, Codex's files do not.
    const std::string config = test::read_file(codex / "config.toml");
    {
        ModalAnswerer accept([](QDialog* dialog) { dialog->accept(); });
        QList<FlatButton*> ups = settings_page()->findChildren<FlatButton*>(QStringLiteral("router_queue_up"));
        FlatButton* up = nullptr;
        for (FlatButton* b : ups)
            if (b->isEnabled() && b->isVisible()) up = b;
        ASSERT_TRUE(up);
        test::send_click(up);
    }
    EXPECT_EQ(app.store().router_queue(), (std::vector<std::string>{"two", "qervo"}));
    EXPECT_EQ(app.store().routed_endpoint(), "two");
    EXPECT_EQ(test::read_file(codex / "config.toml"), config);
    EXPECT_TRUE(test::process_until([&] { return names().value(0) == QStringLiteral("1. Relay Two（優先）"); }, 2000));

    // The table shows what a running router wrote; a refused key shows on its mode card as well.
    router::Health health;
    router::RouteEndpoint qervo;
    qervo.id = "qervo";
    qervo.name = "Qervo API 節點";
    qervo.key_fingerprint = "x";
    const auto write_health = [&] {
        test::write_file(router::health_path_for(app.store().path), health.to_json({qervo}, {}, 1000).dump());
    };
    health.begin(qervo, {});
    write_health();
    auto* table = child<QTableWidget>(*settings_page(), QStringLiteral("router_health"));
    test::process_until([] { return false; }, 1500);
    EXPECT_EQ(table->rowCount(), 0);  // no router holds the lock: an old file is not shown
    const std::unique_ptr<platform::FileLock> lock =
        platform::try_lock_file(router::router_lock_path(app.store().path));
    ASSERT_TRUE(lock);
    health.failed(qervo, router::Failure::bad_key, "HTTP 401", 20, {}, 1000);
    write_health();  // the router writes as it goes; the card follows within a second or so
    ASSERT_TRUE(test::process_until([&] { return table->rowCount() == 1; }, 3000));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Qervo API 節點"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Key 已失效"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("要求 1・成功 0・失敗 1（Key 被拒 1）"));
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("最後錯誤：HTTP 401"));
    app.show_tab(QStringLiteral("switch"));
    bool shown = false;
    for (ModeCard* card : cards()) {
        const QString subtitle = child<QLabel>(*card, QStringLiteral("card_subtitle"))->text();
        if (subtitle == QStringLiteral("⚠ Key 已失效")) shown = true;
    }
    EXPECT_TRUE(shown);
}

#if !defined(_WIN32)
// The window given the real executable starts `tollvane route` for its store, apart from itself.
class RouterStartTest : public RouterUiTest {
protected:
    RouterStartTest() : RouterUiTest(with_program()) {}
    static AppOptions with_program() {
        AppOptions options = test::TEST_WINDOW;
        options.router_program = TOLLVANE_EXE;
        return options;
    }
    void TearDown() override {
        if (router_pid > 0) ::kill(router_pid, SIGTERM);
    }
    pid_t router_pid = 0;
};

TEST_F(RouterStartTest, TurningRoutingOnStartsARouterThatTheCardSees) {
    on_relay();
    // A port nobody else uses: a server's, given back.
    int port = 0;
    {
        // The probe holds the port only inside this block; its destructor must run before the
        // router tries to listen there.
        LoopbackServer probe([](const HttpRequest&) { return HttpReply::make(200, "OK", "", "text/plain"); });
        port = probe.port();
    }
    app.store().set_router_port(port);
    turn_on();

    std::smatch found;
    const std::string log = test::log_text(app).toStdString();
    // The log line is the only source of the process number, so the test can't go on without it;
    // the captured digits become router_pid.
    ASSERT_TRUE(std::regex_search(log, found, std::regex("已在背景啟動本機路由（程序編號 ([0-9]+)）"))) << log;
    // Set before the checks below, so that TearDown stops the router even when one of them fails.
    router_pid = static_cast<pid_t>(std::stoi(found[1]));
    // The long limit leaves time for a new process to start. The card gets a shorter one, since
    // the router is already known to run by then.
    EXPECT_TRUE(test::process_until([&] { return router::router_running(app.store().path); }, 20000));
    EXPECT_TRUE(test::process_until(
        [&] { return card_text("router_runner") == QStringLiteral("路由執行中，關掉這個視窗也會繼續執行。"); }, 5000));
    EXPECT_FALSE(button("router_start")->isVisible());
    EXPECT_TRUE(test::process_until(
        [&] {
            // Another process writes the log, so each poll refreshes the card before looking for
            // the router's address in it.
            app.refresh_router();
            return child<QPlainTextEdit>(*settings_page(), QStringLiteral("router_log"))
                ->toPlainText()
                .contains(QString::fromStdString(router_base_url(port)));
        },
        5000));
}
#endif

}  // namespace
}  // namespace tollvane
