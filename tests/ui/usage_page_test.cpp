/*
 * Tests the usage page and the quota badges from click to label, with a loopback server standing
 * in for two endpoints. The fixture's constructor stores both endpoints and their keys, then opens
 * the window on the usage tab; answer() produces the replies. Tests shape a reply by setting
 * first_alpha or a delay before the first request goes out, then click and run the event loop
 * until the page changes. The request counters show whether a query was really sent, which the
 * labels alone cannot.
 */
#include "ui/usage_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "store/store.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/ui_test_util.h"
#include "ui/widgets.h"
#include "ui/window_test.h"

namespace tollvane {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LoopbackServer;

const std::string GOOD_KEY = "sk-good-0123456789abcdef";
const std::string BETA_KEY = "sk-beta-0123456789abcdef";

class UsagePageTest : public ::testing::Test {
protected:
    // The endpoints and keys are saved before the store moves into the App, so the window starts
    // with them in place. The server member is already constructed when this body runs, which is
    // why its url() can be used here.
    UsagePageTest() {
        auto store = std::make_unique<Store>(dir / "profiles.json", "pc|me");
        EndpointList list;
        list.push_back(Endpoint::from_json({{"id", "alpha"},
                                            {"name", "Alpha 節點"},
                                            {"base_url", server.url("/alpha/v1")},
                                            {"usage_path", "/me/usage"}}));
        list.push_back(Endpoint::from_json(
            {{"id", "beta"}, {"name", "Beta"}, {"base_url", server.url("/beta/v1")}, {"usage_path", "/me/usage"}}));
        store->save_endpoints(list);
        store->set_endpoint_key("alpha", GOOD_KEY);
        store->set_endpoint_key("beta", BETA_KEY);
        app = std::make_unique<App>(std::move(store), test::TEST_WINDOW);
        app->show();
        app->show_tab(QStringLiteral("usage"));
    }

    // The handler for both endpoints. It reads the plain string and delay members without a lock,
    // so a test must set them before it triggers a request.
    HttpReply answer(const HttpRequest& r) {
        // Beta is answered whatever key it sends: 8.75 left of 10 gives 87.5%.
        if (r.target.rfind("/beta/", 0) == 0) {
            HttpReply reply = HttpReply::json(R"({"quota":10,"remaining":8.75})");
            reply.delay_ms = beta_delay_ms;
            return reply;
        }
        // A rejected request returns before the counter, so alpha_count covers accepted alpha
        // requests only.
        if (r.header("authorization") != "Bearer " + GOOD_KEY) {
            return HttpReply::make(401, "Unauthorized", R"({"error":"invalid api key"})");
        }
        // Only the first accepted request gets the configurable body and delay. Later ones get
        // 0.04 left of 1, or 4%, at once, so a test can tell which of two replies is on show.
        const int n = ++alpha_count;
        HttpReply reply = HttpReply::json(n == 1 ? first_alpha : R"({"quota":1,"remaining":0.04,"used":0.96})");
        if (n == 1) reply.delay_ms = first_alpha_delay_ms;
        return reply;
    }

    UsagePage* page() const { return test::child<UsagePage>(*app, QStringLiteral("usage_page")); }
    QWidget* usage_box() const { return test::child(*page(), QStringLiteral("usage_box")); }
    Bar* usage_bar() const { return test::child<Bar>(*page(), QStringLiteral("usage_bar")); }
    QLabel* usage_note() const { return test::child<QLabel>(*page(), QStringLiteral("usage_note")); }
    // Uses findChild directly, since test::child records a failure when nothing is found. Here a
    // missing label is a normal state while a test polls, and reads as an empty string.
    QString message() const {
        auto* label = usage_box()->findChild<QLabel*>(QStringLiteral("usage_message"));
        return label ? label->text() : QString();
    }
    // Null until a report is shown; the tests poll this to learn that a reply has been displayed.
    FlatButton* raw_button() const { return usage_box()->findChild<FlatButton*>(QStringLiteral("usage_raw_button")); }
    void click_query() { test::send_click(app->findChild<QWidget*>(QStringLiteral("usage_query"))); }

    test::TempDir dir;
    std::atomic<int> alpha_count{0};
    std::string first_alpha = R"({"quota":1,"remaining":0.04,"used":0.96})";
    int first_alpha_delay_ms = 0;
    int beta_delay_ms = 0;
    // Member order matters. Destruction runs backwards, so the window goes first, then the server,
    // and only then the fields its handler reads and the folder holding the store.
    LoopbackServer server{[this](const HttpRequest& r) { return answer(r); }};
    std::unique_ptr<App> app;
};

TEST_F(UsagePageTest, AReportShowsItsRowsBarNoteAndRawReply) {
    EXPECT_EQ(message(), QStringLiteral("尚未查詢。按右上「查詢」可看目前的用量與剩餘額度。"));
    click_query();
    // No events have run since the click, so this is the text the click itself put up, before any
    // reply can be handled.
    EXPECT_EQ(message(), QStringLiteral("查詢「Alpha 節點」的用量中…"));
    ASSERT_TRUE(test::process_until([&] { return raw_button() != nullptr; }, 5000));
    EXPECT_TRUE(usage_bar()->isVisible());
    EXPECT_EQ(usage_note()->text(), QStringLiteral("額度剩餘 4.0%"));
    // At 4% the note takes the same red as QuotaLevel::critical.
    EXPECT_EQ(usage_note()->palette().color(QPalette::WindowText), QColor(QStringLiteral("#dc2626")));
    EXPECT_DOUBLE_EQ(usage_bar()->percent(), 4.0);
    EXPECT_TRUE(test::log_text(*app).endsWith(QStringLiteral("用量查詢完成。")));

    QWidget* raw = page()->show_raw_usage();
    EXPECT_EQ(raw->windowTitle(), QStringLiteral("/me/usage 原始回應"));
    EXPECT_EQ(raw->size(), QSize(660, 520));
    auto* text = raw->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), app->usage().usage_raw);
    EXPECT_TRUE(text->isReadOnly());
    // QPointer turns null only when the widget is destroyed, so the test demands that Escape
    // deletes the window and does not merely hide it.
    QPointer<QWidget> alive(raw);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the text box rather than the window, because that is where focus would be
    // when a user presses Escape.
    QCoreApplication::sendEvent(text, &escape);
    test::process_until([&] { return alive.isNull(); });
    EXPECT_TRUE(alive.isNull());
}

TEST_F(UsagePageTest, TheRawReplyShowsNoSecret) {
    // Two kinds of secret: a value under a telling field name, and the endpoint's own key echoed
    // under a harmless one. Masking by field name alone would miss the second, while the owner
    // field must survive.
    first_alpha = R"({"quota":1,"remaining":0.04,"account":{"api_key":"relay-secret-value","owner":"amy"},"echo":")" +
                  GOOD_KEY + R"("})";
    click_query();
    ASSERT_TRUE(test::process_until([&] { return raw_button() != nullptr; }, 5000));
    QWidget* raw = page()->show_raw_usage();
    // Taken before close(), which may destroy the text box along with its window.
    const QString text = raw->findChild<QPlainTextEdit*>()->toPlainText();
    raw->close();
    EXPECT_FALSE(text.contains(QStringLiteral("relay-secret-value"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromStdString(GOOD_KEY))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"api_key\": \"***\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"owner\": \"amy\""))) << text.toStdString();
}

TEST_F(UsagePageTest, ARejectedKeyShowsTheHintAndMarksTheBadge) {
    // Changes the key behind the running window. The 401 below shows that a query uses the key
    // stored at that moment, not one remembered from start-up.
    app->store().set_endpoint_key("alpha", "sk-revoked-0123456789abcdef");
    click_query();
    ASSERT_TRUE(test::process_until([&] { return message().startsWith(QStringLiteral("查詢失敗")); }, 5000));
    EXPECT_EQ(message(),
              QStringLiteral("查詢失敗：\nHTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。\n"
                             "{\"error\":\"invalid api key\"}\n\n"
                             "「Alpha 節點」目前記住的 Key 被伺服器拒絕了。\n"
                             "到「帳號與節點」分頁按「編輯」→ API Key 的「設定…」換一把，\n或按「刪除」再重新新增。"));
    EXPECT_FALSE(usage_bar()->isVisible());
    // The failed query on the page also has to update the endpoint's badge, without a separate
    // badge request.
    EXPECT_EQ(app->quota_for(*app->store().endpoint("alpha")).status, QuotaStatus::bad_key);
    EXPECT_TRUE(test::log_text(*app).contains(
        QStringLiteral("用量查詢失敗：HTTP 401 Unauthorized。API Key 遺失、格式不是 Bearer token，或 key 不存在。")));
}

TEST_F(UsagePageTest, OfTwoQuickQueriesOnlyTheSecondReplyIsShownAndCached) {
    // The first reply says 90% and the second 4%, so a late first reply would be visible if it
    // were wrongly accepted.
    first_alpha = R"({"quota":1,"remaining":0.9})";
    first_alpha_delay_ms = 700;
    click_query();
    // Waits until the server has counted the first query. Otherwise the second could arrive first
    // and receive the slow 90% reply meant for the first.
    ASSERT_TRUE(test::process_until([&] { return alpha_count == 1; }));
    click_query();
    ASSERT_TRUE(test::process_until([&] { return raw_button() != nullptr; }, 5000));
    EXPECT_EQ(usage_note()->text(), QStringLiteral("額度剩餘 4.0%"));
    // The first reply arrives later and changes nothing.
    test::process_until([] { return false; }, 1200);
    // The 1200 ms of events outlast the 700 ms delay, so the stale reply has had time to arrive.
    EXPECT_EQ(usage_note()->text(), QStringLiteral("額度剩餘 4.0%"));
    EXPECT_EQ(app->usage().quota_cache.at("alpha").percent, 4.0);
    // Both queries did reach the server; the older answer was dropped on arrival, not left unsent.
    EXPECT_EQ(alpha_count, 2);
}

TEST_F(UsagePageTest, ARefreshDuringARunningBadgeRequestSendsNoSecondOne) {
    // Both replies wait, so that the forced refresh below finds both requests still running.
    beta_delay_ms = 500;
    first_alpha_delay_ms = 500;
    app->refresh_quotas();
    // Holds the next refreshes back until both requests are at the server, where the 500 ms delays
    // keep them open.
    ASSERT_TRUE(
        test::process_until([&] { return server.count_for("/beta/") == 1 && server.count_for("/alpha/") == 1; }));
    app->refresh_quotas();
    // Forced, so fresh or stale no longer matters and only the list of running requests can hold
    // back a duplicate.
    app->usage().refresh_quotas(true);
    // The set empties when both replies have been handled, so the counts below are taken after any
    // duplicate would have been sent.
    ASSERT_TRUE(test::process_until([&] { return app->usage().quota_inflight.empty(); }, 5000));
    EXPECT_EQ(server.count_for("/beta/"), 1u);
    EXPECT_EQ(server.count_for("/alpha/"), 1u);
    const QuotaBadge beta = app->quota_for(*app->store().endpoint("beta"));
    EXPECT_EQ(beta.status, QuotaStatus::ok);
    // 8.75 / 10 * 100 has an exact binary value, so plain equality works.
    EXPECT_EQ(beta.percent, 87.5);
    // Fresh now: a plain refresh asks nobody.
    app->refresh_quotas();
    EXPECT_TRUE(app->usage().quota_inflight.empty());
}

}  // namespace
}  // namespace tollvane
