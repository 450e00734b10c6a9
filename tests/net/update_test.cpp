/*
 * Checks how a newer release is found on the download page and how the result is shown, kept or
 * passed over. The first test hands check_for_update_with a canned page and compares the version,
 * address and error it returns. The fixture tests start no real check: the callback given to
 * UpdateChecker only records its manual flag, and the test then calls update_checked itself with
 * the outcome it wants to try. What a user would see is read back from the host transcript and the
 * banner's call list, and lasting choices from the Store.
 */
#include "net/update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace tollvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The trailing slash matters: the expected addresses are formed by appending the file name
// directly.
const std::string PAGE = "https://downloads.example/tollvane/";

// The fetcher ignores the address and the other argument it is called with. An error wins over the
// text, so no case can deliver both, and the strings are captured by copy because the fetcher
// outlives this call.
PageFetcher page_with(std::string text, std::string error = {}) {
    return [text, error](const std::string&, double) { return TextFetch{error.empty() ? text : "", error}; };
}

TEST(CheckForUpdate, ComparesTheNewestArchiveOnThePageWithTheCurrentVersion) {
    const struct {
        std::string page;
        std::string fetch_error;
        UpdateResult expected;
    } cases[] = {
        {R"(<a href="Tollvane-v1.6.3.zip">old</a> <a href="files/tollvane-v1.10.0.ZIP">new</a>)",
         "",
         {"1.10.0", PAGE + "tollvane-v1.10.0.ZIP", ""}},
        // The address is the file name as written, taken relative to the page.
        {R"(<a href="/dl/Tollvane-v1.7.zip">)", "", {"1.7", PAGE + "Tollvane-v1.7.zip", ""}},
        {"Tollvane-v1.6.3.zip", "", {}},
        {"Tollvane-v1.6.3.0.zip and Tollvane-v1.5.9.zip", "", {}},
        {"Tollvane-v2.zip only", "", {"", "", "下載頁上找不到版本資訊"}},
        {"", "連線失敗：Host not found", {"", "", "連線失敗：Host not found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const UpdateResult got = check_for_update_with(page_with(c.page, c.fetch_error), "1.6.3", PAGE, 10);
        EXPECT_EQ(got.version, c.expected.version);
        EXPECT_EQ(got.url, c.expected.url);
        EXPECT_EQ(got.error, c.expected.error);
    }
}

#ifndef TOLLVANE_OPERATOR_SCHEME
// Left out where TOLLVANE_OPERATOR_SCHEME is defined, because the expected address has https
// written into it.
TEST(CheckForUpdate, TheDownloadPageComesFromTheOperatorHostSetting) {
    EXPECT_EQ(UPDATE_PAGE, "https://" TOLLVANE_OPERATOR_HOST "/");
}
#endif

// Puts both kinds of call into one list, so that a test can compare their order as well as their
// text.
class BannerRecorder : public UpdateBannerView {
public:
    std::vector<std::string> calls;
    void show_update_banner(const std::string& message) override { calls.push_back("show " + message); }
    void hide_update_banner() override { calls.push_back("hide"); }
};

class UpdateCheckerTest : public TempDirTest {
protected:
    UpdateCheckerTest()
        : store(dir / "profiles.json", "pc|me"),
          checker(store, host, banner, [this](bool manual) { started.push_back(manual); }) {}

    // Members are built in this order. The checker comes last because its constructor is handed
    // the store, host and banner, and its callback writes to started.
    Store store;
    ScriptedHost host;
    BannerRecorder banner;
    std::vector<bool> started;
    UpdateChecker checker;
};

TEST_F(UpdateCheckerTest, OneCheckAtATimeAndTheAutomaticOneOnlyWhenAllowed) {
    checker.check_update_bg();
    checker.check_update_bg(true);  // the automatic one is still running: nothing, not even a box
    EXPECT_THAT(started, ElementsAre(false));
    EXPECT_TRUE(checker.update_checking);
    // Only this call ends a check; the callback's return does not. An empty version with an empty
    // error means up to date, and the last argument says whether the user asked.
    checker.update_checked("", "", "", false);
    EXPECT_FALSE(checker.update_checking);

    checker.update_check_toggled(false);
    // The default passed is the opposite of the value expected, so a flag that was never stored
    // would fail here.
    EXPECT_FALSE(store.get_flag(FLAG_CHECK_UPDATE, true));
    checker.check_update_bg();
    EXPECT_THAT(started, ElementsAre(false));
    checker.check_update_bg(true);
    EXPECT_THAT(started, ElementsAre(false, true));
    checker.update_checked("", "", "", true);
    checker.update_check_toggled(true);
    EXPECT_TRUE(store.get_flag(FLAG_CHECK_UPDATE, false));
    EXPECT_THAT(host.lines(), ElementsAre("log: 啟動時檢查新版本：關閉", "info: 目前已經是最新版 v1.6.3。",
                                          "log: 啟動時檢查新版本：開啟"));
}

TEST_F(UpdateCheckerTest, FailuresAndUpToDateAreReportedOnlyToWhoAsked) {
    checker.update_checked("", "", "連線失敗：timed out", false);
    checker.update_checked("", "", "", false);
    EXPECT_THAT(host.lines(), IsEmpty());
    // Neither the failure nor the up-to-date result brought an address, so the button keeps the
    // download page.
    EXPECT_EQ(checker.update_url, std::string(UPDATE_PAGE));

    checker.update_checked("", "", "HTTP 503 Service Unavailable", true);
    EXPECT_THAT(host.lines(),
                ElementsAre("warning: 查不到新版本：\nHTTP 503 Service Unavailable\n\n可以自己去看看：\n" +
                            std::string(UPDATE_PAGE)));
    EXPECT_THAT(banner.calls, IsEmpty());
}

TEST_F(UpdateCheckerTest, ANewerVersionShowsTheBannerUntilItIsSkipped) {
    const std::string zip = PAGE + "Tollvane-v1.7.0.zip";
    // The fixture gives the checker no version, so v1.6.3 comes from the program itself and this
    // text must change along with it.
    const std::string text =
        "有新版本 v1.7.0（你現在用的是 v1.6.3）\u3000按「前往下載頁」下載，解壓縮後覆蓋舊的 exe 即可";
    checker.update_checked("1.7.0", zip, "", false);
    EXPECT_THAT(banner.calls, ElementsAre("show " + text));
    EXPECT_THAT(host.lines(), ElementsAre("log: 發現新版本 v1.7.0"));
    checker.open_update_page();
    EXPECT_EQ(host.transcript().back().kind, "open_url");
    EXPECT_EQ(host.transcript().back().text, zip);

    checker.dismiss_update();
    EXPECT_EQ(store.skipped_update(), "1.7.0");
    // Kept across starts: a new window over the same store stays silent about that version...
    BannerRecorder later_banner;
    // Shares only the store and host with the first checker. What it knows about 1.7.0 can
    // therefore come only from the stored skip.
    UpdateChecker later(store, host, later_banner, [](bool) {});
    later.update_checked("1.7.0", zip, "", false);
    EXPECT_THAT(later_banner.calls, IsEmpty());
    // ...but a manual check, or a newer version, announces it again.
    later.update_checked("1.7.0", zip, "", true);
    later.update_checked("1.8.0", PAGE + "Tollvane-v1.8.0.zip", "", false);
    EXPECT_EQ(later_banner.calls.size(), 2u);
    EXPECT_EQ(later.update_version, "1.8.0");

    // A failed check makes the button open the download page itself.
    later.update_checked("", "", "連線失敗：x", false);
    later.open_update_page();
    EXPECT_EQ(host.transcript().back().text, std::string(UPDATE_PAGE));
}

TEST_F(UpdateCheckerTest, BeforeAnyCheckTheButtonOpensTheDownloadPageAndDismissSkipsNothing) {
    checker.open_update_page();
    EXPECT_EQ(host.transcript().back().text, std::string(UPDATE_PAGE));
    // No version has been announced yet, so there is nothing to store as skipped, but the banner
    // is still told to hide.
    checker.dismiss_update();
    EXPECT_EQ(store.skipped_update(), "");
    EXPECT_THAT(banner.calls, ElementsAre("hide"));
}

}  // namespace
}  // namespace tollvane::test
