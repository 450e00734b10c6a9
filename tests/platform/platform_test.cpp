// One contract, two implementations: these run natively against the POSIX side and under Wine against
// the Win32 side. Cases marked [windows] only mean something there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "support/temp_dir.h"
#include "util/errors.h"
#include "util/paths.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::TempDirTest;

const std::string kChineseName = "設定 資料夾-測試";  // blanks and CJK in one path part

TEST_F(TempDirTest, ChinesePathRoundTripsThroughHelpersAndFiles) {
    const fs::path folder = dir.path() / path_from_utf8(kChineseName);
    fs::create_directories(folder);
    const fs::path file = folder / path_from_utf8("檔案.txt");
    platform::write_file(file, "內容\r\n", true, false);
    EXPECT_EQ(platform::read_file(file), "內容\r\n");
    EXPECT_EQ(path_to_utf8(file.filename()), "檔案.txt");
    EXPECT_TRUE(fs::exists(path_from_utf8(path_to_utf8(file))));
    // The folder listing gives the same name back.
    bool seen = false;
    for (const auto& e : fs::directory_iterator(folder)) seen = seen || path_to_utf8(e.path().filename()) == "檔案.txt";
    EXPECT_TRUE(seen);
}

TEST_F(TempDirTest, ReplaceFileSwapsContentInOneStep) {
    const fs::path target = dir / "target.txt";
    const fs::path tmp = dir / "target.txt.tmp-switcher";
    platform::write_file(target, "old", false, false);
    platform::write_file(tmp, "new", false, false);
    platform::replace_file(tmp, target);
    EXPECT_EQ(platform::read_file(target), "new");
    EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(TempDirTest, MissingFilesRaiseFileNotFound) {
    EXPECT_THROW(platform::read_file(dir / "nope"), FileNotFoundError);
    EXPECT_THROW(platform::remove_file(dir / "nope"), FileNotFoundError);
    EXPECT_FALSE(platform::is_read_only(dir / "nope"));
}

TEST_F(TempDirTest, ReadOnlyAttributeIsSetClearedAndCopied) {
    const fs::path file = dir / "ro.bak";
    platform::write_file(file, "x", false, false);
    EXPECT_FALSE(platform::is_read_only(file));
    platform::set_read_only(file, true);
    EXPECT_TRUE(platform::is_read_only(file));
    const fs::path copy = dir / "copy.bak";
    platform::copy_file_with_metadata(file, copy);
    EXPECT_TRUE(platform::is_read_only(copy));
    EXPECT_EQ(platform::read_file(copy), "x");
    platform::set_read_only(file, false);
    EXPECT_FALSE(platform::is_read_only(file));
}

TEST_F(TempDirTest, CopyKeepsModificationTimeAndTouchSetsNow) {
    const fs::path file = dir / "old.txt";
    platform::write_file(file, "x", false, false);
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(file, old_time);
    const fs::path copy = dir / "old.bak";
    platform::copy_file_with_metadata(file, copy);
    const auto copied = fs::last_write_time(copy);
    EXPECT_LT(std::chrono::abs(copied - old_time), std::chrono::seconds(3));
    platform::set_times_now(copy);
    EXPECT_LT(std::chrono::abs(fs::last_write_time(copy) - fs::file_time_type::clock::now()), std::chrono::minutes(1));
}

TEST(Platform, Sha256KnownVectors) {
    auto hex = [](const std::string& raw) {
        static const char* d = "0123456789abcdef";
        std::string out;
        for (unsigned char c : raw) {
            out += d[c >> 4];
            out += d[c & 15];
        }
        return out;
    };
    EXPECT_EQ(hex(platform::sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(platform::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Platform, EnvironmentRoundTripsUnicode) {
    platform::set_env("TOLLVANE_TEST_VAR", std::string("值-ü"));
    EXPECT_EQ(platform::get_env("TOLLVANE_TEST_VAR"), std::optional<std::string>("值-ü"));
    platform::set_env("TOLLVANE_TEST_VAR", std::nullopt);
    EXPECT_EQ(platform::get_env("TOLLVANE_TEST_VAR"), std::nullopt);
}

TEST(Platform, PercentExpansionOnlyOnWindows) {
    platform::set_env("TOLLVANE_TEST_DIR", std::string("C:\\資料"));
    const std::string expanded = platform::expand_env_vars("%TOLLVANE_TEST_DIR%\\x");
    if (platform::is_windows())
        EXPECT_EQ(expanded, "C:\\資料\\x");
    else
        EXPECT_EQ(expanded, "%TOLLVANE_TEST_DIR%\\x");
    platform::set_env("TOLLVANE_TEST_DIR", std::nullopt);
}

// [windows] The second CreateMutexW of the same name reports ERROR_ALREADY_EXISTS; POSIX never refuses.
TEST(Platform, NamedMutexRefusesSecondAcquisition) {
    const std::string name =
        "Local\\Tollvane.Test." + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    EXPECT_TRUE(platform::acquire_named_mutex(name));
    EXPECT_EQ(platform::acquire_named_mutex(name), !platform::is_windows());
}

// [windows] DPAPI round trip for the current user; elsewhere there is no DPAPI.
TEST(Platform, DpapiRoundTrip) {
    const std::string secret = "sk-test-金鑰-123";
    auto enc = platform::dpapi_protect(secret);
    if (!platform::is_windows()) {
        EXPECT_FALSE(enc.has_value());
        EXPECT_FALSE(platform::dpapi_unprotect("anything").has_value());
        return;
    }
    ASSERT_TRUE(enc.has_value());
    EXPECT_NE(*enc, secret);
    EXPECT_EQ(platform::dpapi_unprotect(*enc), std::optional<std::string>(secret));
    EXPECT_FALSE(platform::dpapi_unprotect("not a dpapi blob").has_value());
}

// [windows] A file held open without sharing cannot be replaced: a PermissionError, not a silent success.
TEST_F(TempDirTest, HeldFileRefusesReplacement) {
    const fs::path target = dir / "auth.json";
    platform::write_file(target, "old", false, false);
    auto hold = platform::hold_exclusively(target);
    if (!platform::is_windows()) {
        EXPECT_EQ(hold, nullptr);
        return;
    }
    ASSERT_NE(hold, nullptr);
    const fs::path tmp = dir / "auth.json.tmp-switcher";
    platform::write_file(tmp, "new", false, false);
    EXPECT_THROW(platform::replace_file(tmp, target), PermissionError);
    hold.reset();
    platform::replace_file(tmp, target);
    EXPECT_EQ(platform::read_file(target), "new");
}

TEST(Platform, KeyringAvailability) {
    if (platform::is_windows()) {
        EXPECT_TRUE(platform::system_keyring_available());  // Credential Manager is part of the system
        return;
    }
    const auto bus = platform::get_env("DBUS_SESSION_BUS_ADDRESS");
    const auto runtime = platform::get_env("XDG_RUNTIME_DIR");
    test::TempDir run("run");
    platform::set_env("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    platform::set_env("XDG_RUNTIME_DIR", path_to_utf8(run.path()));
    EXPECT_FALSE(platform::system_keyring_available());
    test::write_file(run / "bus", "");  // a plain file is no bus socket
    EXPECT_FALSE(platform::system_keyring_available());
    platform::set_env("DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=/run/user/1000/bus"));
    EXPECT_TRUE(platform::system_keyring_available());
    platform::set_env("DBUS_SESSION_BUS_ADDRESS", bus);
    platform::set_env("XDG_RUNTIME_DIR", runtime);
}

// [windows] The user's preferred UI languages as locale names ("en-US"); elsewhere the locale variables,
// read at the call.
TEST(Platform, PreferredUiLanguages) {
    if (platform::is_windows()) {
        const std::vector<std::string> languages = platform::preferred_ui_languages();
        ASSERT_FALSE(languages.empty());
        for (const std::string& name : languages) {
            EXPECT_GE(name.size(), 2u) << name;
            EXPECT_EQ(name.find('\0'), std::string::npos);
        }
        return;
    }
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) saved.push_back(platform::get_env(name));
    for (const char* name : names) platform::set_env(name, std::nullopt);
    platform::set_env("LANG", std::string("de_DE.UTF-8"));
    platform::set_env("LANGUAGE", std::string("fr:en"));
    EXPECT_EQ(platform::preferred_ui_languages(), (std::vector<std::string>{"fr", "en", "de_DE.UTF-8"}));
    platform::set_env("LC_ALL", std::string("C"));
    EXPECT_EQ(platform::preferred_ui_languages(), std::vector<std::string>{"C"});
    for (std::size_t i = 0; i < std::size(names); ++i) platform::set_env(names[i], saved[i]);
}

// [windows] %TEMP% usually holds an 8.3 short name, and Windows ignores letter case, accented letters
// included; elsewhere names compare as they are.
TEST_F(TempDirTest, PathInsideComparesLongFormsAndCaseAsTheSystemDoes) {
    const fs::path temp = dir.path() / path_from_utf8("Temp über 暫存 folder with a long name");
    const fs::path program = temp / path_from_utf8("Tollvane-v1.6.3");
    fs::create_directories(program);
    fs::create_directories(dir.path() / path_from_utf8("Temp über 暫存 folder with a long name2"));
    const fs::path short_temp = platform::short_path(temp);
    if (platform::is_windows()) {
        // The short form really is another spelling, or the test would prove nothing.
        ASSERT_NE(path_to_utf8(short_temp), path_to_utf8(temp));
        ASSERT_TRUE(path_to_utf8(short_temp).find('~') != std::string::npos) << path_to_utf8(short_temp);
    }
    const fs::path upper_temp = dir.path() / path_from_utf8("TEMP ÜBER 暫存 FOLDER WITH A LONG NAME");
    struct Case {
        fs::path path, folder;
        bool ignore_case, inside;
    };
    const Case cases[] = {
        {program, temp, false, true},
        {temp, temp, false, true},
        {temp / "", temp, false, true},
        {program, short_temp, true, true},
        {short_temp / "Tollvane-v1.6.3", temp, true, true},
        {platform::short_path(program), temp, true, true},
        {temp, program, true, false},
        {dir.path() / path_from_utf8("Temp über 暫存 folder with a long name2"), temp, true, false},
        {upper_temp / "Tollvane-v1.6.3", temp, true, platform::is_windows()},  // ü and Ü are one letter on Windows only
        {upper_temp / "Tollvane-v1.6.3", temp, false, platform::is_windows()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(path_to_utf8(c.path) + " in " + path_to_utf8(c.folder));
        EXPECT_EQ(platform::path_inside(c.path, c.folder, c.ignore_case), c.inside);
    }
    const fs::path ascii = dir.path() / "Program";
    fs::create_directories(ascii);
    EXPECT_TRUE(platform::path_inside(dir.path() / "PROGRAM", ascii, true));
    EXPECT_EQ(platform::path_inside(dir.path() / "PROGRAM", ascii, false), platform::is_windows());
}

// [windows] The instance holding the mutex names itself, so a second start finds its window and not the
// first window whose title begins with the name (an Explorer window of "Tollvane-v1.6.3", say).
TEST(Platform, MutexOwnerIsPublished) {
    const std::string name =
        "Local\\Tollvane.Test.Owner." + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    EXPECT_EQ(platform::named_mutex_owner(name), std::nullopt);
    ASSERT_TRUE(platform::acquire_named_mutex(name));
    if (platform::is_windows())
        EXPECT_EQ(platform::named_mutex_owner(name), std::optional<std::uint32_t>(platform::current_process_id()));
    else
        EXPECT_EQ(platform::named_mutex_owner(name), std::nullopt);
}

// [windows] The main window is the process's window without an owner; a minimised one is restored, a
// maximised one stays maximised; a dialog over it gets the focus.
TEST(Platform, FocusProcessWindowRestoresOnlyAMinimisedWindow) {
    using platform::TestWindowShow;
    const std::uint32_t self = platform::current_process_id();
    if (!platform::is_windows()) {
        EXPECT_EQ(platform::show_test_window("Tollvane v1.6.3", TestWindowShow::normal), nullptr);
        EXPECT_FALSE(platform::focus_process_window(self));
        EXPECT_FALSE(platform::focus_window_with_title_prefix("Tollvane"));
        return;
    }
    // No window of this process yet: a window of another title-matching process must not count.
    EXPECT_FALSE(platform::focus_process_window(self));
    {
        auto window = platform::show_test_window("Tollvane v1.6.3", TestWindowShow::maximized);
        // Wine without a display has no window station to create windows in.
        if (!window) GTEST_SKIP() << "this system cannot create windows (Wine without a display)";
        ASSERT_TRUE(window->maximized());
        EXPECT_TRUE(platform::focus_process_window(self));
        EXPECT_TRUE(window->maximized());
        EXPECT_FALSE(window->minimized());
    }
    {
        auto window = platform::show_test_window("Tollvane v1.6.3", TestWindowShow::minimized);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->minimized());
        EXPECT_TRUE(platform::focus_process_window(self));
        EXPECT_FALSE(window->minimized());
        EXPECT_TRUE(window->foreground());
        auto dialog = platform::show_test_window("確認", TestWindowShow::normal, window.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(platform::focus_process_window(self));
        EXPECT_TRUE(dialog->foreground());
    }
    {
        auto window = platform::show_test_window("Tollvane-v1.6.3 - File Explorer", TestWindowShow::minimized);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(platform::focus_window_with_title_prefix("Tollvane"));
        EXPECT_FALSE(window->minimized());
        EXPECT_FALSE(platform::focus_window_with_title_prefix("Nothing has this title"));
    }
    EXPECT_FALSE(platform::focus_process_window(0));
}

TEST(Platform, IdentityAndFolders) {
    EXPECT_FALSE(platform::host_name().empty());
    EXPECT_TRUE(fs::is_directory(platform::temp_dir()));
    EXPECT_TRUE(fs::exists(platform::executable_path()));
    EXPECT_FALSE(platform::home_dir().empty());
}

// The arguments reach the started program intact, blanks and Chinese characters included: the
// program creates the folder the test names. [windows] forms the command line itself.
TEST_F(TempDirTest, StartedProgramReceivesAChinesePathIntact) {
    const fs::path target = dir.path() / path_from_utf8(kChineseName) / path_from_utf8("新資料夾");
    fs::create_directories(target.parent_path());
    if (platform::is_windows()) {
        platform::start_program("cmd", {"/c", "mkdir", native_path_text(target)});
    } else {
        platform::start_program("mkdir", {path_to_utf8(target)});
    }
    // Not waited for by design; give the program time to run.
    for (int i = 0; i < 400 && !fs::is_directory(target); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::is_directory(target));
}

TEST(Platform, ProgramThatCannotBeStartedIsAnOSError) {
    EXPECT_THROW(platform::start_program("tollvane-no-such-program", {"x"}), OSError);
}

// The test library lies beside the test program; a copy under a Chinese name loads the same.
TEST_F(TempDirTest, LibraryLoadsByItsFullPathAndGivesItsFunctions) {
    const std::string file = std::string("platform_test_library") + (platform::is_windows() ? ".dll" : ".so");
    const fs::path built = platform::executable_path().parent_path() / file;
    const fs::path copy = dir.path() / path_from_utf8(kChineseName) / file;
    fs::create_directories(copy.parent_path());
    fs::copy_file(built, copy);
    const platform::Library library = platform::load_library(copy);
    using Answer = int (*)(int);
    const auto answer = reinterpret_cast<Answer>(platform::library_symbol(library, "tollvane_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(platform::library_symbol(library, "tollvane_no_such_function"), nullptr);
}

// Missing, not a library, or not a full path: an OSError that names the file.
TEST_F(TempDirTest, LibraryThatCannotBeLoadedIsAnOSErrorNamingIt) {
    const fs::path missing = dir.path() / "missing.dll";
    const fs::path broken = dir.path() / path_from_utf8("壞掉.dll");
    platform::write_file(broken, "not a library", false, false);
    for (const fs::path& path : {missing, broken, fs::path("relative.dll")}) {
        try {
            platform::load_library(path);
            ADD_FAILURE() << "loaded " << path_to_utf8(path);
        } catch (const OSError& e) {
            EXPECT_NE(std::string(e.what()).find(path_to_utf8(path.filename())), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(platform::load_library(missing), FileNotFoundError);
}

// A detached child runs with the arguments given, blanks and Chinese characters included. [windows]
// forms the command line itself and names the program by its full path.
TEST_F(TempDirTest, DetachedProgramRunsWithItsArguments) {
    fs::path target = dir.path() / path_from_utf8(kChineseName) / path_from_utf8("分離.txt");
    if (platform::is_windows()) {
        // cmd reads its own command line, not the C runtime's arguments, and Wine's cmd keeps quotes
        // that Windows' strips: the redirection gets a path without blanks, so nothing is quoted.
        target = dir.path() / "detached" / path_from_utf8("分離.txt");
        fs::create_directories(target.parent_path());
        const std::string cmd = platform::get_env("COMSPEC").value_or("C:\\Windows\\System32\\cmd.exe");
        const fs::path folder = platform::short_path(target.parent_path());
        platform::start_detached(cmd, {"/c", "echo", "ran>" + native_path_text(folder / target.filename())});
    } else {
        fs::create_directories(target.parent_path());
        platform::start_detached("/bin/sh", {"-c", "echo \"$1\" > \"$2\"", "sh", "ran", path_to_utf8(target)});
    }
    for (int i = 0; i < 400 && !(fs::exists(target) && fs::file_size(target) > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(platform::read_file(target).substr(0, 3), "ran");
    EXPECT_THROW(platform::start_detached(path_to_utf8(dir / "no-such-program"), {}), OSError);
}

#if defined(__linux__)
// The child leads a session of its own and holds nothing of ours: its standard streams are /dev/null
// and a descriptor this process left open without close-on-exec is closed in it.
TEST_F(TempDirTest, DetachedProgramHasItsOwnSessionAndNoneOfOurDescriptors) {
    const fs::path report = dir / "report.txt";
    const int leaked = ::open(path_to_utf8(dir / "held.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(leaked, 3);
    // Read through /proc/$$, the shell itself: its fields, not those of a redirected group.
    const std::string script = "i=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2); "
                               "s=$(cut -d' ' -f6 /proc/$$/stat); h=closed; [ -e /proc/$$/fd/" +
                               std::to_string(leaked) +
                               " ] && h=leaked; echo \"$$ $s $i $o $e $h\" > \"$1.part\" && mv \"$1.part\" \"$1\"";
    platform::start_detached("/bin/sh", {"-c", script, "sh", path_to_utf8(report)});
    ::close(leaked);
    for (int i = 0; i < 400 && !fs::exists(report); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(report));
    std::istringstream lines(platform::read_file(report));
    std::string pid, sid, in, out, err, held;
    lines >> pid >> sid >> in >> out >> err >> held;
    EXPECT_EQ(sid, pid);
    EXPECT_EQ(in, "/dev/null");
    EXPECT_EQ(out, "/dev/null");
    EXPECT_EQ(err, "/dev/null");
    EXPECT_EQ(held, "closed");
}
#endif

TEST_F(TempDirTest, FileLockIsExclusiveBetweenHandlesAndFreedWithItsHolder) {
    const fs::path lock = dir / "switch.lock";
    std::unique_ptr<platform::FileLock> first = platform::try_lock_file(lock);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(platform::try_lock_file(lock), nullptr) << "a second handle, even in this process, must wait";
    first.reset();
    EXPECT_NE(platform::try_lock_file(lock), nullptr);
    // Anything but "held" is an error, never a lock taken or a silent "held".
    fs::create_directories(dir / "a folder.lock");
    EXPECT_THROW(platform::try_lock_file(dir / "a folder.lock"), OSError);
    EXPECT_THROW(platform::try_lock_file(dir / "missing" / "switch.lock"), OSError);
}

#if !defined(_WIN32)
// A pipe where a file should be would block the reader for good; a link must not redirect a write.
TEST_F(TempDirTest, PipesAreRefusedAtOnceAndLinksAreNotWrittenThrough) {
    const fs::path fifo = dir / "switch-journal.auth.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] {
        try {
            platform::read_file(fifo);
            return std::string("read");
        } catch (const OSError&) {
            return std::string("refused");
        }
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "read_file blocked on a pipe";
    EXPECT_EQ(read.get(), "refused");

    const fs::path outside = dir / "outside.txt";
    platform::write_file(outside, "user data", false, false);
    fs::create_symlink(outside, dir / "link.tmp");
    EXPECT_THROW(platform::write_file(dir / "link.tmp", "key", true, true), OSError);
    EXPECT_EQ(platform::read_file(outside), "user data");
}
#endif

#if defined(__linux__)
// The copy of auth.json must never be readable by others, not even between its creation and the
// moment it gets the original's permission bits. Watches the copy appear and looks at it at once.
TEST_F(TempDirTest, CopyIsOwnerOnlyFromItsFirstMoment) {
    const fs::path source = dir / "auth.json";
    platform::write_file(source, std::string(64 << 20, 'k'), false, true);  // long enough to catch the copy midway
    const fs::path folder = dir / "backups";
    fs::create_directories(folder);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    const mode_t old_mask = ::umask(0);
    const fs::path copy = folder / "auth.json.bak";
    auto copying = std::async(std::launch::async, [&] { platform::copy_file_with_metadata(source, copy); });
    alignas(inotify_event) char event[sizeof(inotify_event) + 256];
    const ssize_t got = ::read(watch, event, sizeof event);
    struct stat seen {};
    const int stat_rc = ::stat(copy.c_str(), &seen);
    copying.get();
    ::umask(old_mask);
    ::close(watch);
    ASSERT_GT(got, 0);
    ASSERT_EQ(stat_rc, 0);
    EXPECT_EQ(seen.st_mode & 077, 0u) << std::oct << (seen.st_mode & 0777);
    struct stat final_mode {};
    ASSERT_EQ(::stat(copy.c_str(), &final_mode), 0);
    EXPECT_EQ(final_mode.st_mode & 0777, 0600u);
}
#endif

TEST_F(TempDirTest, FileStampChangesWithEachReplaceEvenAtTheSameSizeWithinASecond) {
    const fs::path file = dir / "profiles.json";
    EXPECT_FALSE(platform::file_stamp(file));
    platform::write_file(file, "one", false, false);
    const auto first = platform::file_stamp(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 3u);
    EXPECT_EQ(platform::file_stamp(file), first);
    platform::write_file(dir / "profiles.tmp", "two", false, false);
    platform::replace_file(dir / "profiles.tmp", file);
    const auto second = platform::file_stamp(file);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
}

TEST(Platform, RandomBytesAreAsManyAsAskedAndDifferEachTime) {
    const std::string a = platform::random_bytes(32);
    const std::string b = platform::random_bytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(platform::random_bytes(0), "");
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tollvane
