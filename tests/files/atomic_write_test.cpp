/*
 * Checks that a file is replaced as a whole or left as it was: new bytes go to a temporary file,
 * which is then moved over the target. FakeReplace swaps in a scripted move and a false clock, so
 * the retry rules are tested exactly and without waiting. The later tests use the real system, and
 * those that need an exclusive hold or a link skip themselves where neither can be had. Most tests
 * finish by listing the folder, because a forgotten temporary file would show up there.
 */
#include "files/atomic_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/platform.h"
#include "support/temp_dir.h"
#include "util/errors.h"
#include "util/paths.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::TempDirTest;
using test::write_file;
using Seconds = std::chrono::duration<double>;

class AtomicWriteTest : public TempDirTest {};

// Shared by the scripted and the real read-only test, so both must end in the same advice to the
// user.
const std::string kReadOnlyMessage = "auth.json 被設成唯讀。請對它按右鍵 → 內容，取消勾選「唯讀」後再試一次。";

// A replacement whose move fails as scripted, on a clock that only sleeping advances.
class FakeReplace {
public:
    // The steps capture this, so the object must stay where it was built. Writing and removing are
    // not replaced: temporary files are real, and the tests can check what is left on disk.
    explicit FakeReplace(std::function<void(const fs::path&, const fs::path&)> move) {
        ReplaceSteps steps;
        steps.replace = [this, move](const fs::path& from, const fs::path& to) {
            // Counted before the move runs, so a script sees the number of the current attempt,
            // starting at 1.
            ++attempts;
            move(from, to);
        };
        steps.now = [this] { return now_; };
        steps.sleep = [this](Seconds pause) {
            pauses.push_back(pause.count());
            // A pause is a fraction of a second held in a double, which does not convert to the
            // clock's whole ticks by itself. Since only this line moves the clock, the deadline is
            // reached through recorded pauses alone.
            now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(pause);
        };
        // Read when the step is called and not when it is set up, so a test can fill in the
        // holders after construction.
        steps.holders = [this](const fs::path&) { return holders; };
        scope_ = std::make_unique<ScopedReplaceSteps>(std::move(steps));
    }

    int attempts = 0;
    std::vector<double> pauses;
    std::vector<std::string> holders;

private:
    std::chrono::steady_clock::time_point now_{};
    // Declared last and so destroyed first: the replaced steps go out of use before the members
    // they refer to.
    std::unique_ptr<ScopedReplaceSteps> scope_;
};

// Code 32 is the Windows sharing violation, a refusal that may pass once the other program closes
// the file, and therefore the kind that is retried.
[[noreturn]] void throw_denied(const fs::path&, const fs::path& = {}) {
    throw PermissionError("[WinError 32] sharing violation", 32);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(path_to_utf8(e.path().filename()));
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileBusyError, MessageNamesHoldersAndIsAPermissionError) {
    EXPECT_EQ(holder_description({"Codex", 1234}), "Codex（PID 1234）");
    EXPECT_EQ(holder_description({"", 7}), "未知程式（PID 7）");

    // An empty list still has to give a readable sentence, hence the general words for "other
    // programs"; several holders are joined with "、".
    const struct {
        std::vector<std::string> holders;
        std::string message;
    } cases[] = {
        {{}, "auth.json 正被 其他程式 使用中"},
        {{"Codex（PID 12）"}, "auth.json 正被 Codex（PID 12） 使用中"},
        {{"Codex（PID 12）", "未知程式（PID 99）"}, "auth.json 正被 Codex（PID 12）、未知程式（PID 99） 使用中"},
    };
    const fs::path path = path_from_utf8("home") / path_from_utf8("auth.json");
    for (const auto& c : cases) {
        try {
            // Caught by its base type on purpose: code that handles PermissionError must also
            // receive a busy file. error_text gets only that base reference and still names
            // FileBusyError, and the cast shows that path, holders and code survive.
            throw FileBusyError(path, c.holders, 32);
        } catch (const PermissionError& e) {
            EXPECT_EQ(error_text(e), "FileBusyError: " + c.message);
            const auto& busy = dynamic_cast<const FileBusyError&>(e);
            EXPECT_EQ(busy.path, path);
            EXPECT_EQ(busy.holders, c.holders);
            EXPECT_EQ(busy.code(), 32);
        }
    }
}

TEST_F(AtomicWriteTest, WriteTextAtomicWritesTheExactBytes) {
    const struct {
        const char* label;
        bool existing;
        std::string text;
    } cases[] = {
        {"crlf kept", true, "model = \"gpt-5\"\r\n[tui]\r\nnotifications = true\r\n"},
        {"no final line end added", true, "model = \"gpt-5\""},
        {"chinese text, no byte-order mark", false, "# 設定\nname = \"節點\"\n"},
        {"empty", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path target = dir / "config.toml";
        // The rounds share one file name, so the file of the round before is removed; otherwise
        // the case without an existing target would really overwrite one.
        fs::remove(target);
        if (c.existing) write_file(target, "old content\n");
        write_text_atomic(target, c.text);
        EXPECT_EQ(read_file(target), c.text);
        // The target is the only entry, so the temporary file was moved and not copied.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.toml"});
    }
    // The length is given because the bytes end in a zero, at which a plain C string would stop.
    // The byte-order mark, the line end and the zero must all arrive unchanged.
    write_bytes_atomic(dir / "auth.json", std::string("\xEF\xBB\xBF{}\r\n\0", 8));
    EXPECT_EQ(read_file(dir / "auth.json"), std::string("\xEF\xBB\xBF{}\r\n\0", 8));
}

TEST_F(AtomicWriteTest, LockedTargetIsRetriedWithGrowingPausesUntilReleased) {
    const fs::path target = dir / "auth.json";
    write_file(target, "old");
    FakeReplace fake([&](const fs::path& from, const fs::path& to) {
        // Refuses attempts 1 to 5 and lets the sixth do the real move.
        if (fake.attempts < 6) throw_denied(to);
        platform::replace_file(from, to);
    });
    write_text_atomic(target, "new");
    EXPECT_EQ(fake.attempts, 6);
    // Pauses double from 0.05 s and stop growing at 0.4 s. Comparing doubles exactly works here
    // because doubling a binary fraction loses nothing.
    EXPECT_EQ(fake.pauses, (std::vector<double>{0.05, 0.1, 0.2, 0.4, 0.4}));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(fs::exists(temp_path_for(target)));
}

TEST_F(AtomicWriteTest, TargetLockedPastTheDeadlineGivesFileBusyError) {
    const fs::path target = dir / "auth.json";
    write_file(target, "old");
    FakeReplace fake(throw_denied);
    fake.holders = {"Codex（PID 4242）"};
    try {
        write_text_atomic(target, "new");
        FAIL() << "no error";
    } catch (const FileBusyError& e) {
        EXPECT_EQ(std::string(e.what()), "auth.json 正被 Codex（PID 4242） 使用中");
        EXPECT_EQ(e.path, target);
    }
    // After pauses of 0.05 + 0.1 + 0.2 + 7 × 0.4 = 3.15 s the eleventh attempt is the first one past
    // the three seconds.
    EXPECT_EQ(fake.pauses, (std::vector<double>{0.05, 0.1, 0.2, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4}));
    // After nine pauses the clock stands at 2.75 s, still inside the limit, so a tenth pause and
    // one more attempt follow.
    EXPECT_EQ(fake.attempts, 11);
    EXPECT_EQ(read_file(target), "old");
    // Giving up must also clean away the temporary file that already held the new text.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"auth.json"});
}

TEST_F(AtomicWriteTest, ReadOnlyTargetFailsAtOnceWithoutRetrying) {
    const fs::path target = dir / "auth.json";
    // Marked read-only before the write, and (as Windows reports it) found read-only only after the
    // move was refused: both give the read-only message without a single pause.
    const struct {
        const char* label;
        bool read_only_before;
    } cases[] = {{"attribute set beforehand", true}, {"move refused, then attribute found", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The round before left the target read-only, and the setup could not overwrite it in that
        // state.
        if (fs::exists(target)) platform::set_read_only(target, false);
        write_file(target, "old");
        if (c.read_only_before) platform::set_read_only(target, true);
        // Only the second case gets this far. It marks the target just before refusing, so the
        // attribute is there when the failure is looked into.
        FakeReplace fake([&](const fs::path&, const fs::path& to) {
            platform::set_read_only(to, true);
            throw_denied(to);
        });
        try {
            write_text_atomic(target, "new");
            FAIL() << "no error";
        } catch (const PermissionError& e) {
            // The prefix shows a plain PermissionError and not a FileBusyError: waiting would not
            // help, and the user has to clear the attribute.
            EXPECT_EQ(error_text(e), "PermissionError: " + kReadOnlyMessage);
        }
        // Zero attempts means that the attribute was noticed before any move; one means that it
        // was looked up after the first refusal.
        EXPECT_EQ(fake.attempts, c.read_only_before ? 0 : 1);
        EXPECT_TRUE(fake.pauses.empty());
        EXPECT_EQ(read_file(target), "old");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"auth.json"});
    }
}

TEST_F(AtomicWriteTest, OtherMoveFailuresAreThrownAtOnce) {
    const fs::path target = dir / "config.toml";
    write_file(target, "old");
    FakeReplace fake([](const fs::path&, const fs::path& to) {
        // A full disk is no matter of permission and does not pass by waiting a moment, so it must
        // come through with its own code and without a retry.
        throw OSError("[Errno 28] No space left on device: '" + path_to_utf8(to) + "'", 28);
    });
    try {
        write_text_atomic(target, "new");
        FAIL() << "no error";
    } catch (const PermissionError&) {
        FAIL() << "taken for a permission error";
    } catch (const OSError& e) {
        EXPECT_EQ(e.code(), 28);
    }
    EXPECT_EQ(fake.attempts, 1);
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.toml"});
}

// The real system from here on: Windows semantics under Wine, rename semantics on POSIX.

TEST_F(AtomicWriteTest, RealReadOnlyTargetKeepsItsContent) {
    const fs::path target = dir / "auth.json";
    write_file(target, "old");
    platform::set_read_only(target, true);
    const auto start = std::chrono::steady_clock::now();
    try {
        write_text_atomic(target, "new");
        FAIL() << "no error";
    } catch (const PermissionError& e) {
        EXPECT_EQ(std::string(e.what()), kReadOnlyMessage);
    }
    // Far below the three seconds of retrying, so a pass means that no waiting took place.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(read_file(target), "old");
    // The attribute is respected, not cleared to force the write through.
    EXPECT_TRUE(platform::is_read_only(target));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"auth.json"});
}

TEST_F(AtomicWriteTest, WriteIntoMissingFolderFailsWithoutLeftovers) {
    const fs::path target = dir / "missing" / "config.toml";
    EXPECT_THROW(write_text_atomic(target, "x"), FileNotFoundError);
    EXPECT_THROW(write_bytes_atomic(target, "x"), FileNotFoundError);
    // The missing folder is not created on the way, and no temporary file lands in its parent.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// [windows] A file held open without sharing, as a running Codex does.
TEST_F(AtomicWriteTest, TargetHeldBrieflyIsReplacedOnceReleased) {
    const fs::path target = dir / "auth.json";
    write_file(target, "old");
    auto hold = platform::hold_exclusively(target);
    // An empty hold means that the system has no such locking, and without it there is nothing to
    // wait for.
    if (!hold) GTEST_SKIP() << "files cannot be held exclusively on this system";
    // Releases the file from a second thread, because the write blocks this one while it retries.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        hold.reset();
    });
    const auto start = std::chrono::steady_clock::now();
    // An exception must not leave the test here: destroying a thread that has not been joined ends
    // the whole program.
    EXPECT_NO_THROW(write_text_atomic(target, "new"));
    const auto took = std::chrono::steady_clock::now() - start;
    releaser.join();
    // The lower bound proves that the write waited for the release. By the pause pattern, attempts
    // fall at about 0, 0.05, 0.15, 0.35, 0.75 and 1.15 s, so the last of these should succeed; the
    // upper bound leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"auth.json"});
}

// [windows]
TEST_F(AtomicWriteTest, TargetHeldTooLongGivesFileBusyError) {
    const fs::path target = dir / "auth.json";
    write_file(target, "old");
    auto hold = platform::hold_exclusively(target);
    if (!hold) GTEST_SKIP() << "files cannot be held exclusively on this system";
    const auto start = std::chrono::steady_clock::now();
    try {
        write_text_atomic(target, "new");
        FAIL() << "no error";
    } catch (const FileBusyError& e) {
        // Wine's Restart Manager names nobody; Windows names this test program.
        const std::string holders = e.holders.empty() ? "其他程式" : e.holders.front();
        // Only the beginning is compared, since further holders may follow the first.
        EXPECT_EQ(std::string(e.what()).rfind("auth.json 正被 " + holders, 0), 0u) << e.what();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The pauses add up to 3.15 s before the writer gives up; the bounds allow for timer error
    // below and a slow machine above.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(4000));
    // The hold has to end first, because while it lasts the file cannot be opened for reading
    // either.
    hold.reset();
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"auth.json"});
}

TEST_F(AtomicWriteTest, RemoveTreeDeletesReadOnlyBackups) {
    const fs::path backups = dir / "_switcher_backups";
    write_file(backups / "auth.json.20250301-142233.bak", "a");
    write_file(backups / "skills" / "SKILL.md.20250301-142233.bak", "s");
    // Windows refuses to delete a read-only file, so remove_tree has to clear the attribute
    // itself. It returns the paths that stayed, and an empty list means that everything is gone.
    platform::set_read_only(backups / "auth.json.20250301-142233.bak", true);
    platform::set_read_only(backups / "skills" / "SKILL.md.20250301-142233.bak", true);
    EXPECT_TRUE(remove_tree(backups).empty());
    EXPECT_FALSE(fs::exists(backups));
    EXPECT_TRUE(remove_tree(backups).empty());  // already gone
}

TEST_F(AtomicWriteTest, RemoveTreeDoesNotFollowLinks) {
    const fs::path outside = dir / "outside";
    write_file(outside / "keep.txt", "user data");
    const fs::path backups = dir / "_switcher_backups";
    write_file(backups / "a.bak", "a");
    try {
        // The link leads out of the folder being removed. It must be deleted as a link; descending
        // into it would delete files that do not belong to the backups.
        fs::create_directory_symlink(outside, backups / "link");
    } catch (const fs::filesystem_error&) {
        GTEST_SKIP() << "links cannot be made here";
    }
    EXPECT_TRUE(remove_tree(backups).empty());
    EXPECT_FALSE(fs::exists(backups));
    EXPECT_EQ(read_file(outside / "keep.txt"), "user data");
}

TEST_F(AtomicWriteTest, ALinkLeftAtTheTemporaryNameIsNeverWrittenThrough) {
    const fs::path target = dir / "auth.json";
    const fs::path outside = dir / "elsewhere.txt";
    write_file(target, "old");
    write_file(outside, "user data");
    try {
        // Occupies the exact name the writer is about to use. Writing through the link would put
        // the new key into the other file, and the move would then turn the target into a link.
        fs::create_symlink(outside, temp_path_for(target));
    } catch (const fs::filesystem_error&) {
        GTEST_SKIP() << "links cannot be made here";
    }
    write_text_atomic(target, "{\"OPENAI_API_KEY\": \"sk-new\"}");
    EXPECT_EQ(read_file(outside), "user data");
    EXPECT_FALSE(platform::is_link(target));
    EXPECT_EQ(read_file(target), "{\"OPENAI_API_KEY\": \"sk-new\"}");
    // Asks for the status of the link itself. A plain exists follows links, so one whose target is
    // gone would look as if it had been removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp_path_for(target))));
}

// [windows]
TEST_F(AtomicWriteTest, RemoveTreeListsTheFilesThatStayed) {
    const fs::path backups = dir / "_switcher_backups";
    write_file(backups / "a.bak", "a");
    write_file(backups / "skills" / "held.bak", "h");
    write_file(backups / "skills" / "b.bak", "b");
    // Holds one file in the subfolder so that deleting it fails while its neighbours can still go.
    auto hold = platform::hold_exclusively(backups / "skills" / "held.bak");
    if (!hold) GTEST_SKIP() << "files cannot be held exclusively on this system";
    // Only the file that caused the failure is listed, not the folders that remain because of it.
    // One stuck file must not stop the rest from being deleted.
    EXPECT_EQ(remove_tree(backups), std::vector<fs::path>{backups / "skills" / "held.bak"});
    EXPECT_FALSE(fs::exists(backups / "a.bak"));
    EXPECT_FALSE(fs::exists(backups / "skills" / "b.bak"));
}

}  // namespace
}  // namespace tollvane
