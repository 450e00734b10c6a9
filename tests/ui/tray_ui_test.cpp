// The tray icon's menu over the real window, the Settings page's box for the close button, and what
// closing the window does, with a system tray where the platform has one and without.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/codex_fixtures.h"
#include "ui/app.h"
#include "ui/settings_page.h"
#include "ui/tray_icon.h"
#include "ui/ui_test_util.h"
#include "ui/window_test.h"

namespace tollvane {
namespace {

using test::child;
using test::ModalAnswerer;

class TrayUiTest : public test::WindowTest {
protected:
    QCheckBox* box() { return child<QCheckBox>(*settings_page(), QStringLiteral("tray_box")); }
    QString note() { return child<QLabel>(*settings_page(), QStringLiteral("tray_note"))->text(); }
    QAction* action(const QString& text) {
        for (QAction* a : app.tray().menu()->actions())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no menu line " << text.toStdString();
        return nullptr;
    }
    // Codex on the built-in relay (served here) with a second relay stored, both with keys.
    void on_relay_with_second() {
        test::write_chatgpt_login(codex, "amy@example.com", "plus");
        local_qervo();
        EndpointList list = app.store().endpoint_list();
        list.push_back(
            Endpoint::from_json({{"id", "two"}, {"name", "Relay Two"}, {"base_url", relay_->url("/two/v1")}}));
        app.store().save_endpoints(list);
        app.store().set_endpoint_key("qervo", "sk-relay-0123456789abcdef");
        app.store().set_endpoint_key("two", "sk-two-0123456789abcdef");
        open_home();
        ModalAnswerer accept([](QDialog* dialog) { dialog->accept(); });
        app.session().to_endpoint("qervo");
        ASSERT_EQ(app.session().state_obj->mode, Mode::endpoint);
    }
};

TEST_F(TrayUiTest, WithoutATrayTheBoxIsOffAndClosingQuitsWhateverTheStoreSays) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a system tray";
    EXPECT_FALSE(app.tray().available());
    app.show_tab(QStringLiteral("settings"));
    EXPECT_EQ(box()->text(), QStringLiteral("關閉視窗時縮到系統匣，不結束程式"));
    EXPECT_FALSE(box()->isEnabled());
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(note(), QStringLiteral("這個桌面沒有系統匣，關閉視窗就會結束程式。"));

    app.store().set_close_to_tray(true);
    settings_page()->set_tray_available(false);
    EXPECT_FALSE(box()->isChecked());
    // The close goes through: the window is closed, not hidden with the event refused.
    EXPECT_TRUE(app.close());
    EXPECT_FALSE(app.isVisible());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

// Where the platform has a tray (Windows, also under Wine); the offscreen one has none.
TEST_F(TrayUiTest, WithATrayTheCloseButtonHidesTheWindowOnlyWhenChosen) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "no system tray on this desktop";
    ASSERT_TRUE(app.tray().available());
    EXPECT_TRUE(box()->isEnabled());
    app.store().set_close_to_tray(true);

    EXPECT_FALSE(app.close());  // refused: the window went to the tray
    EXPECT_FALSE(app.isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    action(QStringLiteral("開啟視窗"))->trigger();
    ASSERT_TRUE(test::process_until([&] { return app.isVisible(); }));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    app.store().set_close_to_tray(false);
    EXPECT_TRUE(app.close());
    EXPECT_FALSE(app.isVisible());
}

TEST_F(TrayUiTest, WithATrayTheBoxStoresTheUsersChoiceOnly) {
    EXPECT_FALSE(app.store().close_to_tray());  // the default: close quits
    settings_page()->set_tray_available(true);
    app.show_tab(QStringLiteral("settings"));
    ASSERT_TRUE(box()->isEnabled());
    EXPECT_FALSE(box()->isChecked());
    EXPECT_TRUE(note().contains(QStringLiteral("系統匣圖示的選單按「結束」")));

    test::send_click(box());
    EXPECT_TRUE(box()->isChecked());
    EXPECT_TRUE(app.store().close_to_tray());
    EXPECT_TRUE(test::log_text(app).endsWith(QStringLiteral("關閉視窗時縮到系統匣：開啟")));
    // Kept in the store's file, for the next start.
    EXPECT_TRUE(Store(app.store().path, "pc|me").close_to_tray());

    // Showing the box again from the store does not count as the user's click.
    settings_page()->set_tray_available(true);
    EXPECT_TRUE(box()->isChecked());
    test::send_click(box());
    EXPECT_FALSE(app.store().close_to_tray());
    EXPECT_TRUE(test::log_text(app).endsWith(QStringLiteral("關閉視窗時縮到系統匣：關閉")));
}

TEST_F(TrayUiTest, APickRunsTheCardsSwitchOverTheWindowShownAgain) {
    on_relay_with_second();
    app.hide();
    QAction* two = action(QStringLiteral("Relay Two"));
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->isCheckable());
    EXPECT_FALSE(two->isChecked());
    EXPECT_TRUE(action(QStringLiteral("Qervo API 節點"))->isChecked());
    EXPECT_FALSE(action(QStringLiteral("本機路由：未開啟"))->isEnabled());

    QString box_text;
    ModalAnswerer accept([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) box_text = box->text();
        dialog->accept();
    });
    two->trigger();
    ASSERT_TRUE(test::process_until(
        [&] {
            const auto& state = app.session().state_obj;
            return state->endpoint && state->endpoint->id == "two" && !box_text.isEmpty();
        },
        3000));
    EXPECT_TRUE(app.isVisible());  // its questions and boxes came over the window
    EXPECT_TRUE(box_text.contains(QStringLiteral("Relay Two")));
    // The menu follows the switch.
    EXPECT_TRUE(action(QStringLiteral("Relay Two"))->isChecked());
    EXPECT_FALSE(action(QStringLiteral("Qervo API 節點"))->isChecked());

    // While a switch runs nothing else can be picked, nor can the program be ended.
    app.set_busy(true);
    EXPECT_FALSE(action(QStringLiteral("Qervo API 節點"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("結束"))->isEnabled());
    EXPECT_TRUE(action(QStringLiteral("開啟視窗"))->isEnabled());
    app.set_busy(false);
    EXPECT_TRUE(action(QStringLiteral("結束"))->isEnabled());
}

TEST_F(TrayUiTest, OpenWindowAndQuitFromTheMenu) {
    app.hide();
    action(QStringLiteral("開啟視窗"))->trigger();
    ASSERT_TRUE(test::process_until([&] { return app.isVisible(); }));

    bool quit = false;
    app.quit_program = [&] { quit = true; };
    // "結束" ends the program also when the close button would hide the window.
    app.store().set_close_to_tray(true);
    action(QStringLiteral("結束"))->trigger();
    ASSERT_TRUE(test::process_until([&] { return quit; }));
    EXPECT_FALSE(app.isVisible());
}

}  // namespace
}  // namespace tollvane
