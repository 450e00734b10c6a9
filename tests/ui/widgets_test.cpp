/*
 * Checks the small widgets and helpers the pages are built from, mostly without a main window.
 * Pure functions such as shade, wheel_steps and ui_family run through tables of inputs. Widgets
 * are built under a local parent, sent synthetic events, and then judged by the colours, sizes or
 * items they report, not by pixels. Where a result depends on layout or deferred deletion, the
 * test first runs the event loop or flushes the posted events.
 */
#include "ui/widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/theme.h"
#include "ui/ui_test_util.h"
#include "util/errors.h"

namespace tollvane {
namespace {

using test::send_enter;
using test::send_leave;

// A positive amount moves each channel towards 255 by that share, a negative one towards 0. For
// 0x25 = 37 and 0.1: 37 + 218 * 0.1 = 58.8, cut to 58 = 0x3a. For 0xff and -0.06: 255 * 0.94 =
// 239.7, cut to 239 = 0xef. The 1e300 row needs the clamp to come before the conversion to an
// integer, which could not hold the value.
TEST(Shade, LightensDarkensTruncatesAndClamps) {
    struct Case {
        const char* color;
        double amount;
        const char* expected;
    } cases[] = {
        {"#ffffff", -0.06, "#efefef"}, {"#eff1f5", -0.05, "#e3e4e8"},
        {"#000000", 0.5, "#7f7f7f"},  // 127.5 is truncated, not rounded
        {"#2563EB", 0, "#2563eb"},    // upper-case input, lower-case output
        {"2563eb", 0.1, "#3a72ed"},   // the "#" is optional
        {"#808080", 3, "#ffffff"},     {"#808080", -2.5, "#000000"},
        {"#123456", 1e300, "#ffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.color) + " " + std::to_string(c.amount));
        EXPECT_EQ(shade(c.color, c.amount), c.expected);
    }
    // Too short, not hexadecimal, empty, and one digit too long: only six hex digits are accepted.
    for (const char* bad : {"#fff", "#gggggg", "", "#1234567"}) EXPECT_THROW(shade(bad, 0.1), ValueError) << bad;
    // NaN compares false with both limits, so a clamp cannot be relied on to catch it; it has to
    // be refused explicitly.
    EXPECT_THROW(shade("#ffffff", std::numeric_limits<double>::quiet_NaN()), ValueError);
}

// Measures the fill by uniting the boxes of items that do not have the track colour. With no such
// item the rectangle stays null and the width is 0.
double fill_width(const Bar& bar) {
    QRectF fill;
    for (const Bar::Item& item : bar.items()) {
        if (item.color != qcolor(BAR_TRACK)) fill = fill.united(item.box);
    }
    return fill.width();
}

// 0.1% of 300 px would be 0.3 px, yet the fill is 10 px wide, the bar's height, so that a small
// value still shows as a full round end. Zero draws no fill at all. NaN is stored as 0, and 150
// and -5 are pulled to the nearer limit.
TEST(BarWidget, ClampsAndDrawsAtLeastOneRoundEnd) {
    struct Case {
        double set;
        double stored;
        double fill;  // width of the drawn fill on a 300 x 10 bar
    } cases[] = {
        {0, 0, 0},       {0.1, 0.1, 10}, {50, 50, 150},
        {150, 100, 300}, {-5, 0, 0},     {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Bar bar(nullptr, 10);
        bar.resize(300, 10);
        bar.show();
        // Items exist only once the bar has been laid out, so set() is called on a bar that
        // already draws and must rebuild them.
        ASSERT_TRUE(test::process_until([&] { return !bar.items().empty(); }));
        bar.set(c.set, qcolor("#16a34a"));
        EXPECT_EQ(bar.percent(), c.stored);
        EXPECT_DOUBLE_EQ(fill_width(bar), c.fill);
        // The track is always there, across the whole width.
        ASSERT_GE(bar.items().size(), 3u);
        EXPECT_EQ(bar.items()[0].color, qcolor(BAR_TRACK));
        EXPECT_DOUBLE_EQ(bar.items()[1].box.right(), 300);
        // Three items make up the track alone, and the fill adds three more.
        EXPECT_EQ(bar.items().size(), c.fill == 0 ? 3u : 6u);
    }
}

TEST(BarWidget, DrawsNothingBeforeLayoutThenOnFirstResize) {
    QWidget parent;
    // The parent owns the bar, and later the layout, and deletes both at the end of the test.
    auto* bar = new Bar(&parent, 5);
    bar->set(40);
    EXPECT_TRUE(bar->items().empty());
    auto* box = new QHBoxLayout(&parent);
    box->addWidget(bar);
    parent.resize(200, 40);
    parent.show();
    // set() is not called again: the first resize must draw from the 40% stored while the bar had
    // no usable size.
    ASSERT_TRUE(test::process_until([&] { return !bar->items().empty(); }));
    EXPECT_GT(fill_width(*bar), 0);
    EXPECT_EQ(bar->items()[0].box.height(), 5);
}

// Enter and leave events are sent directly, so the disabled button receives them too and has to
// ignore the hover itself. The rows run in order and leave the button at rest, ready for the next
// one.
TEST(FlatButtonWidget, HoverFollowsTheCurrentPairAndSkipsDisabledButtons) {
    QWidget parent;
    FlatButton* plain = make_button(&parent, QStringLiteral("重新整理"), nullptr, QFont());
    FlatButton* primary = make_button(&parent, QStringLiteral("查詢"), nullptr, QFont(), {.primary = true});
    EXPECT_EQ(plain->fg(), qcolor(TXT));
    EXPECT_EQ(primary->fg(), qcolor(PRIMARY_FG));
    struct Case {
        FlatButton* button;
        bool enabled;
        const char* rest;
        const char* hover_shown;
    } cases[] = {
        {plain, true, BTN, BTN_HOVER},
        {primary, true, ACCENT, PRIMARY_HOVER},
        {plain, false, BTN, BTN},  // a disabled button keeps its rest colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->text().toStdString() + (c.enabled ? "" : " disabled"));
        c.button->setEnabled(c.enabled);
        send_enter(c.button);
        EXPECT_EQ(c.button->bg(), qcolor(c.hover_shown));
        send_leave(c.button);
        EXPECT_EQ(c.button->bg(), qcolor(c.rest));
    }
    // Repainted later (a template button turning primary): the hover rule uses the new pair.
    plain->setEnabled(true);
    plain->set_colors(qcolor(ACCENT), qcolor(PRIMARY_HOVER), qcolor(PRIMARY_FG));
    // PRIMARY_HOVER must appear now; a hover colour fixed when the button was made would still
    // give BTN_HOVER.
    send_enter(plain);
    EXPECT_EQ(plain->bg(), qcolor(PRIMARY_HOVER));
}

TEST(FlatButtonWidget, RunsItsCommandAndSizesByPadding) {
    QWidget parent;
    int clicks = 0;
    FlatButton* b = make_button(&parent, QStringLiteral("知道了"), [&] { ++clicks; }, QFont(), {.padx = 11, .pady = 4});
    b->click();
    EXPECT_EQ(clicks, 1);
    const QFontMetrics fm(b->font());
    // The padding counts on both sides: 2 * 11 = 22 across and 2 * 4 = 8 down.
    EXPECT_EQ(b->sizeHint(), QSize(fm.horizontalAdvance(b->text()) + 22, fm.height() + 8));
    b->set_width_chars(10);
    // A width in characters replaces the text's own width, measured by the digit 0; the padding is
    // still added.
    EXPECT_EQ(b->sizeHint().width(), 10 * fm.horizontalAdvance(QLatin1Char('0')) + 22);
}

// One step is 120 units. Three events of 40 add up to one step on the third. Three of -50 reach
// -150, which gives -1 and leaves -30. Rounding is towards zero, so a single -50 gives 0, not -1.
TEST(WheelSteps, KeepsTheRemainderBetweenEvents) {
    struct Case {
        std::vector<int> deltas;
        std::vector<int> steps;
    } cases[] = {
        {{40, 40, 40, 40, 40, 40}, {0, 0, 1, 0, 0, 1}},
        {{-120}, {-1}},
        {{60, -60}, {0, 0}},
        {{360}, {3}},
        {{-50, -50, -50}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        // Passed by reference and kept across one row's events; a fresh start per row keeps
        // remainders from leaking between cases.
        int acc = 0;
        std::vector<int> got;
        for (int d : c.deltas) got.push_back(wheel_steps(acc, d));
        EXPECT_EQ(got, c.steps);
    }
    int acc = 100;
    EXPECT_EQ(wheel_steps(acc, 30), 1);
    EXPECT_EQ(acc, 10);
}

// Names must match exactly: the "UI Light" cut does not count as the UI one, and the lower-case
// spelling is not accepted. Segoe UI is returned even when it is not in the list.
TEST(UiFamily, PrefersTheExactUiCutThenThePlainOneThenSegoe) {
    struct Case {
        QStringList installed;
        const char* expected;
    } cases[] = {
        {{QStringLiteral("Microsoft JhengHei"), QStringLiteral("Microsoft JhengHei UI")}, "Microsoft JhengHei UI"},
        {{QStringLiteral("Microsoft JhengHei UI Light"), QStringLiteral("Microsoft JhengHei")}, "Microsoft JhengHei"},
        {{QStringLiteral("microsoft jhenghei ui"), QStringLiteral("Noto Sans CJK TC")}, "Segoe UI"},
        {{}, "Segoe UI"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui_family(c.installed).toStdString(), c.expected);
}

TEST(FieldTable, ReplacesItsContentsAndWrapsLongValues) {
    const FontSet fonts = make_fonts();
    QWidget parent;
    set_kv_rows(&parent, {{QStringLiteral("舊"), QStringLiteral("x")}}, fonts);
    // Far too long for one line of 540 pixels, so the value has to wrap.
    const QString long_value = QString(200, QChar(0x5b57));  // 200 × 字
    set_kv_rows(&parent, {{QStringLiteral("模式"), QStringLiteral("API Key")}, {QStringLiteral("說明"), long_value}},
                fonts);
    // Labels released with deleteLater() stay children until their deferred deletion is delivered,
    // and no event loop runs here. Without this flush, leftovers from the first call could be
    // counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto labels = parent.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Two rows of a name and a value; the row from the first call must be gone.
    ASSERT_EQ(labels.size(), 4);
    auto* grid = qobject_cast<QGridLayout*>(parent.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnMinimumWidth(0), 118);
    EXPECT_EQ(grid->columnStretch(1), 1);
    auto* name = qobject_cast<QLabel*>(grid->itemAtPosition(1, 0)->widget());
    auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(1, 1)->widget());
    EXPECT_EQ(name->text(), QStringLiteral("說明"));
    EXPECT_EQ(name->palette().color(QPalette::WindowText), qcolor(SUB));
    EXPECT_LE(value->sizeHint().width(), 540);
    EXPECT_GT(value->sizeHint().height(), 2 * QFontMetrics(value->font()).lineSpacing());
    // A wide grid cell must not make the layout reserve a single line for text that wraps at 540.
    EXPECT_EQ(value->heightForWidth(1000), value->sizeHint().height());
    // Short values keep their natural width.
    auto* short_value = qobject_cast<QLabel*>(grid->itemAtPosition(0, 1)->widget());
    EXPECT_LT(short_value->sizeHint().width(), 200);
}

TEST(LinkLabel, OpensItsAddressAndHighlightsUnderThePointer) {
    const FontSet fonts = make_fonts();
    QWidget parent;
    QString opened;
    // The callback receives the address in place of a browser, so the click below opens nothing
    // outside the test.
    QLabel* link = make_link(&parent, QStringLiteral("取得 Key"), QStringLiteral("https://example.com/keys"), fonts,
                             [&](const QString& url) { opened = url; });
    EXPECT_TRUE(link->font().underline());
    send_enter(link);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), qcolor(PRIMARY_HOVER));
    send_leave(link);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), qcolor(ACCENT));
    test::send_click(link);
    EXPECT_EQ(opened, QStringLiteral("https://example.com/keys"));
}

}  // namespace
}  // namespace tollvane
