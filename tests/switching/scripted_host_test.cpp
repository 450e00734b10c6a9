#include "support/scripted_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace tollvane::test {
namespace {

using ::testing::ElementsAre;

// A small workflow written against the seam, the way the real ones use it.
void sample_workflow(Host& host) {
    host.log("開始");
    // Leaving here needs no cleanup, because busy is not yet on.
    if (!host.ask_ok_cancel("要繼續嗎？")) return;
    host.set_busy(true);
    const auto key = host.ask_secret("請貼上 Key：", "sk-old");
    // Both style flags show up in the recorded line, as "warning default_no".
    const bool keep = host.ask_yes_no("仍要使用嗎？", YesNoStyle{.warning_icon = true, .default_no = true});
    host.set_busy(false);
    host.info(keep && key ? "已使用 " + *key : "已取消");
    host.refresh();
}

TEST(ScriptedHost, AnswersInOrderAndRecordsEverythingShown) {
    ScriptedHost host;
    int refreshed = 0;
    host.on_refresh = [&] { ++refreshed; };
    host.answer_ok_cancel(true).answer_secret("sk-new").answer_yes_no(true);
    sample_workflow(host);
    EXPECT_THAT(host.lines(), ElementsAre("log: 開始", "ask_ok_cancel: 要繼續嗎？", "busy: on",
                                          "ask_secret: 請貼上 Key：", "ask_yes_no warning default_no: 仍要使用嗎？",
                                          "busy: off", "info: 已使用 sk-new", "refresh"));
    // Entry 3 is the secret question. Its prefilled value is kept in `detail` and stays out of the
    // line.
    EXPECT_EQ(host.transcript()[3].detail, "sk-old");
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(host.busy());
}

TEST(ScriptedHost, ChoosersRecordWhatWasOffered) {
    ScriptedHost host;
    // nullopt scripts a cancelled dialog and still counts as one answer.
    host.answer_folder(std::nullopt).answer_account("b@example.com");
    EXPECT_EQ(host.choose_folder("選資料夾", "/home/u"), std::nullopt);
    const ordered_json accounts = {{"a@example.com", {{"plan", "plus"}}}, {"b@example.com", ordered_json::object()}};
    EXPECT_EQ(host.choose_account(accounts), "b@example.com");
    EXPECT_THAT(host.lines(), ElementsAre("choose_folder: 選資料夾", "choose_account: a@example.com, b@example.com"));
    EXPECT_EQ(host.transcript()[0].detail, "/home/u");
}

TEST(ScriptedHost, MissingWrongOrUnusedAnswersFailTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            EXPECT_THROW(host.ask_yes_no("問題"), ScriptedHost::ScriptError);
        },
        "ask_yes_no \"問題\": no scripted answer left");
    // The macro expects exactly one failure. A refused answer stays queued, so ask_yes_no uses it
    // up before the host's destructor could report it as well.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            host.answer_yes_no(true);
            EXPECT_THROW(host.ask_ok_cancel("確定？"), ScriptedHost::ScriptError);
            host.ask_yes_no("好嗎？");
        },
        "the next scripted answer is answer_yes_no");
    // The host lives inside the block because its destructor reports the leftover answer.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedHost host;
            host.answer_ok_cancel(true);
        },
        "1 scripted answer(s) were never asked for");
}

}  // namespace
}  // namespace tollvane::test
