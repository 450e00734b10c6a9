// The maintenance operations of the window, run headless over a Session: erasing plaintext
// credentials, installing and removing the skill, and opening folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "environment/app_paths.h"
#include "files/backup.h"
#include "maintenance/cleanup.h"
#include "maintenance/open_folders.h"
#include "maintenance/secret_scan.h"
#include "maintenance/skill.h"
#include "platform/platform.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "support/fake_env.h"
#include "support/scripted_host.h"
#include "support/session_fixture.h"
#include "switching/session.h"
#include "util/errors.h"
#include "util/paths.h"
#include "util/toml_read.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;

// Cuts text at each sep and keeps empty pieces, so n separators give n + 1 pieces and a text
// without sep comes back whole as one piece. The separator must not be empty: `at` would then
// never move on and the loop would not end.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t next = text.find(sep, at);
        out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) return out;
        at = next + sep.size();
    }
}

// Has 28 characters after `sk-`, well above the 16 that the scanner's pattern asks for, so the
// scanner and a plain search for these bytes can both be used to look for it.
const std::string KEY = "sk-relay-0123456789abcdefABCDEF";

// Keeps a record of the two view calls that the maintenance operations are checked for:
// skill_refreshes counts, env_box holds the values in call order. The other overrides are empty
// because these tests read the state from the session and the host's lines instead.
class MaintenanceView : public SessionView {
public:
    void show_home(const fs::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
    void refresh_skill() override { ++skill_refreshes; }
    void show_env_inject(bool on) override { env_box.push_back(on); }
    int skill_refreshes = 0;
    std::vector<bool> env_box;
};

// Gives a fixed answer instead of looking at real processes: it claims to be on Windows and lists
// one codex.exe. The check for a running Codex therefore finds one on whatever system the tests
// run.
ProcessProbe codex_running() {
    ProcessProbe probe;
    probe.windows = true;
    probe.image_paths = [] { return std::vector<std::string>{"C:\\Users\\me\\AppData\\Local\\codex.exe"}; };
    return probe;
}

class MaintenanceTest : public SessionFixture<MaintenanceView> {
protected:
    fs::path backups() const { return home() / path_from_utf8(BACKUP_DIR_NAME); }
    // Scans the home anew at each call, so the result reflects the files as they are now. An id
    // that is not found gives an empty ScanItem rather than a failure, which a comparison of its
    // detail text would then reveal.
    ScanItem scanned(std::string_view id) const {
        for (const ScanItem& i : scan_secrets(home()))
            if (i.id == id) return i;
        return {};
    }
    // Every file below `folder`, all depths.
    static std::vector<fs::path> files_below(const fs::path& folder) {
        std::vector<fs::path> out;
        std::error_code ec;
        // A home without backups has no such folder, and the recursive iterator below would throw
        // for a missing path. The error_code form of exists() reports trouble as false, so the
        // answer is an empty list.
        if (!fs::exists(folder, ec)) return out;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out.push_back(e.path());
        return out;
    }
};

// ---------------------------------------------------------------- cleanup

TEST_F(MaintenanceTest, AfterARelaySwitchEachPlaceIsDirtyAndErasingLeavesNoKeyAnywhere) {
    write_codex_file(home(), "auth.json", real_login("amy@example.com").dump(2));
    // MY_TOOL is the user's own entry in the very table that receives the key variables. It is
    // there to show later that erasing takes out single variables and not the whole table.
    write_codex_file(home(), "config.toml", "model = \"gpt-5\"\n\n[shell_environment_policy.set]\nMY_TOOL = \"on\"\n");
    start();
    store->set_endpoint_key("qervo", KEY);
    session->to_endpoint("qervo");
    ASSERT_EQ(session->state_obj->mode, Mode::endpoint);
    // A read-only backup is erased as well (Windows refuses until the attribute is cleared).
    const std::vector<fs::path> made = files_below(backups());
    // Guards the front() call below, which is undefined on an empty vector.
    ASSERT_FALSE(made.empty());
    platform::set_read_only(made.front(), true);

    // The rows do not follow the order of the scan: it lists backups, env, auth, while misc_rows()
    // gives backups, auth, env. Hence rows[1] is the login and rows[2] the environment.
    const std::vector<MiscRow> rows = misc_rows(scan_secrets(home()), session->state_obj->mode);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].found);  // the backup of the ChatGPT login holds its tokens
    // Of the files before the switch, auth.json held tokens and config.toml held no credential, so
    // one of the two backups counts as dirty.
    EXPECT_EQ(rows[0].detail, "1 / 2 份含明碼憑證");
    EXPECT_TRUE(rows[1].found && rows[1].badge);
    EXPECT_EQ(rows[1].detail, "API Key");
    EXPECT_TRUE(rows[2].found && rows[2].badge);
    EXPECT_EQ(rows[2].detail, "QERVO_API_KEY、OPENAI_API_KEY");

    // From mark() on, new_lines() reports just what the host is told afterwards, so each of the
    // three erasings can be compared with its complete sequence of lines. The answer has to be
    // queued before clean_one(), which asks its question during the call.
    mark();
    host.answer_ok_cancel(true);
    // The backups go first on purpose. If they went last, a backup made while erasing env or auth
    // would be deleted with them and the check for a lone switch.lock below could not notice it.
    clean_one(*session, CLEAN_BACKUPS);
    EXPECT_THAT(new_lines(), ElementsAre("ask_ok_cancel: 要清除「切換備份」嗎？\n\n刪除後就沒有還原點了。", "busy: on",
                                         "log: 已刪除 2 份切換備份", "refresh", "busy: off"));

    mark();
    host.answer_ok_cancel(true);
    clean_one(*session, CLEAN_ENV);
    EXPECT_THAT(
        new_lines(),
        ElementsAre(
            "ask_ok_cancel: 要清除「config.toml 的環境變數」嗎？\n\n會一併關閉自動注入，否則下次切換又寫回去。\n"
            "Qervo Skill 畫圖時會改讀 auth.json 裡的 Key。",
            "busy: on", "log: 已寫入 config.toml", "log: 已移除 config.toml 的 Key 環境變數並關閉自動注入", "refresh",
            "busy: off"));
    // The fallback given here is true, so a result of false must come from the store. Were the
    // flag still on, the next switch would write the variables back.
    EXPECT_FALSE(store->get_flag(FLAG_ENV_INJECT, true));
    EXPECT_THAT(view.env_box, ElementsAre(false));

    mark();
    host.answer_ok_cancel(true);
    clean_one(*session, CLEAN_AUTH);
    EXPECT_THAT(
        new_lines(),
        ElementsAre("ask_ok_cancel: 要清除「目前的登入資料」嗎？\n\n這會讓 Codex 登出，之後要重新登入或重設 Key。",
                    "busy: on", "log: 已刪除 auth.json（登出）", "log: Codex 已登出", "refresh", "busy: off"));
    EXPECT_EQ(session->state_obj->mode, Mode::logged_out);

    // No key is left in the bytes of any file the tool wrote, and nothing was backed up on the way.
    EXPECT_FALSE(fs::exists(auth_path()));
    // bytes_of() is dereferenced without a test, so config.toml has to exist at this point:
    // erasing the environment edits the file and does not delete it.
    const std::string config = *bytes_of(config_path());
    EXPECT_FALSE(contains_secret(config)) << config;
    // Looks for the exact bytes as well, so that the result does not rest on the scanner's pattern
    // alone.
    EXPECT_EQ(config.find(KEY), std::string::npos);
    EXPECT_NE(config.find("MY_TOOL = \"on\""), std::string::npos);  // the user's own variable stays
    // Every byte left in the Codex home, the backup folder included, is free of credentials; the erasing
    // of env and auth made no new backup; only the switch lock stays there.
    const std::vector<fs::path> kept = files_below(backups());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename(), "switch.lock");
    const std::vector<fs::path> left = files_below(home());
    ASSERT_FALSE(left.empty());
    for (const fs::path& file : left) {
        const std::string bytes = *bytes_of(file);
        EXPECT_FALSE(contains_secret(bytes)) << path_to_utf8(file);
        EXPECT_EQ(bytes.find(KEY), std::string::npos) << path_to_utf8(file);
    }
    // Ends with the scan that began the test: the same three items that were found before must now
    // be reported as not found.
    for (const ScanItem& i : scan_secrets(home())) EXPECT_FALSE(i.found) << i.id;
}

// Puts a key in each of the three places, then declines at both points where the user can still
// stop: the question itself, and the second question asked when Codex is running.
TEST_F(MaintenanceTest, CancellingTheQuestionOrTheRunningCodexCheckChangesNothing) {
    write_api_key(home(), KEY);
    write_codex_file(home(), "config.toml", "[shell_environment_policy.set]\nQERVO_API_KEY = \"" + KEY + "\"\n");
    write_file(backups() / "auth.json.20260101-000000.bak", KEY);
    start();
    // Taken after start(), so the comparison further down covers what clean_one() does and not
    // what starting the session may do.
    const std::string auth_before = *bytes_of(auth_path()), config_before = *bytes_of(config_path());

    for (std::string_view id : {CLEAN_BACKUPS, CLEAN_ENV, CLEAN_AUTH}) {
        SCOPED_TRACE(std::string(id));
        mark();
        host.answer_ok_cancel(false);
        clean_one(*session, id);
        // A single line means that the operation stopped at the question: a run that goes ahead
        // would add "busy: on" and its log lines.
        ASSERT_EQ(new_lines().size(), 1u);
        EXPECT_THAT(new_lines()[0], StartsWith("ask_ok_cancel: 要清除「"));
    }
    // Replaced only after the first loop, where the refusal had to come from the first question
    // alone. CLEAN_BACKUPS is missing from the loop below because it does not ask about a running
    // Codex.
    session->process_probe = codex_running();
    for (std::string_view id : {CLEAN_ENV, CLEAN_AUTH}) {
        SCOPED_TRACE(std::string(id));
        mark();
        // Answers are used up in the order they are queued: OK to the erasing, then Cancel to the
        // warning about the running Codex. Both questions must therefore come before anything is
        // changed.
        host.answer_ok_cancel(true).answer_ok_cancel(false);
        clean_one(*session, id);
        const Lines shown = new_lines();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_THAT(shown[1], StartsWith("ask_ok_cancel: 偵測到"));
    }
    EXPECT_EQ(*bytes_of(auth_path()), auth_before);
    EXPECT_EQ(*bytes_of(config_path()), config_before);
    EXPECT_TRUE(fs::exists(backups() / "auth.json.20260101-000000.bak"));
    // Here true is both the fallback and the expected value: a cancelled erasing must not have
    // stored false. The empty env_box says the same for the view.
    EXPECT_TRUE(store->get_flag(FLAG_ENV_INJECT, true));
    EXPECT_THAT(view.env_box, IsEmpty());

    // The backups need no check: a running Codex does not hold them.
    mark();
    // One answer is enough although codex_running() is still in place. The expected lines hold one
    // question and then go straight to "busy: on".
    host.answer_ok_cancel(true);
    clean_one(*session, CLEAN_BACKUPS);
    EXPECT_THAT(new_lines(), ElementsAre(StartsWith("ask_ok_cancel:"), "busy: on", "log: 已刪除 1 份切換備份",
                                         "refresh", "busy: off"));
}

// While half_switched is set, the backups may be needed to finish or undo the switch, so erasing
// them is refused with a warning.
TEST_F(MaintenanceTest, BackupsAreKeptWhileAnInterruptedSwitchStillNeedsThem) {
    write_file(backups() / "auth.json.20260101-000000.bak", KEY);
    // The content cannot be read as a journal, yet the session must still come up as
    // half_switched. An unreadable journal thus counts as an interrupted switch and not as none.
    write_file(backups() / "switch-journal.json", "not a journal");
    start();
    ASSERT_TRUE(session->half_switched);
    clean_one(*session, CLEAN_BACKUPS);
    const Lines shown = new_lines();
    // The one line is the warning. No answer was queued because the refusal comes before the
    // question.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], StartsWith("warning: 上一次切換沒有完成"));
    EXPECT_TRUE(fs::exists(backups() / "switch-journal.json"));
    EXPECT_TRUE(fs::exists(backups() / "auth.json.20260101-000000.bak"));
}

TEST_F(MaintenanceTest, BackupsThatCannotBeDeletedStayAndAreCounted) {
    // Seven backups are written and the first six are held below. The seventh, 20260107, stays
    // free to show that one failure does not end the deleting of the others.
    for (int i = 1; i <= 7; ++i) write_file(backups() / ("auth.json.2026010" + std::to_string(i) + "-000000.bak"), KEY);
    // Held open without sharing, the way a running program can keep a file on Windows.
    std::vector<std::unique_ptr<platform::ExclusiveHold>> holds;
    for (int i = 1; i <= 6; ++i)
        holds.push_back(
            platform::hold_exclusively(backups() / ("auth.json.2026010" + std::to_string(i) + "-000000.bak")));
    // hold_exclusively() returns null where the system has no such lock. Without one, the files
    // would simply be deleted and the counts below would not apply.
    if (!holds.front()) GTEST_SKIP() << "files cannot be held open on this system";
    start();
    host.answer_ok_cancel(true);
    clean_one(*session, CLEAN_BACKUPS);
    const Lines shown = new_lines();
    ASSERT_EQ(shown.size(), 6u);
    // The first full-width colon ends this heading. It takes 3 bytes in UTF-8, which is why the
    // next check skips find() + 3 bytes to reach the first file name. Six files failed, but the
    // list is cut to five names, that is four separators and five pieces from split().
    EXPECT_THAT(shown[2], StartsWith("log: 切換備份有 6 個檔案刪不掉（可能被其他程式開著或是唯讀）："));
    // Five names at most.
    EXPECT_EQ(split(shown[2].substr(shown[2].find("：") + 3), "、").size(), 5u);
    EXPECT_EQ(shown[3], "warning: 有 6 個備份檔刪不掉，詳細內容在操作紀錄。");
    // The files had to stay held until clean_one() was done. Released earlier, they would have
    // been deleted along with the seventh.
    holds.clear();
    // 7 written - 1 deleted = 6 backups, plus switch.lock, which is no backup and stays in the
    // folder.
    EXPECT_EQ(files_below(backups()).size(), 6u + 1) << "the six held backups and the switch lock";
    EXPECT_FALSE(fs::exists(backups() / "auth.json.20260107-000000.bak"));
}

TEST_F(MaintenanceTest, ErasingTheEnvironmentOnAnUneditableFileStillTurnsExposureOff) {
    write_api_key(home(), KEY);
    // The key's own line is well formed. The `model =` without a value makes the document as a
    // whole invalid TOML, so the editor must refuse it even though the fault lies elsewhere.
    const std::string broken = "[shell_environment_policy.set]\nOPENAI_API_KEY = \"" + KEY + "\"\nmodel = \n";
    write_codex_file(home(), "config.toml", broken);
    start();
    host.answer_ok_cancel(true);
    clean_one(*session, CLEAN_ENV);
    const Lines shown = new_lines();
    // The five lines are the question, "busy: on", the log, the error and "busy: off". There is no
    // "refresh" after a failure, but the busy state must still be lifted or the window would stay
    // blocked.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_THAT(shown[2], StartsWith("log: 清除失敗：ConfigError: config.toml 本身有格式錯誤"));
    EXPECT_THAT(shown[3], StartsWith("error: 清除失敗：\nConfigError: config.toml 本身有格式錯誤"));
    EXPECT_EQ(shown[4], "busy: off");
    // The refused edit leaves the file byte for byte as it was, key included. Half an edit would
    // be worse than none for a file the user still has to repair.
    EXPECT_EQ(*bytes_of(config_path()), broken);
    // The flag goes off although the file could not be edited, so later switches do not write the
    // key again. The view must hear of it too, or its box would show the old setting.
    EXPECT_FALSE(store->get_flag(FLAG_ENV_INJECT, true));
    EXPECT_THAT(view.env_box, ElementsAre(false));
}

TEST_F(MaintenanceTest, ReadOnlyAuthJsonIsReportedAndKept) {
    write_api_key(home(), KEY);
    start();
    // Set after start(), so that only the erasing meets the read-only file. For auth.json the
    // attribute is respected and reported, whereas a read-only backup has it cleared and is
    // deleted.
    platform::set_read_only(auth_path(), true);
    host.answer_ok_cancel(true);
    clean_one(*session, CLEAN_AUTH);
    const Lines shown = new_lines();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_THAT(shown[2], StartsWith("log: 清除失敗：PermissionError: "));
    EXPECT_THAT(shown[3], StartsWith("error: 清除失敗：\nPermissionError: "));
    EXPECT_TRUE(fs::exists(auth_path()));
    // Windows does not delete a read-only file, so the attribute is taken off again before the
    // test folder is cleared away.
    platform::set_read_only(auth_path(), false);
}

// ---------------------------------------------------------------- skill

class SkillTest : public MaintenanceTest {
protected:
    // Points the fake program into the test folder. The shipped skill is looked up beside the
    // program, in skill/SKILL.md, so shipped() must write to the folder that exe_path lies in.
    void SetUp() override {
        env.exe_path = dir / "prog" / "tollvane";
        // Only the last line ends in CR LF. The mix shows that the installed copy gets its line
        // ends converted, and is not just copied.
        shipped("---\nname: \"qervo-llm-api\"\ndescription: test\n---\nUse the relay.\r\n");
    }
    void shipped(const std::string& text) { write_file(dir / "prog" / "skill" / "SKILL.md", text); }
    fs::path installed() const { return skill_path(home()); }
    fs::path skill_backups() const { return skill_backup_dir(home()); }
    // Counts regular files directly in the folder and leaves out sub-folders, unlike
    // files_below(). A missing folder counts as 0.
    std::size_t count_in(const fs::path& folder) const {
        std::error_code ec;
        if (!fs::exists(folder, ec)) return 0;
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    FakeEnv env;
};

// The second install finds a file with the same content. It asks nothing, but it still makes a
// backup before it writes.
TEST_F(SkillTest, InstallingTwiceBacksUpOnlyTheSecondTimeAndShowsSame) {
    fs::create_directories(home());
    start();
    install_skill_clicked(*session, env);
    const std::string info = "info: Qervo API Skill 已安裝到：\n" + native_path_text(installed()) +
                             "\n\n重新啟動 Codex App 後，它處理圖片、語音、Embedding 時就會改走 Qervo 中轉站。";
    EXPECT_THAT(new_lines(), ElementsAre("log: 已安裝 skill → skills\\qervo-llm-api\\SKILL.md", info));
    // Shipped with CR LF, installed with LF.
    EXPECT_EQ(*bytes_of(installed()), "---\nname: \"qervo-llm-api\"\ndescription: test\n---\nUse the relay.\n");
    mark();
    install_skill_clicked(*session, env);
    // The time in a backup's name differs from run to run. new_lines() shows it as {stamp}, which
    // lets the whole line be compared.
    EXPECT_THAT(new_lines(), ElementsAre("log: 已備份 SKILL.md → _switcher_backups\\SKILL.md.{stamp}.bak",
                                         "log: 已安裝 skill → skills\\qervo-llm-api\\SKILL.md", info));
    EXPECT_EQ(count_in(skill_backups()), 1u);
    EXPECT_EQ(count_in(skill_dir(home())), 1u);  // no backup beside the skill
    EXPECT_EQ(view.skill_refreshes, 1 + 2);      // the start's refresh and one per install
    const SkillStatusView shown = skill_status_view(home(), env);
    // The shipped file still has its CR LF while the installed one has LF, and the status is
    // SKILL_SAME all the same: line ends are left out of the comparison.
    EXPECT_EQ(shown.status, SKILL_SAME);
    EXPECT_THAT(shown.value, StartsWith("✓  已安裝（"));
    EXPECT_EQ(shown.tone, Tone::ok);
    EXPECT_EQ(shown.location, native_path_text(fs::path("skills") / "qervo-llm-api" / "SKILL.md"));
}

TEST_F(SkillTest, StatusViewShowsTheThreeStates) {
    fs::create_directories(home());
    // Needs no session: the status comes from the home and the environment alone, and is worked
    // out again from the files at each call.
    SkillStatusView shown = skill_status_view(home(), env);
    EXPECT_EQ(shown.value, "○  尚未安裝");
    EXPECT_EQ(shown.tone, Tone::warn);
    EXPECT_EQ(shown.location, "");
    // CR LF line ends alone do not make a difference.
    write_file(installed(), "---\r\nname: \"qervo-llm-api\"\r\ndescription: test\r\n---\r\nUse the relay.\r\n");
    EXPECT_EQ(skill_status_view(home(), env).status, SKILL_SAME);
    write_file(installed(), "old version\n");
    shown = skill_status_view(home(), env);
    EXPECT_EQ(shown.status, SKILL_DIFFERENT);
    EXPECT_THAT(shown.value, StartsWith("!  已安裝，但內容與內建版本不同"));
    EXPECT_EQ(shown.tone, Tone::notice);
}

// Runs the same click twice over a file the user has edited, first declined and then accepted.
// Declining must leave the edits and write nothing to the log.
TEST_F(SkillTest, DifferentFileIsOverwrittenOnlyAfterOk) {
    write_file(installed(), "my edits\n");
    start();
    host.answer_ok_cancel(false);
    install_skill_clicked(*session, env);
    const Lines shown = new_lines();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], StartsWith("ask_ok_cancel: 已安裝，但內容與內建版本不同"));
    EXPECT_THAT(shown[0], testing::EndsWith("\n\n將以內建版本覆蓋（覆蓋前會先備份）。要繼續嗎？"));
    EXPECT_EQ(*bytes_of(installed()), "my edits\n");
    host.answer_ok_cancel(true);
    install_skill_clicked(*session, env);
    EXPECT_EQ(skill_status_view(home(), env).status, SKILL_SAME);
    ASSERT_EQ(count_in(skill_backups()), 1u);
    // Takes the first entry of the folder, which is well defined only because the assertion above
    // has established that there is exactly one.
    EXPECT_EQ(*bytes_of(fs::directory_iterator(skill_backups())->path()), "my edits\n");
}

TEST_F(SkillTest, ErasingTheSwitchBackupsKeepsTheSkillBackupAndEverythingElseInTheFolder) {
    write_file(installed(), "my edits\n");
    // Two real backups and a foreign file share the folder. Together with the skill backup made
    // below, this gives one kind of file to delete and two kinds to leave alone.
    write_file(backups() / "auth.json.20260101-000000.bak", KEY);
    write_file(backups() / "config.toml.20260101-000000.bak", "model = \"gpt-5\"\n");
    write_file(backups() / "notes.txt", "the user's own file");
    start();
    host.answer_ok_cancel(true);
    install_skill_clicked(*session, env);  // over the user's edits: their only copy is the backup
    ASSERT_EQ(count_in(skill_backups()), 1u);

    mark();
    host.answer_ok_cancel(true);
    clean_one(*session, CLEAN_BACKUPS);

    // The count is 2: auth.json and config.toml. The SKILL.md backup made a moment ago lies in the
    // skill backup folder and is neither deleted nor counted.
    EXPECT_THAT(new_lines(), ElementsAre("ask_ok_cancel: 要清除「切換備份」嗎？\n\n刪除後就沒有還原點了。", "busy: on",
                                         "log: 已刪除 2 份切換備份", "refresh", "busy: off"));
    ASSERT_EQ(count_in(skill_backups()), 1u);
    EXPECT_EQ(*bytes_of(fs::directory_iterator(skill_backups())->path()), "my edits\n");
    EXPECT_EQ(*bytes_of(backups() / "notes.txt"), "the user's own file");
    EXPECT_FALSE(fs::exists(backups() / "auth.json.20260101-000000.bak"));
    // notes.txt is still in the folder, yet the scan reports that there are no backups, since it
    // counts .bak files.
    EXPECT_EQ(scanned("backups").detail, "沒有備份");
}

// Fixes the order of the steps: question, backup, reading the shipped file, writing. Because the
// reading fails before the writing begins, the user's edits are still in place.
TEST_F(SkillTest, UnreadableShippedFileFailsAfterTheBackupAndKeepsTheInstalledFile) {
    write_file(installed(), "my edits\n");
    fs::remove(dir / "prog" / "skill" / "SKILL.md");
    start();
    host.answer_ok_cancel(true);
    install_skill_clicked(*session, env);
    const Lines shown = new_lines();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_THAT(shown[0], StartsWith("ask_ok_cancel: 找不到內建的 skill 檔："));
    EXPECT_THAT(shown[1], StartsWith("log: 已備份 SKILL.md"));
    EXPECT_THAT(shown[2], StartsWith("log: 安裝失敗：FileNotFoundError: "));
    EXPECT_THAT(shown[3], StartsWith("error: 安裝失敗：\nFileNotFoundError: "));
    EXPECT_EQ(*bytes_of(installed()), "my edits\n");
}

TEST_F(SkillTest, BackupCapIsCountedInTheSkillBackupFolderOnly) {
    // The last part runs from 000010 to 000054, so the 45 names differ. For example, i = 0 gives
    // SKILL.md.20250100-000010.bak and i = 44 gives SKILL.md.20250104-000054.bak.
    for (int i = 0; i < 45; ++i)
        write_file(
            skill_backups() / ("SKILL.md.2025010" + std::to_string(i % 10) + "-0000" + std::to_string(10 + i) + ".bak"),
            "old");
    for (int i = 0; i < 40; ++i) write_file(backups() / ("auth.json.x" + std::to_string(i) + ".bak"), "{}");
    write_file(installed(), "old\n");
    // Called directly, without a session and so without questions. It backs up the old file first,
    // which makes 46 skill backups before the folder is cut down to MAX_BACKUPS.
    EXPECT_EQ(install_skill(home(), {}, env), installed());
    EXPECT_EQ(count_in(skill_backups()), static_cast<std::size_t>(MAX_BACKUPS));
    // If the cap took both folders together or pruned the wrong one, some of these 40 would be
    // gone.
    EXPECT_EQ(count_in(backups()), 40u);
}

TEST_F(SkillTest, RemovingKeepsTheFolderWithOtherFilesAndMovesFormerBackups) {
    write_file(installed(), "x\n");
    write_file(skill_dir(home()) / "notes.txt", "mine");
    // Backups in a folder inside the skill's own folder are the former layout. Removing the skill
    // moves them to the skill backup folder; left there, they would keep the skill folder from
    // being emptied.
    write_file(skill_dir(home()) / "_switcher_backups" / "SKILL.md.20240101-000000.bak", "former");
    start();
    host.answer_yes_no(true);
    uninstall_skill_clicked(*session, env);
    EXPECT_THAT(new_lines(), ElementsAre("ask_yes_no: 要移除 Qervo API Skill 嗎？\n\n" +
                                             native_path_text(skill_dir(home())) + "\n\n移除前會先備份。",
                                         "log: 已備份 SKILL.md → _switcher_backups\\SKILL.md.{stamp}.bak",
                                         "log: skills\\qervo-llm-api\\ 還有其他檔案，資料夾保留。"));
    EXPECT_FALSE(fs::exists(installed()));
    EXPECT_TRUE(fs::exists(skill_dir(home()) / "notes.txt"));
    EXPECT_FALSE(fs::exists(skill_dir(home()) / "_switcher_backups"));
    EXPECT_TRUE(fs::exists(skill_backups() / "SKILL.md.20240101-000000.bak"));
    // One is the former backup that was moved, the other was made just before SKILL.md was
    // deleted.
    EXPECT_EQ(count_in(skill_backups()), 2u);
}

TEST_F(SkillTest, RemovingTheOnlyFileDeletesTheFolderAndKeepsTheBackup) {
    write_file(installed(), "x\n");
    start();
    host.answer_yes_no(true);
    uninstall_skill_clicked(*session, env);
    // With no other file left, the folder itself goes and the last line says so. In the test
    // above, notes.txt led to the line about keeping the folder instead.
    EXPECT_THAT(new_lines().back(), "log: 已移除 skills\\qervo-llm-api\\");
    EXPECT_FALSE(fs::exists(skill_dir(home())));
    EXPECT_EQ(count_in(skill_backups()), 1u);
}

TEST_F(SkillTest, RemoveButtonWithoutTheFileOrDeclinedDeletesNothing) {
    write_file(skill_dir(home()) / "notes.txt", "mine");
    start();
    // The skill folder exists but SKILL.md does not. That file alone decides whether the skill
    // counts as installed, so there is an info and no question.
    uninstall_skill_clicked(*session, env);
    EXPECT_THAT(new_lines(), ElementsAre("info: 目前沒有安裝這個 skill。"));
    write_file(installed(), "x\n");
    mark();
    host.answer_yes_no(false);
    uninstall_skill_clicked(*session, env);
    EXPECT_EQ(new_lines().size(), 1u);
    EXPECT_TRUE(fs::exists(installed()));
    // The function itself reports by its result that there was nothing to remove, here for a home
    // that does not exist.
    EXPECT_FALSE(uninstall_skill(home() / "elsewhere", {}));
}

TEST_F(SkillTest, InstallWithoutCodexHomeWarns) {
    // Built by hand instead of through start(), so that the session has no Codex home.
    store = std::make_unique<Store>(dir / "store/profiles.json", "pc1|me");
    session = std::make_unique<Session>(*store, host, view);
    install_skill_clicked(*session, env);
    uninstall_skill_clicked(*session, env);
    // Two calls but one line: installing warns about the missing home, while removing returns
    // without a word.
    EXPECT_THAT(host.lines(), ElementsAre("warning: 還沒選好 .codex 資料夾。"));
}

// ---------------------------------------------------------------- folders

class FoldersTest : public MaintenanceTest {
protected:
    // Replaces both ways of opening a folder: running a program with arguments, and handing a path
    // to the desktop. Each call becomes one line such as "desktop | <path>". The functions capture
    // `this` and read `fail` when called, so a test can switch it on after the opener is
    // installed, and the opener must not outlive the fixture.
    FolderOpener recorder() {
        return FolderOpener{[this](const std::string& program, const std::vector<std::string>& args) {
                                if (fail)
                                    throw FileNotFoundError("[Errno 2] No such file or directory: '" + program + "'",
                                                            2);
                                std::string line = program;
                                for (const std::string& a : args) line += " | " + a;
                                calls.push_back(line);
                            },
                            [this](const fs::path& path) {
                                if (fail) throw FileNotFoundError("[Errno 2] No such file or directory: 'xdg-open'", 2);
                                calls.push_back("desktop | " + native_path_text(path));
                            }};
    }
    std::vector<std::string> calls;
    bool fail = false;
};

TEST_F(FoldersTest, StoreFolderSelectsTheFileOnWindowsWhenItExists) {
    fs::create_directories(home());
    start();
    ScopedFolderOpener opener(recorder());
    const fs::path file = dir / "store/profiles.json";
    store->set_flag(FLAG_ENV_INJECT, true);  // every change is written at once
    ASSERT_TRUE(fs::exists(file));
    // The second argument says whether to act as on Windows, so both branches run on any system.
    // The three calls give: file present on Windows, explorer selects it; not Windows, the folder
    // opens; Windows with the file gone, the folder opens as well.
    open_store_dir(*session, true);
    open_store_dir(*session, false);
    fs::remove(file);
    open_store_dir(*session, true);
    const std::string folder = native_path_text(file.parent_path());
    EXPECT_THAT(calls, ElementsAre("explorer | /select," + native_path_text(file), "desktop | " + folder,
                                   "desktop | " + folder));
    // Makes the next opening throw. open_store_dir() catches that and shows it as an error line,
    // so nothing reaches the caller.
    fail = true;
    mark();
    open_store_dir(*session, false);
    EXPECT_THAT(new_lines(), ElementsAre("error: 打不開資料夾：\n[Errno 2] No such file or directory: 'xdg-open'"));
}

TEST_F(FoldersTest, BackupFolderIsCreatedOnlyAsTheLastLevel) {
    store = std::make_unique<Store>(dir / "store/profiles.json", "pc1|me");
    session = std::make_unique<Session>(*store, host, view);
    ScopedFolderOpener opener(recorder());
    open_backups(*session);  // no Codex home yet
    EXPECT_THAT(calls, IsEmpty());

    session->home = home();  // chosen, but gone since
    // Here the exception does reach the caller. The home must not be created again along the way:
    // an empty .codex in the wrong place could pass for a real one.
    EXPECT_THROW(open_backups(*session), FileNotFoundError);
    EXPECT_FALSE(fs::exists(home()));

    fs::create_directories(home());
    open_backups(*session);
    EXPECT_TRUE(fs::is_directory(backups()));
    EXPECT_THAT(calls, ElementsAre("desktop | " + native_path_text(backups())));
    // None of the three calls told the host anything, not even the one without a home or the one
    // that threw.
    EXPECT_THAT(host.lines(), IsEmpty());
}

}  // namespace
}  // namespace tollvane::test
