/*
 * Exercises backup_file and backup_path_for on real files in a temporary folder, then compares
 * what lies on disk and what reached the log callback. Backup names carry a stamp with a
 * resolution of one second and pruning goes by file age, so the tests either wait for a fresh
 * second or set ages by hand. Log lines are kept in call order and folder listings are sorted, so
 * both can be compared as whole vectors.
 */
#include "files/backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "files/atomic_write.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::TempDirTest;
using test::write_file;

class BackupTest : public TempDirTest {};

// The callback holds a pointer to this object, so the object must outlive it and stay where it is
// while a backup runs.
struct LogLines {
    std::vector<std::string> lines;
    LogCallback callback() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// Local time in the form backup names use, such as 20250301-142233: 15 characters, well within the
// buffer.
std::string stamp_now() {
    const std::time_t now = std::time(nullptr);
    char buf[32] = {};
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::localtime(&now));
    return buf;
}

// Waits for the start of the next second, so that what follows runs within one second.
void wait_for_fresh_second() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto into_second = now - std::chrono::duration_cast<std::chrono::seconds>(now);
    // For example, 300 ms into a second this sleeps 720 ms, which ends 20 ms past the boundary and
    // leaves about 980 ms for the work that follows.
    std::this_thread::sleep_for(std::chrono::seconds(1) - into_second + std::chrono::milliseconds(20));
}

std::vector<std::string> bak_names_in(const fs::path& folder) {
    std::vector<std::string> names;
    // The iterator throws on a missing folder, so a call also requires that the folder exists. It
    // does not descend into sub-folders, and its order is unspecified, hence the sort.
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = path_to_utf8(e.path().filename());
        if (e.is_regular_file() && ends_with(name, ".bak")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void set_age(const fs::path& file, std::chrono::hours age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// [windows] A file another program keeps open without sharing cannot even be read for its backup; the
// refusal names the file as busy instead of a bare system error, and nothing is left in the folder.
TEST_F(BackupTest, HeldFileIsReportedAsBusy) {
    const fs::path file = dir / "auth.json";
    write_file(file, "{}");
    auto hold = platform::hold_exclusively(file);
    if (!hold) GTEST_SKIP() << "files cannot be held exclusively on this system";
    LogLines log;
    try {
        backup_file(file, log.callback());
        FAIL() << "backup of a held file succeeded";
    } catch (const FileBusyError& e) {
        EXPECT_EQ(e.path, file);
        EXPECT_TRUE(std::string(e.what()).starts_with("auth.json 正被 ")) << e.what();
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(bak_names_in(dir / "_switcher_backups").empty());
}

TEST_F(BackupTest, TwoBackupsWithinOneSecondGetPlainAndNumberedNames) {
    const fs::path auth = dir / "auth.json";
    write_file(auth, "{\"OPENAI_API_KEY\": \"sk-test-secret-0123456789\"}\r\n");
    LogLines log;
    wait_for_fresh_second();
    // Taken after the wait and before both calls. If the second changed in between, the expected
    // stamp would not match, or the second backup would get a plain name instead of "-1".
    const std::string stamp = stamp_now();
    backup_file(auth, log.callback());
    backup_file(auth, log.callback());

    const fs::path folder = dir / "_switcher_backups";
    const std::string first = "auth.json." + stamp + ".bak";
    const std::string second = "auth.json." + stamp + "-1.bak";
    EXPECT_EQ(bak_names_in(folder), (std::vector<std::string>{second, first}));  // '-' sorts before '.'
    EXPECT_EQ(read_file(folder / first), read_file(auth));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"已備份 auth.json → _switcher_backups\\" + first,
                                                   "已備份 auth.json → _switcher_backups\\" + second}));
}

// The plain name and "-2" are taken, so the gap at "-1" is used rather than "-3". Backups of
// another file do not count: auth.json with the same stamp still gets its plain name.
TEST_F(BackupTest, BackupNameTakesTheFirstFreeNumber) {
    write_file(dir / "config.toml.20250301-142233.bak", "");
    write_file(dir / "config.toml.20250301-142233-2.bak", "");
    EXPECT_EQ(backup_path_for(dir.path(), "config.toml", "20250301-142233"), dir / "config.toml.20250301-142233-1.bak");
    EXPECT_EQ(backup_path_for(dir.path(), "auth.json", "20250301-142233"), dir / "auth.json.20250301-142233.bak");
}

TEST_F(BackupTest, PruningKeepsTheNewestFortyAcrossFilesButNotSubFolders) {
    const fs::path folder = dir / "_switcher_backups";
    // 39 backups aged 1..39 hours; "old-39" is the oldest.
    for (int i = 1; i <= 39; ++i) {
        const fs::path p = folder / ("old-" + std::to_string(i) + ".bak");
        write_file(p, "x");
        set_age(p, std::chrono::hours(i));
    }
    // At 1000 hours these two are older than old-39, so pruning by age alone would take them
    // first. One lacks the .bak ending, the other lies in a sub-folder.
    write_file(folder / "notes.txt", "not a backup");
    set_age(folder / "notes.txt", std::chrono::hours(1000));
    write_file(folder / "skills" / "SKILL.md.1.bak", "s");
    set_age(folder / "skills" / "SKILL.md.1.bak", std::chrono::hours(1000));

    // Both sources are years old: their backups carry that date until it is set to now.
    write_file(dir / "auth.json", "{}");
    write_file(dir / "config.toml", "model = \"x\"\n");
    // Five years is far beyond 39 hours, so pruning by the inherited date would drop the fresh
    // copies instead of old-39.
    set_age(dir / "auth.json", std::chrono::hours(24 * 365 * 5));
    set_age(dir / "config.toml", std::chrono::hours(24 * 365 * 5));
    backup_file(dir / "auth.json", nullptr);
    backup_file(dir / "config.toml", nullptr);

    // 39 old backups and two new ones make 41, one above the limit of 40, so old-39 has to go and
    // old-38 stays.
    const auto names = bak_names_in(folder);
    EXPECT_EQ(names.size(), static_cast<size_t>(MAX_BACKUPS));
    EXPECT_EQ(std::count(names.begin(), names.end(), "old-39.bak"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "old-38.bak"), 1);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& n) { return starts_with(n, "auth.json."); }), 1);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& n) { return starts_with(n, "config.toml."); }),
              1);
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(folder / "skills" / "SKILL.md.1.bak"));
}

TEST_F(BackupTest, ReadOnlyOldFileGivesReadOnlyBackupDatedNowInTheGivenFolder) {
    const fs::path skill = dir / "skills" / "qervo" / "SKILL.md";
    write_file(skill, "# skill\r\n");
    set_age(skill, std::chrono::hours(24 * 400));
    platform::set_read_only(skill, true);
    // This folder does not exist yet, so backup_file has to create it together with its parent.
    const fs::path folder = dir / "_switcher_backups" / "skills";
    LogLines log;
    backup_file(skill, log.callback(), folder);

    ASSERT_EQ(log.lines.size(), 1u);
    // The log names the usual folder even for another one.
    EXPECT_TRUE(starts_with(log.lines[0], "已備份 SKILL.md → _switcher_backups\\SKILL.md.")) << log.lines[0];
    const auto names = bak_names_in(folder);
    ASSERT_EQ(names.size(), 1u);
    const fs::path backup = folder / path_from_utf8(names[0]);
    EXPECT_EQ(log.lines[0], "已備份 SKILL.md → _switcher_backups\\" + names[0]);
    EXPECT_EQ(read_file(backup), "# skill\r\n");
    EXPECT_TRUE(platform::is_read_only(backup));
    // The source is 400 days old, so a copied date would miss by far. The absolute value allows
    // for a file time slightly after the clock reading.
    EXPECT_LT(std::chrono::abs(fs::last_write_time(backup) - fs::file_time_type::clock::now()),
              std::chrono::minutes(1));
}

TEST_F(BackupTest, MissingFileMakesNoBackupAndNoLogLine) {
    LogLines log;
    backup_file(dir / "auth.json", log.callback());
    EXPECT_TRUE(log.lines.empty());
    // Not even the folder may appear, so a missing source has to be noticed before the folder is
    // created.
    EXPECT_FALSE(fs::exists(dir / "_switcher_backups"));
}

}  // namespace
}  // namespace tollvane
