// The Qt side of switching: the account chooser, the Settings page's saver card and a mode card that
// runs a whole switch through real boxes.

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "cli/commands.h"
#include "codex/codex_state.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/temp_dir.h"
#include "switching/host.h"
#include "ui/app.h"
#include "ui/dialogs.h"
#include "ui/switch_page.h"
#include "ui/ui_test_util.h"
#include "ui/window_test.h"
#include "ui/widgets.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using test::ModalAnswerer;

using test::back_color;
using test::child;
using test::text_color;

// Delivers the press straight to the widget and returns once it has been handled, so the result
// can be checked on the next line and keyboard focus plays no part. sendEvent does not take
// ownership, which is why the event may live on the stack. No release follows.
void press_key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// Adds two shortcuts to the shared window fixture, which supplies the window, the Codex folder and
// the local relay the tests use.
class SwitchingUiTest : public test::WindowTest {
protected:
    // Reads from disk on every call, so the tests compare what was really written and not what the
    // window remembers.
    std::string read(const char* name) { return test::read_file(codex / name); }
    int log_count(const QString& text) { return static_cast<int>(test::log_text(app).count(text)); }
};

// ---------------------------------------------------------------- account chooser

const ordered_json ACCOUNTS = {
    {"amy@example.com", {{"plan", "plus"}, {"saved_at", "2025-03-01 14:22:33"}}},
    {"bob@example.com", {{"plan", ""}, {"saved_at", ""}}},
    {"cy@example.com", {{"plan", "team"}}},
};

// The position in the result is used as the row number, so [1] stands for the second account in
// ACCOUNTS.
std::vector<QRadioButton*> radios(QDialog* dialog) {
    const QList<QRadioButton*> found = dialog->findChildren<QRadioButton*>(QStringLiteral("account_radio"));
    return {found.begin(), found.end()};
}

// Everything the chooser shows; the caller closes the dialog.
void check_chooser(App& app, QDialog* dialog) {
    // The function returns void because the ASSERT macros need that. A failed ASSERT leaves only
    // this function, so the caller still gets to dismiss the dialog.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("選擇 ChatGPT 帳號"));
    EXPECT_EQ(dialog->parentWidget(), &app);
    EXPECT_EQ(back_color(dialog), qcolor(CARD));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());  // not resizable
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialog_heading"))->text(),
              QStringLiteral("要切換到哪個帳號？"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialog_note"))->text(),
              QStringLiteral("這些是本工具在你登入時自動記住的帳號快照。\n要刪除的話到「帳號與節點」分頁。"));

    const std::vector<QRadioButton*> rows = radios(dialog);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->text(), QStringLiteral("amy@example.com"));
    EXPECT_TRUE(rows[0]->isChecked());
    EXPECT_FALSE(rows[1]->isChecked());
    EXPECT_TRUE(rows[0]->font().bold());
    QList<QLabel*> lines = dialog->findChildren<QLabel*>(QStringLiteral("account_line"));
    // Three accounts but two lines: bob has neither plan nor time and gets none. So lines[1]
    // belongs to cy, who has no saved_at and shows the plan alone, without the separator.
    ASSERT_EQ(lines.size(), 2);  // none for an account without plan and time
    EXPECT_EQ(lines[0]->text(), QStringLiteral("plus · 存於 2025-03-01 14:22:33"));
    EXPECT_EQ(lines[1]->text(), QStringLiteral("team"));
    EXPECT_EQ(text_color(lines[0]), qcolor(MUTED));

    const QList<QWidget*> frames = dialog->findChildren<QWidget*>(QStringLiteral("account_row"));
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(back_color(frames[0]), qcolor(BORDER));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A row at 0 with
    // height 40 ends at 39, and with the next at 43 the gap is 43 - 39 - 1 = 3. The button gap
    // below uses right() the same way.
    EXPECT_EQ(frames[1]->geometry().top() - frames[0]->geometry().bottom() - 1, 3);

    auto* ok = dialog->findChild<FlatButton*>(QStringLiteral("choose_ok"));
    auto* cancel = dialog->findChild<FlatButton*>(QStringLiteral("choose_cancel"));
    EXPECT_EQ(ok->text(), QStringLiteral("切換"));
    EXPECT_EQ(ok->rest(), qcolor(ACCENT));
    EXPECT_EQ(ok->geometry().left() - cancel->geometry().right() - 1, 8);

    const QRect main = app.frameGeometry();
    const QRect placed = dialog->frameGeometry();
    // Centred across and a third of the way down, never left of or above 0. With the window at x
    // 100 and 900 wide, a 400 wide dialog lands at 100 + 500 / 2 = 350; at y 50 with heights 600
    // and 300 it lands at 50 + 300 / 3 = 150.
    EXPECT_EQ(placed.x(), std::max(0, main.x() + (main.width() - placed.width()) / 2));
    EXPECT_EQ(placed.y(), std::max(0, main.y() + (main.height() - placed.height()) / 3));
}

TEST_F(SwitchingUiTest, ChooserShowsOneRowPerAccountWithTheFirstSelected) {
    // Both flags are set inside the timer, so the test fails, and does not pass empty, if the
    // dialog never opens or the checks never run.
    bool checked = false;
    bool escaped = false;
    ModalAnswerer answerer([&](QDialog* dialog) {
        // After the placement at 10 ms.
        QTimer::singleShot(60, dialog, [&, dialog] {
            checked = true;
            check_chooser(app, dialog);
            press_key(dialog, Qt::Key_Escape);
            escaped = !dialog->isVisible();
            // If Escape did nothing, the dialog is closed here all the same; otherwise
            // choose_account would block the test forever. `escaped` already holds the failure.
            if (!escaped) dialog->reject();
        });
    });
    EXPECT_EQ(choose_account(app, ACCOUNTS), std::nullopt);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(escaped);
}

TEST_F(SwitchingUiTest, ChooserReturnsTheSelectionOnSwitchOrEnter) {
    {
        // Each answerer lives in its own block, so it is gone before the next one starts and each
        // chooser gets one answer.
        ModalAnswerer pick_second([](QDialog* dialog) {
            radios(dialog)[1]->click();
            dialog->findChild<FlatButton*>(QStringLiteral("choose_ok"))->click();
        });
        EXPECT_EQ(choose_account(app, ACCOUNTS), "bob@example.com");
    }
    {
        // The key goes to the radio button, which does not handle Return itself, so Qt passes it
        // up to the dialog. Nothing is clicked first, so the preselected first account is the
        // result.
        ModalAnswerer enter([](QDialog* dialog) { press_key(radios(dialog)[0], Qt::Key_Return); });
        EXPECT_EQ(choose_account(app, ACCOUNTS), "amy@example.com");
    }
    {
        ModalAnswerer cancel([](QDialog* dialog) {
            // Another row is selected before cancelling, to show that the selection is not
            // returned on Cancel.
            radios(dialog)[2]->click();
            dialog->findChild<FlatButton*>(QStringLiteral("choose_cancel"))->click();
        });
        EXPECT_EQ(choose_account(app, ACCOUNTS), std::nullopt);
    }
}

// ---------------------------------------------------------------- saver card

TEST_F(SwitchingUiTest, SaverCardShowsTheFileWithoutRunningItsToggle) {
    // The two values the saver itself writes, in place before the window reads the file, so the
    // box must start out ticked.
    test::write_codex_file(codex, "config.toml",
                           "model_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n");
    // The toggle handler ends in a message box, so a box here means it ran. It is rejected to keep
    // the test from hanging.
    ModalAnswerer no_boxes([](QDialog* dialog) {
        ADD_FAILURE() << "unexpected box: " << dialog->windowTitle().toStdString();
        dialog->reject();
    });
    open_home();
    QCheckBox* saver = child<QCheckBox>(*settings_page(), QStringLiteral("saver_box"));
    QLabel* status = child<QLabel>(*settings_page(), QStringLiteral("saver_status"));
    EXPECT_TRUE(saver->isChecked());
    EXPECT_EQ(status->text(), QStringLiteral("✓ 已啟用"));
    EXPECT_EQ(text_color(status), QColor(QStringLiteral("#046c4e")));

    // Changes the file behind the window's back. The refresh then has to untick the box without
    // this counting as the user's click.
    test::write_codex_file(codex, "config.toml", "model_context_window = 128000\n");
    app.refresh();
    EXPECT_FALSE(saver->isChecked());
    EXPECT_EQ(status->text(), QStringLiteral("● 你自訂的上下文設定（工具不會動它）"));
    EXPECT_EQ(text_color(status), qcolor(MUTED));
    // Had the handler run, it would have left one of three traces: a changed file, a log line or a
    // box. Each is ruled out in turn.
    EXPECT_EQ(read("config.toml"), "model_context_window = 128000\n");
    EXPECT_EQ(log_count(QStringLiteral("省額度設定已")), 0);
    EXPECT_EQ(no_boxes.count(), 0);

    // The page's fixed parts.
    EXPECT_EQ(saver->text(), QStringLiteral("啟用省額度設定（預設開啟，需重開 Codex 生效）"));
    EXPECT_EQ(saver->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(back_color(app.findChild<QWidget*>(QStringLiteral("saver_tip"))), QColor(QStringLiteral("#c3e8d8")));
    auto* tip = app.findChild<QLabel*>(QStringLiteral("saver_tip_text"));
    EXPECT_EQ(back_color(tip), QColor(QStringLiteral("#eefaf4")));
    EXPECT_EQ(text_color(tip), QColor(QStringLiteral("#0d4a35")));
    QStringList settings;
    for (QLabel* line : app.findChildren<QLabel*>(QStringLiteral("saver_setting"))) settings << line->text();
    EXPECT_EQ(settings, (QStringList{QStringLiteral("model_context_window = 272000"),
                                     QStringLiteral("model_auto_compact_token_limit = 240000")}));
}

TEST_F(SwitchingUiTest, TickingTheSaverBoxWritesTheFileAndConfirms) {
    // Starts from a user's own value, so the test also covers replacing it.
    test::write_codex_file(codex, "config.toml", "model_context_window = 128000\n");
    open_home();
    QCheckBox* saver = child<QCheckBox>(*settings_page(), QStringLiteral("saver_box"));
    ASSERT_FALSE(saver->isChecked());
    QString box_text;
    ModalAnswerer answer([&](QDialog* dialog) {
        // The cast gives null for a dialog that is no message box; that one is accepted too, but
        // leaves box_text empty and fails the check below.
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) box_text = box->text();
        dialog->accept();
    });

    // Returns only after the handler is through, message box included, so the file and labels can
    // be checked at once.
    saver->click();

    EXPECT_EQ(box_text, QStringLiteral("省額度設定已啟用。\n\n請重新啟動 Codex App 讓設定生效。"));
    // The old 128000 line is replaced, not kept beside the new one, where the duplicate key would
    // make the TOML invalid.
    EXPECT_EQ(read("config.toml"), "model_context_window = 272000\nmodel_auto_compact_token_limit = 240000\n");
    EXPECT_TRUE(saver->isChecked());
    EXPECT_EQ(child<QLabel>(*settings_page(), QStringLiteral("saver_status"))->text(), QStringLiteral("✓ 已啟用"));
    // False is the fallback passed in, so true can only come from a stored flag.
    EXPECT_TRUE(app.store().get_flag(FLAG_SAVER, false));
}

// ---------------------------------------------------------------- a card runs the switch

TEST_F(SwitchingUiTest, EndpointCardSwitchesCodex) {
    // Begins with a ChatGPT login, so the switch has to change both auth.json and config.toml.
    test::write_chatgpt_login(codex, "amy@example.com", "plus");
    // Kept for the comparison with the base_url that the switch writes.
    const std::string relay_url = local_qervo();
    app.store().set_endpoint_key("qervo", "sk-relay-0123456789abcdef");
    open_home();
    QString box_text;
    ModalAnswerer answer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) box_text = box->text();
        dialog->accept();
    });

    ModeCard* qervo = cards().at(1);
    ASSERT_NE(qervo, nullptr);
    // The click lands on the title label, not on the card, to show that a click on a card's
    // content runs the switch too.
    test::send_click(child<QLabel>(*qervo, QStringLiteral("card_title")));

    EXPECT_EQ(
        box_text,
        QStringLiteral("已切換到「Qervo API 節點」，模型 gpt-5.6-luna / high。\n\n請重新啟動 Codex App 讓設定生效。"));
    const ordered_json auth = parse_json(read("auth.json"));
    EXPECT_EQ(auth["OPENAI_API_KEY"], "sk-relay-0123456789abcdef");
    const ordered_json config = parse_toml(read("config.toml"));
    EXPECT_EQ(config["model_provider"], "custom");
    EXPECT_EQ(config["model_providers"]["custom"]["base_url"], relay_url);
    EXPECT_EQ(child<QLabel>(*switch_page(), QStringLiteral("pill"))->text(),
              QStringLiteral("API Key（Qervo API 節點）"));
    EXPECT_EQ(app.cursor().shape(), Qt::ArrowCursor);  // no longer busy
    // The condition is never true, so this simply handles events for 30 ms. The cards are rebuilt
    // by the switch, so `qervo` must not be used after this and the card is fetched again.
    test::process_until([] { return false; }, 30);     // the replaced cards go
    ModeCard* active = cards().at(1);
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->active());
    EXPECT_FALSE(active->property("card_disabled").toBool());
    // The relay counts requests by path, so this shows that the usage query goes to the new
    // endpoint. It runs in the background, hence the wait of up to 3 seconds.
    EXPECT_TRUE(test::process_until([&] { return relay_->count_for("/qervollmapi/v1/me/usage") > 0; }, 3000));
}

// A terminal with no one at it; what the command prints is kept.
class UnattendedTerminal : public cli::Terminal {
public:
    // Receives both normal and error output in the order printed, so that a failed command can
    // show all of it in the test's message.
    std::string printed;
    bool interactive() const override { return false; }
    // No value means no answer. With no one to confirm, the command below has to pass --yes.
    std::optional<std::string> read_line(std::string_view, bool) override { return std::nullopt; }
    std::optional<std::string> read_input_line() override { return std::nullopt; }
    void out(std::string_view text) override { printed += text; }
    void err(std::string_view text) override { printed += text; }
};

TEST_F(SwitchingUiTest, ASwitchFromTheCommandLineShowsInTheOpenWindow) {
    test::write_chatgpt_login(codex, "amy@example.com", "plus");
    local_qervo();
    app.store().set_endpoint_key("qervo", "sk-relay-0123456789abcdef");
    open_home();
    // The same label is read again at the end, so the test sees the open page change and not a
    // newly built one.
    QLabel* pill = child<QLabel>(*switch_page(), QStringLiteral("pill"));
    ASSERT_EQ(pill->text(), QStringLiteral("ChatGPT 登入帳號"));

    UnattendedTerminal terminal;
    // The fetch function returns an empty result, so the command makes no request through it.
    cli::Services services{terminal, [](const std::string&, const std::string&, double) { return JsonFetch{}; }};
    // The command chooses the process's language; Wine's system language would make it English.
    ASSERT_EQ(cli::run({"switch", "qervo", "--yes", "--lang", "zh", "--codex-home", path_to_utf8(codex), "--store",
                        path_to_utf8(app.store().path)},
                       services),
              0)
        << terminal.printed;

    // Nothing here calls refresh(): the command only shares the store and the Codex folder with
    // the window, which has to notice the change by itself while events are handled, within 5
    // seconds.
    EXPECT_TRUE(test::process_until([&] { return pill->text() == QStringLiteral("API Key（Qervo API 節點）"); }, 5000));
    EXPECT_EQ(app.session().state_obj->mode, Mode::endpoint);
}

}  // namespace
}  // namespace tollvane
