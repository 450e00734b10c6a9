// The Qt side of the maintenance tools: the Skill tab, the "其他資料" card and the Settings page's
// "設定檔位置" card, with real boxes answered through the event loop.

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

#include "environment/app_paths.h"
#include "files/backup.h"
#include "maintenance/open_folders.h"
#include "platform/platform.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/misc_card.h"
#include "ui/skill_page.h"
#include "ui/ui_test_util.h"
#include "ui/window_test.h"
#include "ui/widgets.h"
#include "util/paths.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using test::ModalAnswerer;

// One key is planted in the auth file, the config and a backup, so a test can search a file for it
// to see whether an erase worked.
const std::string KEY = "sk-relay-0123456789abcdefABCDEF";

using test::text_color;

// Presses the first of the given buttons that the box has.
ModalAnswerer press(QMessageBox::StandardButton button, std::vector<QString>* texts = nullptr) {
    // The text is stored before the click, because the click closes the box. texts is kept as a
    // pointer, so the vector must outlive the returned answerer.
    return ModalAnswerer([button, texts](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        if (texts) texts->push_back(box->text());
        QAbstractButton* b = box->button(button);
        if (!b) b = box->button(QMessageBox::Ok);
        b->click();
    });
}

// Adds lookups for the widgets of the Skill tab and the other-data card to the shared window
// fixture. They search again on each call, so a test gets the current widget after a refresh
// instead of keeping a pointer to an old one.
class MaintenanceUiTest : public test::WindowTest {
protected:
    // The folder has to exist before the base class opens it. Until a test calls this or creates
    // the folder itself, it sees the window without a Codex home.
    void open_home() {
        fs::create_directories(codex);
        WindowTest::open_home();
    }
    MiscCard* misc() { return test::child<MiscCard>(*nodes_page(), QStringLiteral("misc_card")); }
    QWidget* misc_box() { return test::child(*misc(), QStringLiteral("misc_box")); }
    // Only direct children are examined, so widgets nested inside a row are not counted. The order
    // is that of the box's child list, and a test relies on the backups row coming first.
    std::vector<QWidget*> rows() {
        std::vector<QWidget*> out;
        for (QWidget* w : misc_box()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->objectName().startsWith(QStringLiteral("misc_row_"))) out.push_back(w);
        return out;
    }
    // Returns null when the row is absent, so check rows() first when a row may be missing.
    QWidget* misc_row(const char* id) {
        return misc_box()->findChild<QWidget*>(QStringLiteral("misc_row_") + QString::fromUtf8(id),
                                               Qt::FindDirectChildrenOnly);
    }
    QWidget* skill_box() { return test::child(*skill_page(), QStringLiteral("skill_box")); }
    QLabel* status_value() { return skill_box()->findChild<QLabel*>(QStringLiteral("skill_status_value")); }
    int status_rows() { return static_cast<QGridLayout*>(skill_box()->layout())->rowCount(); }
    QCheckBox* env_box() { return test::child<QCheckBox>(*skill_page(), QStringLiteral("env_box")); }
};

// Walks the skill through not installed, installed, edited and removed. Each state is recognised
// by the leading mark of the status text, and the first three by its colour as well.
TEST_F(MaintenanceUiTest, SkillPageShowsTheStateAndInstallsAndRemoves) {
    open_home();
    ASSERT_NE(status_value(), nullptr);
    EXPECT_EQ(status_value()->text(), QStringLiteral("○  尚未安裝"));
    EXPECT_EQ(text_color(status_value()), QColor(QStringLiteral("#9a5b06")));
    EXPECT_EQ(status_value()->font().bold(), app.fonts().f_bold.bold());
    EXPECT_EQ(skill_box()->findChildren<QLabel*>().size(), 2);  // no location row

    std::vector<QString> texts;
    {
        auto answer = press(QMessageBox::Ok, &texts);
        test::child<FlatButton>(*skill_page(), QStringLiteral("skill_install"))->click();
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Qervo API Skill 已安裝到：\n")));
    // Lets pending window work finish before the status label is looked up again; the label found
    // earlier may have been replaced.
    settle();
    EXPECT_TRUE(status_value()->text().startsWith(QStringLiteral("✓  已安裝（")));
    EXPECT_EQ(text_color(status_value()), QColor(QStringLiteral("#046c4e")));
    // Two labels more than before installing: the location row has appeared.
    EXPECT_EQ(skill_box()->findChildren<QLabel*>().size(), 4);
    EXPECT_TRUE(fs::exists(skill_path(codex)));

    // Overwrites the installed file behind the window's back, so the refresh has to notice from
    // the content on disk that it differs from what was installed.
    test::write_file(skill_path(codex), "edited\n");
    app.refresh();
    settle();
    EXPECT_TRUE(status_value()->text().startsWith(QStringLiteral("!  ")));
    EXPECT_EQ(text_color(status_value()), QColor(QStringLiteral("#1b4fd8")));

    texts.clear();
    {
        auto answer = press(QMessageBox::Yes, &texts);
        test::child<FlatButton>(*skill_page(), QStringLiteral("skill_remove"))->click();
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("要移除 Qervo API Skill 嗎？")));
    settle();
    EXPECT_EQ(status_value()->text(), QStringLiteral("○  尚未安裝"));
    // Checks the directory, not just the file, so removal must leave no empty folder behind.
    EXPECT_FALSE(fs::exists(skill_dir(codex)));
}

TEST_F(MaintenanceUiTest, ExposureBoxStoresTheUsersChoiceOnly) {
    QCheckBox* box = env_box();
    EXPECT_TRUE(box->isChecked());  // the stored default
    box->click();
    // The fallback passed is the opposite of the expected value. If the flag had not been stored,
    // get_flag would return true here and the check would fail; the later reads pass false and
    // expect true for the same reason.
    EXPECT_FALSE(app.store().get_flag(FLAG_ENV_INJECT, true));
    EXPECT_TRUE(test::log_text(app).contains(QStringLiteral("環境變數")));
    const QString log_before = test::log_text(app);
    box->click();
    EXPECT_TRUE(app.store().get_flag(FLAG_ENV_INJECT, false));
    // Set from the program: the box follows without a log line or a stored change of its own.
    const QString log_after = test::log_text(app);
    // The box now shows false while the store still holds true, which proves that only a user's
    // click writes the flag.
    app.show_env_inject(false);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(app.store().get_flag(FLAG_ENV_INJECT, false));
    EXPECT_EQ(test::log_text(app), log_after);
    EXPECT_NE(log_after, log_before);
}

// Plants the key in three places, then erases two of them through their buttons and checks the
// card, the files and the exposure setting after each.
TEST_F(MaintenanceUiTest, OtherDataCardShowsDirtyPlacesAndErasesThem) {
    EXPECT_TRUE(rows().empty());  // no Codex home yet
    fs::create_directories(codex);
    test::write_api_key(codex, KEY);
    test::write_codex_file(codex, "config.toml", "[shell_environment_policy.set]\nQERVO_API_KEY = \"" + KEY + "\"\n");
    // The single backup contains the key, which is what makes the detail text read 1 / 1: one
    // backup with a plain credential out of one in total.
    test::write_file(codex / "_switcher_backups" / "auth.json.20260101-000000.bak", KEY);
    open_home();
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[0]->objectName(), QStringLiteral("misc_row_backups"));
    // Each of the three rows is dirty at this point, so each offers its own clean button.
    EXPECT_EQ(misc()->findChildren<FlatButton*>(QStringLiteral("misc_clean")).size(), 3);
    EXPECT_EQ(misc()->findChildren<QLabel*>(QStringLiteral("misc_explanation")).size(), 3);
    // Mode other_api: signed in, so the auth row has its badge; the env row only in endpoint mode.
    EXPECT_NE(misc_row("auth")->findChild<QLabel*>(QStringLiteral("misc_badge")), nullptr);
    EXPECT_EQ(misc_row("env")->findChild<QLabel*>(QStringLiteral("misc_badge")), nullptr);
    EXPECT_EQ(misc_row("backups")->findChild<QLabel*>(QStringLiteral("misc_badge")), nullptr);
    QLabel* title = misc_row("backups")->findChild<QLabel*>(QStringLiteral("misc_title"));
    EXPECT_EQ(title->text(), QStringLiteral("切換備份"));
    EXPECT_EQ(text_color(title), qcolor(TXT));
    EXPECT_EQ(misc_row("backups")->findChild<QLabel*>(QStringLiteral("misc_detail"))->text(),
              QStringLiteral("1 / 1 份含明碼憑證"));

    std::vector<QString> texts;
    {
        auto answer = press(QMessageBox::Ok, &texts);
        misc_row("backups")->findChild<FlatButton*>(QStringLiteral("misc_clean"))->click();
        settle();
    }
    // Comparing whole vectors also proves that exactly one box was shown: a second message would
    // make the lists differ in length.
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("要清除「切換備份」嗎？\n\n刪除後就沒有還原點了。")});
    // Only .bak files must be gone; other entries may stay. The folder itself has to survive,
    // because directory_iterator throws on a missing path.
    for (const auto& entry : fs::directory_iterator(codex / "_switcher_backups"))
        EXPECT_FALSE(entry.path().extension() == ".bak") << entry.path();
    settle();
    // A cleaned place keeps its row. It loses the button and its title turns muted, so the count
    // stays at three.
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(misc_row("backups")->findChild<FlatButton*>(QStringLiteral("misc_clean")), nullptr);
    EXPECT_EQ(misc_row("backups")->findChild<QLabel*>(QStringLiteral("misc_detail"))->text(),
              QStringLiteral("沒有備份"));
    EXPECT_EQ(text_color(misc_row("backups")->findChild<QLabel*>(QStringLiteral("misc_title"))), qcolor(MUTED));

    {
        auto answer = press(QMessageBox::Ok);
        misc_row("env")->findChild<FlatButton*>(QStringLiteral("misc_clean"))->click();
        settle();
    }
    // Erasing the key from the config also switches the exposure setting off, and the checkbox on
    // the Skill tab follows the stored flag.
    EXPECT_FALSE(env_box()->isChecked());
    EXPECT_FALSE(app.store().get_flag(FLAG_ENV_INJECT, true));
    EXPECT_EQ(test::read_file(codex / "config.toml").find(KEY), std::string::npos);
    settle();
    // Three buttons minus the cleaned backups and env rows leaves one, for the auth row.
    EXPECT_EQ(misc()->findChildren<FlatButton*>(QStringLiteral("misc_clean")).size(), 1);
}

// Replaces the folder opener with one that records requests, so clicks can be checked without
// starting a file manager.
TEST_F(MaintenanceUiTest, FolderButtonsOpenTheirFolders) {
    std::vector<std::string> opened;
    // The first callback receives a program with arguments and the second a plain path; both
    // append to opened, in click order. Arguments are joined with spaces, so "explorer" and
    // "/select,X" are recorded as "explorer /select,X".
    ScopedFolderOpener opener(
        FolderOpener{[&](const std::string& program, const std::vector<std::string>& args) {
                         opened.push_back(program);
                         for (const std::string& arg : args) opened.back() += " " + arg;
                     },
                     [&](const fs::path& path) { opened.push_back(path_to_utf8(path)); }});
    test::child<FlatButton>(*misc(), QStringLiteral("misc_backups_button"))->click();  // no Codex home: nothing
    EXPECT_TRUE(opened.empty());
    open_home();
    test::child<FlatButton>(*misc(), QStringLiteral("misc_backups_button"))->click();
    // The test body never creates this folder, so it has to exist by the time the click returns.
    EXPECT_TRUE(fs::is_directory(codex / "_switcher_backups"));
    auto* open_store = app.findChild<FlatButton*>(QStringLiteral("store_open"));
    ASSERT_NE(open_store, nullptr);
    open_store->click();
    // The click made without a Codex home added nothing, so index 0 is the backups folder and
    // index 1 the store.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], path_to_utf8(codex / "_switcher_backups"));
    // Windows shows the store file selected in the explorer; elsewhere its folder opens.
    if (platform::is_windows() && fs::exists(dir / "store/profiles.json"))
        EXPECT_EQ(opened[1], "explorer /select," + native_path_text(dir / "store/profiles.json"));
    else
        EXPECT_EQ(opened[1], path_to_utf8((dir / "store/profiles.json").parent_path()));
    auto* path = app.findChild<QLabel*>(QStringLiteral("store_path"));
    // The label shows the path in the platform's native form, unlike the recorded folder paths
    // above, which are compared as UTF-8 text.
    EXPECT_EQ(path->text().toStdString(), native_path_text(dir / "store/profiles.json"));
    auto* note = app.findChild<QLabel*>(QStringLiteral("store_note"));
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("記住的節點與 API Key 都在這個檔案")));
}

}  // namespace
}  // namespace tollvane
