/*
 * Drives the switch page through a real window and checks what it shows: the mode cards and their
 * layout, their hover colours and clicks, and the pill that names the current mode. A test first
 * puts files into the codex directory or endpoints into the store, then calls open_home, and only
 * then reads widgets, which it finds by object name. The window, the store and the codex directory
 * come from the shared fixture, so preparation done after open_home needs a refresh or another
 * open_home to count. Clicks and hover events are sent to single parts of a card, because the card
 * as a whole has to answer for its children.
 */
#include "ui/switch_page.h"

#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

#include "codex/codex_state.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/ui_test_util.h"
#include "ui/window_test.h"
#include "ui/widgets.h"
#include "util/paths.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;

using test::back_color;
using test::child;
using test::text_color;

// A card's parts by object name, and all of them: everything in a card reacts to the pointer.
QLabel* title_of(ModeCard* card) { return test::child<QLabel>(*card, QStringLiteral("card_title")); }
QLabel* subtitle_of(ModeCard* card) { return test::child<QLabel>(*card, QStringLiteral("card_subtitle")); }
QWidget* holder_of(ModeCard* card) { return test::child(*card, QStringLiteral("card_holder")); }
// The card itself comes first, then its descendants at any depth, since findChildren searches
// recursively by default.
std::vector<QWidget*> parts_of(ModeCard* card) {
    std::vector<QWidget*> out{card};
    for (QWidget* part : card->findChildren<QWidget*>()) out.push_back(part);
    return out;
}

class SwitchPageTest : public test::WindowTest {
protected:
    // Appends to the endpoints already stored instead of replacing them. With n = 3 the page ends
    // up with six cards: ChatGPT, the Qervo endpoint that was there before, node1 to node3, and
    // the OpenAI API card last.
    void add_endpoints(int n) {
        EndpointList list = app.store().endpoint_list();
        for (int i = 1; i <= n; ++i)
            list.push_back(
                Endpoint::from_json({{"id", "node" + std::to_string(i)}, {"name", "節點 " + std::to_string(i)}}));
        app.store().save_endpoints(list);
    }
    // Counts occurrences in the whole log text, so the number is a running total within a test.
    int log_count(const QString& text) { return static_cast<int>(test::log_text(app).count(text)); }
};

// open_home is deliberately not called here, so the page still holds its placeholders and has
// built no cards.
TEST_F(SwitchPageTest, BeforeAHomeIsChosenThePageWaits) {
    SwitchPage* page = switch_page();
    QLabel* pill = child<QLabel>(*page, QStringLiteral("pill"));
    EXPECT_EQ(pill->text(), QStringLiteral("讀取中…"));
    EXPECT_EQ(back_color(pill), QColor(QStringLiteral("#e9ecf1")));
    EXPECT_EQ(text_color(pill), QColor(QStringLiteral("#4b5563")));
    EXPECT_EQ(child<QLabel>(*page, QStringLiteral("lbl_home"))->text(), QStringLiteral("尋找中…"));
    EXPECT_TRUE(cards().empty());
    EXPECT_FALSE(child<FlatButton>(*page, QStringLiteral("adopt_btn"))->isVisible());
}

TEST_F(SwitchPageTest, CardsFillThreeEqualColumnsRowByRow) {
    test::write_chatgpt_login(codex, "a@example.com", "plus");
    add_endpoints(3);
    open_home();
    const std::vector<ModeCard*> all = cards();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front()->mode(), Mode::chatgpt);
    EXPECT_EQ(all.back()->mode(), Mode::openai_api);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect r = all[i]->geometry();
        // i - i % 3 is the row's first index and i % 3 the column's top one. For i = 4 these are 3
        // and 1, so card 4 must share its top with card 3 and its left edge with card 1.
        const QRect first_in_row = all[i - i % 3]->geometry();
        const QRect first_in_column = all[i % 3]->geometry();
        EXPECT_EQ(r.top(), first_in_row.top());
        EXPECT_EQ(r.left(), first_in_column.left());
        // One pixel of slack, because a width that does not divide by three cannot give equal
        // columns.
        EXPECT_NEAR(r.width(), all[0]->width(), 1);
        EXPECT_EQ(r.height(), all[0]->height());  // a card without a bar is as high as one with
        if (i % 3 > 0) {
            // QRect::right() is left + width - 1, hence the extra 1 to get the true gap; bottom()
            // below works the same way.
            EXPECT_EQ(r.left() - all[i - 1]->geometry().right() - 1, 6);
        }
        if (i >= 3) {
            EXPECT_EQ(r.top() - all[i - 3]->geometry().bottom() - 1, 6);
        }
    }
    // Three cards plus two gaps of 6 make up the grid's width.
    EXPECT_NEAR(3 * all[0]->width() + 12, child(*switch_page(), QStringLiteral("btn_grid"))->width(), 2);
    EXPECT_EQ(subtitle_of(all[0])->text(), QStringLiteral("✓ 目前使用中"));
    EXPECT_EQ(title_of(all[1])->text(), QStringLiteral("Qervo API 節點"));
}

TEST_F(SwitchPageTest, TwoCardsStillTakeAThirdOfTheWidthEach) {
    // An empty list removes the endpoint cards, which leaves the two fixed ones. They must not
    // stretch into the free third column.
    app.store().save_endpoints({});
    open_home();
    const std::vector<ModeCard*> all = cards();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NEAR(all[0]->width(), (child(*switch_page(), QStringLiteral("btn_grid"))->width() - 12) / 3, 2);
    EXPECT_NEAR(all[1]->width(), all[0]->width(), 1);
}

TEST_F(SwitchPageTest, HoverPaintsEveryPartAndLeavingRestoresIt) {
    test::write_chatgpt_login(codex, "a@example.com", "plus");
    open_home();
    for (ModeCard* card : cards()) {
        SCOPED_TRACE(std::string(mode_name(card->mode())));
        const QColor bg = card->active() ? qcolor(mode_color(card->mode()).tint) : qcolor(BTN);
        const QColor fg = card->active() ? qcolor(mode_color(card->mode()).text) : qcolor(TXT);
        // The expected colour is derived from the card's own resting background, so active and
        // inactive cards have different hover colours.
        const QColor hover = qcolor(shade(bg.name().toStdString(), -0.05).c_str());
        EXPECT_EQ(card->hover_background(), hover);
        for (QWidget* part : parts_of(card)) EXPECT_EQ(back_color(part), bg);
        EXPECT_EQ(text_color(title_of(card)), fg);
        EXPECT_EQ(title_of(card)->cursor().shape(), Qt::PointingHandCursor);

        test::send_enter(subtitle_of(card));
        for (QWidget* part : parts_of(card)) EXPECT_EQ(back_color(part), hover);
        test::send_leave(subtitle_of(card));
        for (QWidget* part : parts_of(card)) EXPECT_EQ(back_color(part), bg);
        // Enters through one part and leaves through another: the resting colour has to come back
        // whichever widget gets the leave event.
        test::send_enter(holder_of(card));
        EXPECT_EQ(back_color(title_of(card)), hover);
        test::send_leave(card);
        EXPECT_EQ(back_color(title_of(card)), bg);
    }
    // Makes sure the loop above met an active card, so that both colour branches were really used.
    EXPECT_TRUE(cards()[0]->active());
}

TEST_F(SwitchPageTest, ACardIgnoresClicksWhileBusy) {
    open_home();
    // A click on the Qervo card asks for its key; cancelling leaves one log line per click that got through.
    test::ModalAnswerer cancel([](QDialog* dialog) { dialog->reject(); });
    const QString no_key = QStringLiteral("未提供 API Key，取消切換。");
    app.set_busy(true);
    // A click that got through would open the key dialog and raise the answerer's count.
    for (ModeCard* card : cards()) test::send_click(title_of(card));
    EXPECT_EQ(cancel.count(), 0);
    EXPECT_EQ(cards()[0]->cursor().shape(), Qt::WaitCursor);

    app.refresh();  // cards rebuilt during a switch stay disabled
    settle();
    test::send_click(cards()[1]);
    EXPECT_EQ(cancel.count(), 0);

    app.set_busy(false);
    test::send_click(subtitle_of(cards()[1]));  // a press on a label counts once, not again on the frame
    EXPECT_EQ(log_count(no_key), 1);
    test::send_click(holder_of(cards()[1]));
    // Two in total: one from the subtitle click and one from this click.
    EXPECT_EQ(log_count(no_key), 2);
    EXPECT_EQ(cancel.count(), 2);
}

TEST_F(SwitchPageTest, PillShowsTheModeInItsColoursAndTheAdoptButtonOnlyForAnUnknownRelay) {
    struct Case {
        Mode mode;
        std::function<void()> prepare;
        QString pill;
    };
    // The endpoint case writes this URL as its base_url. That is what sets it apart from the last
    // case, whose URL belongs to no stored endpoint.
    const std::string qervo = local_qervo();
    const Case cases[] = {
        {Mode::logged_out, [] {}, QStringLiteral("尚未登入")},
        {Mode::chatgpt, [&] { test::write_chatgpt_login(codex, "a@example.com", "plus"); },
         QStringLiteral("ChatGPT 登入帳號")},
        {Mode::openai_api, [&] { test::write_api_key(codex, "sk-proj-1"); }, QStringLiteral("API Key（原生 OpenAI）")},
        {Mode::endpoint,
         [&] {
             test::write_api_key(codex, "sk-relay-1");
             test::write_codex_file(codex, "config.toml", test::provider_config("custom", qervo, "m1", "high"));
         },
         QStringLiteral("API Key（Qervo API 節點）")},
        {Mode::other_api,
         [&] {
             test::write_api_key(codex, "sk-relay-1");
             test::write_codex_file(codex, "config.toml",
                                    test::provider_config("x", "https://relay.example.net/v1", "", ""));
         },
         QStringLiteral("API Key（未登記的節點）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(mode_name(c.mode)));
        // Each case starts from an empty directory. A config.toml left by an earlier case would
        // otherwise change which mode the next one is read as.
        fs::remove_all(codex);
        fs::create_directories(codex);
        c.prepare();
        open_home();
        // Stops the test if the mode was detected wrongly, as the text and colours below all
        // follow from it.
        ASSERT_EQ(app.session().state_obj->mode, c.mode);
        SwitchPage* page = switch_page();
        QLabel* pill = child<QLabel>(*page, QStringLiteral("pill"));
        EXPECT_EQ(pill->text(), c.pill);
        EXPECT_EQ(back_color(pill), qcolor(mode_color(c.mode).tint));
        EXPECT_EQ(text_color(pill), qcolor(mode_color(c.mode).text));
        EXPECT_EQ(child<FlatButton>(*page, QStringLiteral("adopt_btn"))->isVisible(), c.mode == Mode::other_api);
        EXPECT_EQ(child<QLabel>(*page, QStringLiteral("lbl_home"))->text(),
                  QString::fromStdString(native_path_text(codex)));
        EXPECT_FALSE(child(*page, QStringLiteral("detail"))->findChildren<QLabel*>().isEmpty());
    }
}

}  // namespace
}  // namespace tollvane
