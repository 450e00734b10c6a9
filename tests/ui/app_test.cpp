/*
 * Drives a real main window with synthetic clicks, hovers, wheel turns and log calls, then reads
 * the result back from its child widgets. The fixture builds and shows a fresh window for each of
 * its tests. Layout, timers and modal dialogs only progress while events are processed, so tests
 * wait on a condition with process_until before they trust geometry or delayed results. Where a
 * box is going to block its caller, a ModalAnswerer is set up beforehand to answer it from inside
 * the nested loop. Two tests need no window and check plain functions for web addresses and error
 * traces.
 */
#include "ui/app.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <exception>
#include <vector>

#include "switching/host.h"
#include "ui/application.h"
#include "ui/qt_host.h"
#include "ui/switch_page.h"
#include "ui/theme.h"
#include "ui/ui_test_util.h"
#include "ui/widgets.h"
#include "ui/window_test.h"
#include "util/errors.h"

namespace tollvane {
namespace {

using test::ModalAnswerer;

using test::back_color;
using test::child;
using test::text_color;

// The frame of one tab's page, the log and the scrolling page area.
QWidget* page_frame(App& app, const QString& key) { return child(app, QStringLiteral("page_") + key); }
QTextEdit* log_box(App& app) { return child<QTextEdit>(app, QStringLiteral("log_box")); }
QScrollArea* page_area(App& app) { return child<QScrollArea>(app, QStringLiteral("page_area")); }

// The log as lines, each split into its time stamp and its message (empty stamp on continuation lines).
std::vector<std::pair<QString, QString>> log_lines(App& app) {
    // A stamped line is eight characters of time, three spaces, then the message, so message text
    // starts at offset 11. The spacing is part of the match: with a different gap the line would
    // count as a continuation and keep its time inside the message.
    static const QRegularExpression stamped(QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d)   (.*)$"));
    std::vector<std::pair<QString, QString>> out;
    for (const QString& line : test::log_text(app).split(QLatin1Char('\n'))) {
        const auto m = stamped.match(line);
        out.emplace_back(m.hasMatch() ? m.captured(1) : QString(), m.hasMatch() ? m.captured(2) : line);
    }
    return out;
}

// Fills a page with cards until it is taller than the page area.
void fill_page(App& app, const QString& key, int cards) {
    // Cards are added to whatever the page already holds, so a second call makes it taller still.
    // The scroll range may still lag behind after the single event pass at the end, which is why
    // callers that need it wait for the bar's maximum themselves.
    for (int i = 0; i < cards; ++i) {
        Card card = make_card(page_frame(app, key), QStringLiteral("卡片 %1").arg(i), app.fonts());
        add_top(card.body, new QLabel(QStringLiteral("內容"), card.body));
    }
    app.sync_scroll();
    QCoreApplication::processEvents();
}

// GoogleTest creates a new fixture object per test, so the log, active tab, busy state and wheel
// remainder never carry over from one test to another. Waiting for visibility matters because a
// child's isVisible() is false as long as its window is hidden.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.show();
        test::process_until([&] { return app.isVisible(); });
    }
    App app{nullptr, test::TEST_WINDOW};
};

TEST_F(AppTest, WindowFrame) {
    EXPECT_EQ(app.windowTitle().toStdString(), "Tollvane v1.6.3");
    EXPECT_EQ(app.minimumSize(), QSize(820, 560));
    EXPECT_EQ(back_color(&app), qcolor(BG));
    EXPECT_EQ(child<QLabel>(app, QStringLiteral("subtitle"))->text(),
              QStringLiteral("切換 Codex 的登入身分與呼叫節點"));
    QWidget* update_bar = child(app, QStringLiteral("update_bar"));
    EXPECT_FALSE(update_bar->isVisible());
    // The message has to sit inside the bar: hiding a Qt parent hides its children too, so one
    // call on the bar is enough to remove the whole banner.
    EXPECT_TRUE(update_bar->isAncestorOf(child<QLabel>(app, QStringLiteral("update_msg"))));
    EXPECT_EQ(child<QWidget>(app, QStringLiteral("tab_spacer"))->height(), 12);
    EXPECT_EQ(child<QLabel>(app, QStringLiteral("log_caption"))->text(), QStringLiteral("操作紀錄"));
    EXPECT_TRUE(log_box(app)->isReadOnly());
    EXPECT_EQ(log_box(app)->palette().color(QPalette::Base), qcolor(LOG_BG));
}

TEST_F(AppTest, TabColoursAtStartOnHoverAndAfterSwitching) {
    // Checks every tab, not just the two involved, so a tab left highlighted by an earlier step is
    // caught. Being active wins over being hovered for the label colour, and the line below the
    // label ignores hovering altogether. An empty hovered key means the pointer is on no tab.
    auto check = [&](const QString& active, const QString& hovered) {
        for (const QString& key : App::tab_keys()) {
            SCOPED_TRACE(key.toStdString());
            const bool is_active = key == active;
            const char* label = is_active ? ACCENT : key == hovered ? TXT : SUB;
            EXPECT_EQ(text_color(child(app, QStringLiteral("tab_label_") + key)), qcolor(label));
            EXPECT_EQ(back_color(child(app, QStringLiteral("tab_line_") + key)), qcolor(is_active ? ACCENT : BORDER));
            EXPECT_EQ(page_frame(app, key)->isVisible(), is_active);
        }
    };
    EXPECT_EQ(app.active_tab(), QStringLiteral("switch"));
    check(QStringLiteral("switch"), {});

    QWidget* nodes = child(app, QStringLiteral("tab_label_nodes"));
    QWidget* active = child(app, QStringLiteral("tab_label_switch"));
    // Both labels receive an enter event before either one gets a leave, so the active and an
    // inactive tab are hovered at the same time and their reactions can be compared in one check.
    test::send_enter(nodes);
    test::send_enter(active);  // the active tab never changes on hover
    check(QStringLiteral("switch"), QStringLiteral("nodes"));
    test::send_leave(nodes);
    test::send_leave(active);
    check(QStringLiteral("switch"), {});

    test::send_click(child(app, QStringLiteral("tab_usage")));  // the holder reacts as well as the label
    check(QStringLiteral("usage"), {});
    test::send_click(nodes);
    check(QStringLiteral("nodes"), {});
}

TEST_F(AppTest, SwitchingTabsShowsTheNewPageFromItsTop) {
    fill_page(app, QStringLiteral("switch"), 30);
    // The second page must be too tall as well. If it fitted, the scroll range would shrink to
    // nothing and the value would be 0 even without a reset on switching.
    fill_page(app, QStringLiteral("nodes"), 30);
    QScrollBar* bar = page_area(app)->verticalScrollBar();
    ASSERT_TRUE(test::process_until([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    app.show_tab(QStringLiteral("nodes"));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(AppTest, ScrollBarOnlyWhenThePageDoesNotFit) {
    QScrollBar* bar = page_area(app)->verticalScrollBar();
    fill_page(app, QStringLiteral("switch"), 1);
    // Waits until the card has really been laid out; before that the bar would be hidden simply
    // because the page is still empty.
    ASSERT_TRUE(test::process_until([&] { return page_frame(app, QStringLiteral("switch"))->height() > 100; }));
    EXPECT_FALSE(bar->isVisible());
    // Nothing to scroll: the wheel does nothing and keeps no remainder.
    QWidget* header = child(app, QStringLiteral("header"));
    // The wheel turn still counts as handled although nothing moves. A delta of -40 is a third of
    // a 120 notch, so it would show up as a remainder of -40 if it were stored, and would then
    // distort the first turn once the page grows.
    EXPECT_TRUE(app.handle_wheel(header, -40));
    EXPECT_EQ(app.wheel_remainder, 0);

    fill_page(app, QStringLiteral("switch"), 20);
    EXPECT_TRUE(test::process_until([&] { return bar->isVisible() && bar->maximum() > 0; }));
}

TEST_F(AppTest, WheelScrollsThePageFromTheMainWindowOnly) {
    fill_page(app, QStringLiteral("switch"), 30);
    QScrollBar* bar = page_area(app)->verticalScrollBar();
    ASSERT_TRUE(test::process_until([&] { return bar->maximum() > 0; }));
    // One wheel notch moves the page by a tenth of the visible height, rounded down: a viewport
    // 405 pixels high gives a unit of 40.
    const int unit = page_area(app)->viewport()->height() / 10;

    QWidget* over_page = page_frame(app, QStringLiteral("switch"))->findChild<QLabel*>();
    QWidget* log_inside = log_box(app)->viewport();
    // The dialog is a child of the main window in the object tree but a window of its own. Its
    // label shows that having the main window as an ancestor is not enough for a widget to scroll
    // the page.
    QDialog dialog(&app);
    auto* in_dialog = new QLabel(QStringLiteral("x"), &dialog);
    struct Case {
        const char* name;
        QWidget* under;
        bool scrolls;
    } cases[] = {
        {"header", child(app, QStringLiteral("header")), true},
        {"tab strip", child(app, QStringLiteral("tab_label_skill")), true},
        {"update banner", child(app, QStringLiteral("update_msg")), true},
        {"page", over_page, true},
        {"log", log_box(app), false},
        {"inside the log", log_inside, false},
        {"dialog", in_dialog, false},
        {"nothing", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app.wheel_should_scroll(c.under), c.scrolls);
        // Starting five units down leaves room in both directions, so a step cannot be hidden by
        // the end of the range. Resetting the remainder on the next line keeps the cases
        // independent of each other.
        bar->setValue(5 * unit);
        app.wheel_remainder = 0;
        // The return value says whether the page took the wheel turn. It has to agree with
        // wheel_should_scroll, and a refused turn must leave the position alone. A delta of -120
        // is one notch down, so the bar goes from 5 to 6 units.
        EXPECT_EQ(app.handle_wheel(c.under, -120), c.scrolls);
        EXPECT_EQ(bar->value(), c.scrolls ? 6 * unit : 5 * unit);
    }
    // +40 three times is one step up; the remainder is kept.
    bar->setValue(5 * unit);
    app.wheel_remainder = 0;
    for (int i = 0; i < 3; ++i) app.handle_wheel(over_page, 40);
    EXPECT_EQ(bar->value(), 4 * unit);
    // Half a notch up is stored as 60, then half a notch down brings the sum back to 0. Neither
    // reaches 120, so the bar stays at 4 units and nothing is left over.
    app.handle_wheel(over_page, 60);
    app.handle_wheel(over_page, -60);
    EXPECT_EQ(bar->value(), 4 * unit);
    EXPECT_EQ(app.wheel_remainder, 0);
}

TEST_F(AppTest, RealWheelEventsAreDecidedByTheWidgetUnderThePointer) {
    fill_page(app, QStringLiteral("switch"), 30);
    QScrollBar* bar = page_area(app)->verticalScrollBar();
    ASSERT_TRUE(test::process_until([&] { return bar->maximum() > 0; }));
    const int unit = page_area(app)->viewport()->height() / 10;
    // Sends the event to the native window instead of a widget, so it takes the same route as real
    // input and the target has to be found from the position. The event needs the point twice,
    // relative to the window and on the screen, and both must describe the same spot.
    auto turn = [&](QWidget* over, int delta) {
        const QPointF local(over->width() / 2.0, over->height() / 2.0);
        const QPointF global = over->mapToGlobal(local);
        QWheelEvent wheel(app.windowHandle()->mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(app.windowHandle(), &wheel);
    };
    QWidget* header = child(app, QStringLiteral("header"));
    // Makes sure that a lookup by screen position finds the header before the turns below depend
    // on it; otherwise a covered or misplaced window would look like a scrolling error.
    ASSERT_EQ(app.widget_at(header->mapToGlobal(QPoint(5, 5))), header);
    bar->setValue(0);
    turn(header, -120);
    EXPECT_EQ(bar->value(), unit);  // one unit, not one more from the scroll area's own handling
    turn(log_box(app), -120);
    EXPECT_EQ(bar->value(), unit);
}

TEST_F(AppTest, LogLinesCarryAStampInTheTimeColour) {
    app.log(QStringLiteral("已記住目前的 OpenAI API Key"));
    app.log(QStringLiteral("第一行\n第二行"));
    const auto lines = log_lines(app);
    // Two calls give three lines, because the line break inside the second message starts a line
    // without a stamp. The exact count also shows that a new window has logged nothing by itself.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[0].first.isEmpty());
    EXPECT_EQ(lines[0].second, QStringLiteral("已記住目前的 OpenAI API Key"));
    EXPECT_FALSE(lines[1].first.isEmpty());
    EXPECT_EQ(lines[1].second, QStringLiteral("第一行"));
    EXPECT_TRUE(lines[2].first.isEmpty());
    EXPECT_EQ(lines[2].second, QStringLiteral("第二行"));

    // Stamp in the time colour, message in the log colour.
    const QTextBlock first = log_box(app)->document()->firstBlock();
    QTextCursor c(first);
    // QTextCursor::charFormat() describes the character before the cursor. Position 1 therefore
    // reads the first digit of the stamp, and position 12 reads the character at offset 11, the
    // first one of the message after eight characters of time and three spaces.
    c.setPosition(first.position() + 1);
    EXPECT_EQ(c.charFormat().foreground().color(), qcolor("#6b7684"));
    c.setPosition(first.position() + 12);
    EXPECT_EQ(c.charFormat().foreground().color(), qcolor(LOG_FG));
    EXPECT_EQ(first.blockFormat().topMargin(), 1);
    EXPECT_EQ(first.blockFormat().bottomMargin(), 1);
}

TEST_F(AppTest, LogRepaintsWithoutRunningTimers) {
    bool timer_ran = false;
    // A zero timer is due at once, so an ordinary event pass inside log() would run it. The wait
    // at the end proves that it really was pending and not lost.
    QTimer::singleShot(0, &app, [&] { timer_ran = true; });
    app.log(QStringLiteral("處理中"));
    EXPECT_FALSE(timer_ran);  // results handed over by other threads wait for the event loop
    EXPECT_TRUE(test::process_until([&] { return timer_ran; }));
}

TEST_F(AppTest, BusyStateDisablesCardsAndShowsTheBusyCursor) {
    auto* page = child<SwitchPage>(app, QStringLiteral("switch_page"));
    page->rebuild_mode_buttons();
    const std::vector<ModeCard*> cards = test::mode_cards_of(*page);
    // Two cards are needed: the last one is deleted to leave a gone card behind, and the first is
    // the one examined. After the delete, the last pointer in this vector must not be used again.
    ASSERT_GE(cards.size(), 2u);
    ModeCard* card = cards.front();
    auto* part = child<QLabel>(*card, QStringLiteral("card_title"));
    delete cards.back();  // a card rebuilt meanwhile is skipped

    app.set_busy(true);
    EXPECT_EQ(app.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(card->property("card_disabled").toBool());
    EXPECT_EQ(card->cursor().shape(), Qt::WaitCursor);
    // The label is checked separately because a child widget with a cursor of its own would cover
    // up the one set on the card, and the pointer is usually over such a part.
    EXPECT_EQ(part->cursor().shape(), Qt::WaitCursor);

    app.set_busy(false);
    EXPECT_EQ(app.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(card->property("card_disabled").toBool());
    EXPECT_EQ(card->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(part->cursor().shape(), Qt::PointingHandCursor);
}

TEST(OpenUrl, OnlyWebAddressesLeaveTheProgram) {
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://relay.tollvane.example/download", true},
        {"http://example.com/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ms-settings:privacy", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(url_openable(QString::fromUtf8(c.url)), c.opens) << c.url;
}

// ---------------------------------------------------------------- boxes and the error handler

TEST_F(AppTest, QtHostShowsRealBoxesOverTheWindow) {
    QtHost host(app);
    std::vector<std::string> seen;
    // Each host call below blocks until its box closes, so the answers have to be in place first.
    // The callback tells the boxes apart by dialog type and by the start of the text, and records
    // each one for the comparison at the end.
    ModalAnswerer answerer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Tollvane"));
            EXPECT_EQ(box->parentWidget(), &app);
            seen.push_back(box->text().toStdString());
            if (box->text().startsWith(QStringLiteral("仍要"))) {
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("否"));
                // Yes is clicked although No is the default, so the true result can only come from
                // the button pressed and not from the default.
                box->button(QMessageBox::Yes)->click();
            } else {
                EXPECT_EQ(box->icon(), QMessageBox::Question);
                EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("確定"));
                box->button(QMessageBox::Cancel)->click();
            }
        } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            EXPECT_EQ(input->windowTitle(), QStringLiteral("Tollvane"));
            EXPECT_EQ(input->textEchoMode(), QLineEdit::Password);
            // The recorded text includes the value already in the field, which proves that the old
            // secret was filled in before it is replaced by the new one.
            seen.push_back(input->labelText().toStdString() + " [" + input->textValue().toStdString() + "]");
            input->setTextValue(QStringLiteral("sk-new"));
            input->accept();
        }
    });
    EXPECT_TRUE(host.ask_yes_no("仍要用這把 Key 嗎？", YesNoStyle{.warning_icon = true, .default_no = true}));
    EXPECT_FALSE(host.ask_ok_cancel("要繼續嗎？"));
    EXPECT_EQ(host.ask_secret("請貼上 Key：", "sk-old"), "sk-new");
    // Comparing the whole list checks the order as well as the number: one box per call and no
    // extra one.
    EXPECT_EQ(seen, (std::vector<std::string>{"仍要用這把 Key 嗎？", "要繼續嗎？", "請貼上 Key： [sk-old]"}));
}

TEST_F(AppTest, QtHostPutsBoxesOverTheOpenDialog) {
    QtHost host(app);
    QDialog editor(&app);
    QWidget* box_parent = nullptr;
    ModalAnswerer answerer([&](QDialog* dialog) {
        if (dialog == &editor) {
            // Out of this timer callback first: a timer does not fire again while its callback runs.
            QTimer::singleShot(0, &editor, [&] {
                host.info("已儲存");
                editor.accept();
            });
        } else {
            box_parent = dialog->parentWidget();
            dialog->accept();
        }
    });
    // Blocks until the editor is accepted. In between, the answerer first sees the editor and
    // queues the message, then sees the message box, notes its parent and closes it; only then
    // does info() return and the editor get accepted.
    editor.exec();
    EXPECT_EQ(box_parent, &editor);
}

// Logged messages after the start of the error report: the "⚠" line and the indented trace.
void expect_one_report(const std::vector<std::pair<QString, QString>>& log, const QString& error_line,
                       const QString& last_trace) {
    int warnings = 0;
    std::vector<QString> trace;
    for (const auto& [stamp, message] : log) {
        if (message.startsWith(QStringLiteral("⚠"))) {
            ++warnings;
            EXPECT_EQ(message, error_line);
        } else if (message.startsWith(QStringLiteral("    "))) {
            // Each trace line must carry its own stamp, so it has to be logged by a separate call.
            // A single call with line breaks would leave every line after the first without one.
            EXPECT_FALSE(stamp.isEmpty());
            trace.push_back(message);
        }
    }
    EXPECT_EQ(warnings, 1);
    // Guards the back() call below. A failed ASSERT only leaves this helper, so the calling test
    // carries on with its remaining checks.
    ASSERT_FALSE(trace.empty());
    EXPECT_LE(trace.size(), 6u);
    EXPECT_EQ(trace.back(), last_trace);
}

TEST_F(AppTest, AnErrorEscapingASlotIsLoggedShownOnceAndTheWindowCarriesOn) {
    int calls = 0;
    FlatButton* button = make_button(
        page_frame(app, QStringLiteral("switch")), QStringLiteral("壞掉"),
        [&] {
            ++calls;
            throw ConfigError("config.toml 壞了");
        },
        app.fonts().f_body);
    // The object name comes back in the trace, where the event's target is written as class#name;
    // the search for "FlatButton#broken" further down relies on it.
    button->setObjectName(QStringLiteral("broken"));
    add_top(page_frame(app, QStringLiteral("switch")), button);
    button->show();

    std::vector<std::string> boxes;
    ModalAnswerer answerer([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tollvane"));
        boxes.push_back(box->text().toStdString());
        box->accept();
    });
    test::send_click(button);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{"程式內部錯誤，這個動作沒有完成：\n\nConfigError: config.toml 壞了\n\n"
                                              "詳細內容已寫進下方的操作紀錄，回報問題時請一併附上。"});
    const auto log = log_lines(app);
    expect_one_report(log, QStringLiteral("⚠ 程式內部錯誤：ConfigError: config.toml 壞了"),
                      QStringLiteral("    ConfigError: config.toml 壞了"));
    bool names_the_event = false;
    for (const auto& line : log) names_the_event |= line.second.contains(QStringLiteral("FlatButton#broken"));
    EXPECT_TRUE(names_the_event);

    // Still working: the same button and the tabs react again.
    test::send_click(button);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(boxes.size(), 2u);
    test::send_click(child(app, QStringLiteral("tab_label_skill")));
    EXPECT_EQ(app.active_tab(), QStringLiteral("skill"));
}

TEST_F(AppTest, ATimerCallbackErrorKeepsTheLastSixTraceLines) {
    // Eight nested causes: the trace is longer than six lines, the log keeps its end.
    app.after(0, "first_run", [] {
        try {
            try {
                throw OSError("[Errno 5] Input/output error: 'auth.json'", 5);
            } catch (...) {
                std::throw_with_nested(PermissionError("level 1"));
            }
        } catch (...) {
            try {
                std::throw_with_nested(Error("level 2"));
            } catch (...) {
                try {
                    std::throw_with_nested(Error("level 3"));
                } catch (...) {
                    try {
                        std::throw_with_nested(Error("level 4"));
                    } catch (...) {
                        try {
                            std::throw_with_nested(Error("level 5"));
                        } catch (...) {
                            std::throw_with_nested(ConfigError("outer"));
                        }
                    }
                }
            }
        }
    });
    int boxes = 0;
    ModalAnswerer answerer([&](QDialog* dialog) {
        ++boxes;
        dialog->accept();
    });
    // Processing events here fires the timer, and the resulting box is answered in its own nested
    // loop before the wait can finish.
    ASSERT_TRUE(test::process_until([&] { return boxes == 1; }));
    const auto log = log_lines(app);
    expect_one_report(log, QStringLiteral("⚠ 程式內部錯誤：ConfigError: outer"),
                      QStringLiteral("    which caused ConfigError: outer"));
    std::vector<QString> trace;
    for (const auto& line : log) {
        if (line.second.startsWith(QStringLiteral("    "))) trace.push_back(line.second);
    }
    ASSERT_EQ(trace.size(), 6u);
    // The chain has seven exceptions, listed from the innermost outwards: OSError,
    // PermissionError, levels 2 to 5, then ConfigError. Keeping the last six drops OSError and
    // anything before it, so the log starts at level 1 and ends with the outermost error.
    EXPECT_EQ(trace.front(), QStringLiteral("    which caused PermissionError: level 1"));
}

TEST(TraceLines, NameTheEventAndTheChainOfCauses) {
    std::exception_ptr error;
    try {
        try {
            throw FileNotFoundError("[Errno 2] No such file or directory: 'x'\n  second line  ", 2);
        } catch (...) {
            std::throw_with_nested(ConfigError("讀不到 config.toml"));
        }
    } catch (...) {
        // The exception_ptr keeps the whole nested chain alive after the handler ends, so the
        // trace can be built outside any catch block.
        error = std::current_exception();
    }
    // The root cause comes first and each wrapper follows as "which caused". A line break in a
    // message starts a new entry that keeps its leading spaces but loses the trailing ones, so two
    // exceptions plus the event line give four entries.
    EXPECT_EQ(trace_lines(error, "event MouseButtonRelease for App#App > FlatButton#ok"),
              (std::vector<std::string>{"in event MouseButtonRelease for App#App > FlatButton#ok",
                                        "FileNotFoundError: [Errno 2] No such file or directory: 'x'", "  second line",
                                        "which caused ConfigError: 讀不到 config.toml"}));
}

}  // namespace
}  // namespace tollvane
