/*
 * Drives a real window against a loopback server that plays the download page, for both the check
 * made at start-up and the one a user asks for. open_app builds the window over the fixture's
 * store file and points its updater at the server. Windows opened within one test share that file,
 * so a second window stands for a restart and shows what the first one saved. The path in
 * update_page decides whether the server offers a newer version.
 */
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

#include "store/store.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/ui_test_util.h"
#include "ui/widgets.h"

namespace tollvane {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LoopbackServer;

const QString BANNER_TEXT =
    QStringLiteral("有新版本 v9.1.0（你現在用的是 v1.6.3）\u3000按「前往下載頁」下載，解壓縮後覆蓋舊的 exe 即可");

// "/current/" lists only v1.6.3, the running version, which gives the up-to-date answer. Any other
// path lists v9.1.0 after the old link, so taking the first link found would not pass.
HttpReply download_page(const HttpRequest& r) {
    if (r.target == "/current/") {
        return HttpReply::make(200, "OK", "<a href=\"Tollvane-v1.6.3.zip\">v1.6.3</a>", "text/html");
    }
    return HttpReply::make(200, "OK", "<a href=\"Tollvane-v1.6.3.zip\">old</a> <a href=\"Tollvane-v9.1.0.zip\">new</a>",
                           "text/html");
}

class UpdateUiTest : public ::testing::Test {
protected:
    std::unique_ptr<App> open_app(bool automatic_check) {
        auto app = std::make_unique<App>(
            std::make_unique<Store>(dir / "profiles.json", "pc|me"),
            AppOptions{.first_run = false, .check_update = automatic_check, .update_check_delay_ms = 200});
        // Set after construction, so the test relies on the automatic check waiting out its 200 ms
        // delay before it reads the address.
        app->update_page = server.url("/");
        app->show();
        return app;
    }
    template <typename T = QWidget>
    T* child(App& app, const char* name) {
        return test::child<T>(app, QString::fromUtf8(name));
    }

    test::TempDir dir;
    LoopbackServer server{download_page};
};

TEST_F(UpdateUiTest, TheAutomaticCheckShowsTheBannerAndDismissSkipsTheVersion) {
    auto app = open_app(true);
    ASSERT_TRUE(test::process_until([&] { return child(*app, "update_bar")->isVisible(); }, 8000));
    EXPECT_EQ(child<QLabel>(*app, "update_msg")->text(), BANNER_TEXT);
    EXPECT_EQ(server.request_count(), 1u);
    EXPECT_TRUE(test::log_text(*app).endsWith(QStringLiteral("發現新版本 v9.1.0")));
    // The page holds a relative link; the updater must have resolved it against the page's own
    // address.
    EXPECT_EQ(app->updater().update_url, server.url("/") + "Tollvane-v9.1.0.zip");

    test::send_click(child(*app, "update_dismiss"));
    EXPECT_FALSE(child(*app, "update_bar")->isVisible());
    EXPECT_EQ(app->store().skipped_update(), "9.1.0");

    // The next start stays silent about that version.
    app.reset();
    auto again = open_app(true);
    // The server outlives both windows, so its count goes on from 1 to 2. The request alone is not
    // enough to wait for: the result is handled only once update_checking is false again.
    ASSERT_TRUE(
        test::process_until([&] { return server.request_count() == 2 && !again->updater().update_checking; }, 8000));
    // The condition is never true, so this just runs events for 100 ms, giving a wrongly shown
    // banner time to appear.
    test::process_until([] { return false; }, 100);
    EXPECT_FALSE(child(*again, "update_bar")->isVisible());
}

TEST_F(UpdateUiTest, VersionCardChecksOnDemandAndStoresTheStartUpBox) {
    auto app = open_app(false);
    EXPECT_EQ(child<QLabel>(*app, "current_version")->text(), QStringLiteral("目前版本 v1.6.3"));
    EXPECT_TRUE(child<QLabel>(*app, "version_note")->text().startsWith(QStringLiteral("只會連到 ") + qs(UPDATE_PAGE)));
    auto* box = child<QCheckBox>(*app, "update_check_box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    app->show_tab(QStringLiteral("settings"));
    box->click();
    // The fallback is true, so a flag that was never written would fail here.
    EXPECT_FALSE(app->store().get_flag(FLAG_CHECK_UPDATE, true));
    EXPECT_TRUE(test::log_text(*app).endsWith(QStringLiteral("啟動時檢查新版本：關閉")));

    // Unticked, a manual check still runs; up to date, it says so in a box.
    app->update_page = server.url("/current/");
    QString shown;
    // Must exist before the click: a modal box runs its own event loop, and only the answerer's
    // timer can close it from inside. The text is copied before accept() because the box may be
    // gone afterwards.
    test::ModalAnswerer answer([&](QDialog* dialog) {
        if (auto* box_shown = qobject_cast<QMessageBox*>(dialog)) shown = box_shown->text();
        dialog->accept();
    });
    test::send_click(child(*app, "check_update"));
    ASSERT_TRUE(test::process_until([&] { return !shown.isEmpty(); }, 8000));
    EXPECT_EQ(shown, QStringLiteral("目前已經是最新版 v1.6.3。"));
    EXPECT_FALSE(child(*app, "update_bar")->isVisible());
    // One request in total, so the window opened with the automatic check off sent none by itself.
    EXPECT_EQ(server.request_count(), 1u);

    // A window built later shows the stored flag.
    auto later = open_app(false);
    EXPECT_FALSE(child<QCheckBox>(*later, "update_check_box")->isChecked());
}

}  // namespace
}  // namespace tollvane
