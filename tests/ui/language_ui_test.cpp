// The window's language: the Settings page's 「語言」 choice, and the same window in English.

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/settings_page.h"
#include "ui/translation.h"
#include "ui/ui_test_util.h"
#include "ui/window_test.h"
#include "util/i18n.h"

namespace tollvane {
namespace {

using test::child;

class LanguageUiTest : public test::WindowTest {
protected:
    QComboBox* language_box() { return child<QComboBox>(*settings_page(), QStringLiteral("language_box")); }
    QString label_text(QWidget& in, const char* name) { return child<QLabel>(in, QString::fromUtf8(name))->text(); }
};

TEST_F(LanguageUiTest, TheChoiceIsStoredForTheNextStartAndTheCardSaysSo) {
    app.show_tab(QStringLiteral("settings"));
    QComboBox* box = language_box();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), QStringLiteral("跟隨系統"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("繁體中文"));
    EXPECT_EQ(box->itemText(2), QStringLiteral("English"));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_TRUE(label_text(*settings_page(), "language_note").contains(QStringLiteral("重新啟動 Tollvane 才會套用")));

    const struct {
        int index;
        const char* stored;
    } choices[] = {{2, "en"}, {1, "zh"}, {0, ""}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.index);
        box->setCurrentIndex(choice.index);
        emit box->activated(choice.index);
        EXPECT_EQ(Store(app.store().path, "pc|me").language_setting(), choice.stored);
    }
    // Nothing changes until the next start.
    EXPECT_EQ(label_text(app, "tab_label_settings"), QStringLiteral("設定"));
}

// A window opened in English (as --lang en opens it): the tabs, the cards and the Qt-free layers' texts
// in English, and the choice the store holds shown; back in Chinese afterwards.
TEST(EnglishWindow, TabsCardsAndCommandLineTextsReadInEnglish) {
    // The language is the process's: the tests after this one see Chinese again, whatever fails here.
    struct BackToChinese {
        ~BackToChinese() { use_window_language(Language::chinese); }
    } back;
    test::TempDir dir;
    {
        Store store(dir / "profiles.json", "pc|me");
        store.set_language_setting("zh");  // --lang comes first
    }
    AppOptions options = test::TEST_WINDOW;
    options.language = "en";
    App app(std::make_unique<Store>(dir / "profiles.json", "pc|me"), options);
    app.resize(900, 1000);
    app.show();
    const struct {
        const char* tab;
        const char* caption;
    } tabs[] = {{"switch", "Switch"},
                {"nodes", "Accounts & relays"},
                {"skill", "Skill"},
                {"settings", "Settings"},
                {"usage", "Usage"}};
    for (const auto& tab : tabs)
        EXPECT_EQ(child<QLabel>(app, QStringLiteral("tab_label_") + QString::fromUtf8(tab.tab))->text(),
                  QString::fromUtf8(tab.caption));
    auto* settings = child<SettingsPage>(app, QStringLiteral("settings_page"));
    auto* box = child<QComboBox>(*settings, QStringLiteral("language_box"));
    EXPECT_EQ(box->itemText(0), QStringLiteral("System"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("繁體中文"));
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_TRUE(child<QLabel>(*settings, QStringLiteral("language_note"))
                    ->text()
                    .endsWith(QStringLiteral("A change applies after Tollvane restarts.")));
    EXPECT_TRUE(child<QLabel>(*settings, QStringLiteral("current_version"))
                    ->text()
                    .startsWith(QStringLiteral("Current version v")));
    // The layers below the window speak English too.
    EXPECT_EQ(tv_tr("cli", "未存"), "not saved");
}

TEST(EnglishWindow, ChineseAgainAfterwards) {
    use_window_language(Language::english);
    use_window_language(Language::chinese);
    EXPECT_EQ(tv_tr("cli", "未存"), "未存");
    EXPECT_EQ(QCoreApplication::translate("tollvane::App", "設定"), QStringLiteral("設定"));
}

}  // namespace
}  // namespace tollvane
