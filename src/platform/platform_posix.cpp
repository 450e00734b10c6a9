/*
 * Implements the platform layer for POSIX systems straight on system calls: environment, paths,
 * files, locks, process lists, terminal input, hashing, random bytes and starting programs. File
 * operations that fail throw through throw_errno with the error code and the path, while queries
 * answer with false, nullopt or an empty value. Functions with no counterpart here return a fixed
 * neutral answer, so callers need no platform checks of their own. Hidden terminal input shares
 * its saved settings with a signal handler through two globals, so only one such entry may run at
 * a time in a process.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
// The direct SHA-256 functions are deprecated in OpenSSL 3 in favour of EVP, whose first use loads the
// configuration and fetches from a provider: most of a command's start. They are used as long as the
// library has them (the fallback below uses EVP), and need nothing else of it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <libproc.h>
#include <sys/sysctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "platform/platform.h"

extern char** environ;
#include "util/errors.h"
#include "util/i18n.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane::platform {
namespace fs = std::filesystem;

namespace {

// Owns one descriptor and closes it at scope end, which lets the functions below throw at any step
// without leaking it. Copying is ruled out because two owners would close the same number twice,
// the second time perhaps hitting a descriptor opened in between.
class Fd {
public:
    // Takes the -1 of a failed open as it is. Callers test get() right after construction, before
    // another call can change errno.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership, so the destructor does nothing afterwards. The caller must close the
    // descriptor or hand it to another owner.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

bool is_windows() { return false; }

// A variable set to empty text gives an engaged optional holding "", which differs from an unset
// one. Callers that want both treated alike also test for empty, as home_dir does.
std::optional<std::string> get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

// nullopt removes the variable, while an empty string keeps it defined but empty. Programs started
// later inherit the change, since they are given this process's environ.
void set_env(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

std::string expand_env_vars(const std::string& text) { return text; }

fs::path home_dir() {
    // An empty HOME counts as unset and falls through to the password database. If that has no
    // entry either, the result is an empty path, which callers have to expect.
    if (auto home = get_env("HOME"); home && !home->empty()) return path_from_utf8(*home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return path_from_utf8(pw->pw_dir);
    return {};
}

fs::path temp_dir() {
    std::error_code ec;
    // The error_code overload does not throw when the configured folder is unusable; /tmp then
    // takes its place.
    fs::path p = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : p;
}

namespace {

// "/" only, no doubled ones, no trailing one after the root.
std::string inside_key(const fs::path& path, bool ignore_case) {
    // Works on the text alone: "/a//b/" becomes "/a/b" and "//" becomes "/". Neither ".." nor
    // symbolic links are resolved here.
    std::string out;
    for (const char c : path.generic_string()) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return ignore_case ? to_lower_ascii(out) : out;
}

}  // namespace

// Compares normalised text without touching the disk, so both paths should already be in the same
// form, for instance both absolute and resolved. A folder counts as inside itself, and an empty
// path is inside nothing.
bool path_inside(const fs::path& path, const fs::path& folder, bool ignore_case) {
    const std::string p = inside_key(path, ignore_case);
    const std::string f = inside_key(folder, ignore_case);
    if (p.empty() || f.empty()) return false;
    if (p == f) return true;
    // The closing slash keeps siblings apart: for the folder "/data/app" the prefix is
    // "/data/app/", which "/data/apple" does not start with. The root already ends in a slash, and
    // a second one would match no normalised path.
    const std::string prefix = f.back() == '/' ? f : f + "/";
    return p.size() > prefix.size() && p.starts_with(prefix);
}

fs::path short_path(const fs::path& path) { return path; }

fs::path executable_path() {
    std::error_code ec;
    // On a system without this link the result is an empty path, not an exception.
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

std::string host_name() {
    char buf[256] = {};
    // The buffer starts zeroed and its last byte is withheld from the call, so even a name cut to
    // fit ends in a NUL.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::vector<std::string> preferred_ui_languages() {
    // Unset and empty variables both arrive as "", so posix_ui_languages cannot tell them apart.
    const auto get = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    return posix_ui_languages(get("LANGUAGE"), get("LC_ALL"), get("LC_MESSAGES"), get("LANG"));
}

std::vector<std::string> command_line_args(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

// Succeeds without taking anything, so two processes both get true. Exclusion between processes
// has to come from try_lock_file.
bool acquire_named_mutex(const std::string&) { return true; }

std::optional<std::uint32_t> named_mutex_owner(const std::string&) { return std::nullopt; }

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool focus_process_window(std::uint32_t) { return false; }

bool focus_window_with_title_prefix(const std::string&) { return false; }

std::unique_ptr<TestWindow> show_test_window(const std::string&, TestWindowShow, const TestWindow*) { return nullptr; }

// Reads up to end of file without relying on the reported size, so a file that grows meanwhile is
// still read to its end. The type is checked on the open descriptor, not the path, so what was
// checked is what is read.
std::string read_file(const fs::path& path) {
    // Non-blocking so that opening a pipe returns at once and can be refused below.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) throw_errno(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw_errno(errno, path);
    // Opening a folder for reading succeeds on POSIX, so it has to be caught here. It gets its own
    // error code, apart from pipes and devices.
    if (S_ISDIR(st.st_mode)) throw_errno(EISDIR, path);
    if (!S_ISREG(st.st_mode)) throw_errno(EINVAL, path);
    std::string out;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno, path);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// Writes in place: the old content is gone once the file is opened, and a failure midway leaves a
// partial file. For an all-or-nothing update, write a neighbouring file and move it over with
// replace_file. O_NOFOLLOW makes a symbolic link as the last path component an error, and
// O_NONBLOCK keeps a pipe without a reader from blocking the open.
void write_file(const fs::path& path, std::string_view bytes, bool flush_to_disk, bool owner_only) {
    // The mode applies only to a newly created file and is narrowed by the umask: 0666 under umask
    // 022 becomes 0644.
    const mode_t mode = owner_only ? 0600 : 0666;
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode));
    if (fd.get() < 0) throw_errno(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw_errno(errno, path);
    if (!S_ISREG(st.st_mode)) throw_errno(EINVAL, path);
    // An existing file keeps its mode through O_TRUNC; owner-only must hold from the first byte.
    if (owner_only && ::fchmod(fd.get(), 0600) != 0) throw_errno(errno, path);
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered, so the loop continues from the first byte not
        // yet written.
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno, path);
        }
        done += static_cast<size_t>(n);
    }
    if (flush_to_disk && ::fsync(fd.get()) != 0) throw_errno(errno, path);
    // Some file systems report a failed write only at close, so its result counts. The descriptor
    // is released first, or the destructor would close the number again.
    if (::close(fd.release()) != 0) throw_errno(errno, path);
}

void replace_file(const fs::path& from, const fs::path& to) {
    // Within one file system the rename is atomic: others see either the old file or the new one.
    // Across file systems it fails instead of copying.
    if (::rename(from.c_str(), to.c_str()) != 0) throw_errno(errno, to);
}

void remove_file(const fs::path& path) {
    // A symbolic link is removed itself, not its target. A file that is already missing is an
    // error here.
    if (::unlink(path.c_str()) != 0) throw_errno(errno, path);
}

bool is_link(const fs::path& path) {
    struct stat st {};
    // lstat examines the link itself, where stat would follow it and report the target's type. A
    // missing path gives false.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_sharing_violation(int) { return false; }

std::optional<FileStamp> file_stamp(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
#if defined(__APPLE__)
    const timespec written = st.st_mtimespec;
#else
    const timespec written = st.st_mtim;
#endif
    // The inode tells apart a file replaced by rename even when time and size match. The time is
    // in nanoseconds: 2 s and 5 ns become 2'000'000'005. The seconds are widened to 64 bits before
    // the multiplication so that it cannot overflow a 32-bit type.
    return FileStamp{static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(written.tv_sec) * 1'000'000'000 + written.tv_nsec,
                     static_cast<std::uint64_t>(st.st_size)};
}

bool is_read_only(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Looks at the owner's write bit only, not at whether this process could really write. A path
    // that cannot be examined counts as writable.
    return (st.st_mode & S_IWUSR) == 0;
}

void set_read_only(const fs::path& path, bool read_only) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw_errno(errno, path);
    mode_t mode = st.st_mode & 07777;
    // Not symmetrical: read-only takes the write bit from everyone, while undoing it gives the bit
    // back to the owner alone. A file with 0664 goes to 0444 and returns as 0644.
    mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) throw_errno(errno, path);
}

void copy_file_with_metadata(const fs::path& from, const fs::path& to) {
    struct stat st {};
    // Taken before the content is read, since reading may itself move the access time that is
    // copied below.
    if (::stat(from.c_str(), &st) != 0) throw_errno(errno, from);
    const std::string bytes = read_file(from);
    // The copy stays owner-only while it is being filled, so the content is not exposed under
    // wider permissions before the source's mode is applied.
    write_file(to, bytes, false, /*owner_only=*/true);
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) throw_errno(errno, to);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // Has to come after the write, which would otherwise set the modification time to now.
    if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) throw_errno(errno, to);
}

void set_times_now(const fs::path& path) {
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0) throw_errno(errno, path);
}

void set_owner_only(const fs::path& path) {
    if (::chmod(path.c_str(), 0600) != 0) throw_errno(errno, path);
}

std::unique_ptr<ExclusiveHold> hold_exclusively(const fs::path&) { return nullptr; }

namespace {

// Owns a descriptor on which flock has already succeeded. The lock belongs to that open file, so
// it lasts as long as this object.
class PosixFileLock : public FileLock {
public:
    explicit PosixFileLock(int fd) : fd_(fd) {}
    ~PosixFileLock() override { ::close(fd_); }  // closing releases the lock

private:
    int fd_;
};

}  // namespace

// There are three outcomes: a lock object, nullptr when the file is locked through another open
// (even one in this same process), or an exception for other errors. It never waits for the
// holder. The file is created when missing and stays on disk after the lock is released.
std::unique_ptr<FileLock> try_lock_file(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd.get() < 0) throw_errno(errno, path);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return nullptr;
        throw_errno(errno, path);
    }
    return std::make_unique<PosixFileLock>(fd.release());
}

std::vector<FileHolder> who_has_open(const fs::path&) { return {}; }

std::vector<std::string> process_image_paths() { return {}; }

namespace {

#if !defined(__APPLE__)

// NUL-separated arguments as the kernel keeps them; a trailing NUL ends the last one.
std::vector<std::string> split_nul(std::string_view bytes) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start < bytes.size()) {
        // Empty arguments are kept: "a", NUL, NUL, "b", NUL gives "a", "" and "b". Without a final
        // NUL the rest of the text is the last argument.
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos) end = bytes.size();
        args.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

#endif

#if defined(__APPLE__)

// The arguments of a process from KERN_PROCARGS2: argc, the executable path, padding NULs, then argv.
std::vector<std::string> mac_process_args(pid_t pid) {
    int argmax = 0;
    size_t size = sizeof argmax;
    int max_mib[2] = {CTL_KERN, KERN_ARGMAX};
    // The system's limit on argument size is used as the buffer size for the second query.
    if (::sysctl(max_mib, 2, &argmax, &size, nullptr, 0) != 0 || argmax <= 0) return {};
    std::vector<char> buf(static_cast<size_t>(argmax));
    size = buf.size();
    int mib[3] = {CTL_KERN, KERN_PROCARGS2, pid};
    if (::sysctl(mib, 3, buf.data(), &size, nullptr, 0) != 0 || size < sizeof(int)) return {};
    int argc = 0;
    std::memcpy(&argc, buf.data(), sizeof argc);
    size_t pos = sizeof argc;
    while (pos < size && buf[pos] != '\0') ++pos;  // the executable path
    while (pos < size && buf[pos] == '\0') ++pos;
    std::vector<std::string> args;
    // The environment follows argv in the same buffer, so the count from argc is what ends the
    // list. The checks against size stop the walk if the data ends early.
    for (int i = 0; i < argc && pos < size; ++i) {
        const size_t start = pos;
        while (pos < size && buf[pos] != '\0') ++pos;
        args.emplace_back(buf.data() + start, pos - start);
        ++pos;
    }
    return args;
}

std::vector<ProcessEntry> system_process_list() {
    const int wanted = ::proc_listallpids(nullptr, 0);
    if (wanted <= 0) return {};
    // Room for processes started between the two calls.
    std::vector<pid_t> pids(static_cast<size_t>(wanted) + 64);
    const int count = ::proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
    if (count <= 0) return {};
    // The buffer size went in as bytes but the answer is a number of processes, cut here to the
    // room there was.
    pids.resize(std::min(pids.size(), static_cast<size_t>(count)));
    const uid_t me = ::geteuid();
    std::vector<ProcessEntry> out;
    char path[PROC_PIDPATHINFO_MAXSIZE];
    for (const pid_t pid : pids) {
        proc_bsdshortinfo info{};
        // A short answer means the details could not be had, for example because the process has
        // ended, so it is skipped.
        if (::proc_pidinfo(pid, PROC_PIDT_SHORTBSDINFO, 0, &info, sizeof info) != static_cast<int>(sizeof info))
            continue;
        if (info.pbsi_uid != me) continue;
        ProcessEntry entry;
        if (::proc_pidpath(pid, path, sizeof path) > 0) entry.exe = path;
        entry.args = mac_process_args(pid);
        if (entry.exe.empty() && entry.args.empty()) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

#else

// Linux: every numbered folder of the process folder that belongs to this user. Kernel threads have
// neither an executable nor arguments and are left out. Each folder is opened once and read relative
// to it: a handful of system calls a process instead of a dozen path lookups through the process
// folder, since a switch from the command line pays for this scan.
std::vector<ProcessEntry> proc_folder_list(const fs::path& proc_root) {
    const uid_t me = ::geteuid();
    std::vector<ProcessEntry> out;
    DIR* const dir = ::opendir(proc_root.c_str());
    if (!dir) return out;
    // Closes the folder on each way out, including an exception from a string or vector running
    // out of memory.
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, ::closedir);
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        // Entries that are not purely digits are not processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const Fd folder(::openat(::dirfd(dir), item->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) continue;
        struct stat st {};
        // Only folders owned by the effective user are kept; one whose process ended meanwhile is
        // passed over.
        if (::fstat(folder.get(), &st) != 0 || st.st_uid != me) continue;
        ProcessEntry entry;
        char link[PATH_MAX];
        const ssize_t length = ::readlinkat(folder.get(), "exe", link, sizeof link);
        // readlinkat adds no NUL and cuts long targets without an error. A length that fills the
        // buffer may be a cut path, so it is left out.
        if (length > 0 && static_cast<std::size_t>(length) < sizeof link) {
            entry.exe = path_to_utf8(fs::path(std::string(link, static_cast<std::size_t>(length))));
            // The link of a program replaced on disk while it runs.
            constexpr std::string_view DELETED = " (deleted)";
            // "/usr/bin/app (deleted)" becomes "/usr/bin/app", so the process is still recognised
            // by its program's path.
            if (entry.exe.ends_with(DELETED)) entry.exe.resize(entry.exe.size() - DELETED.size());
        }
        // Gone meanwhile, or not readable: the executable alone may still tell.
        const Fd cmdline(::openat(folder.get(), "cmdline", O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat file {};
        if (cmdline.get() >= 0 && ::fstat(cmdline.get(), &file) == 0 && S_ISREG(file.st_mode)) {
            std::string bytes;
            char buf[4096];
            // Files in the process folder report a size of 0, so the content is read until the end
            // instead of by size. A read error keeps what has arrived so far.
            for (;;) {
                const ssize_t n = ::read(cmdline.get(), buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                bytes.append(buf, static_cast<std::size_t>(n));
            }
            entry.args = split_nul(bytes);
        }
        if (entry.exe.empty() && entry.args.empty()) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

#endif

}  // namespace

// Turns any exception into an empty list, so callers cannot tell a failed scan from one that found
// nothing.
std::vector<ProcessEntry> process_list(const fs::path& proc_root) {
    try {
#if defined(__APPLE__)
        (void)proc_root;
        return system_process_list();
#else
        return proc_folder_list(proc_root);
#endif
    } catch (...) {
        return {};
    }
}

std::optional<std::string> run_tasklist_csv(std::chrono::milliseconds) { return std::nullopt; }

bool system_keyring_available() {
#if defined(__APPLE__)
    return true;
#else
    // A bus address in the environment is enough; otherwise the usual socket in the runtime folder
    // is looked for. Either only shows that a session bus is likely there, not that a keyring
    // service answers on it.
    if (auto bus = get_env("DBUS_SESSION_BUS_ADDRESS"); bus && !bus->empty()) return true;
    const auto runtime = get_env("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty()) return false;
    struct stat st {};
    return ::stat((path_from_utf8(*runtime) / "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
#endif
}

Library load_library(const fs::path& path, Dependencies) {
    // dlopen would look up a bare name in the system's library folders, so only a full path is
    // accepted.
    if (!path.is_absolute()) throw_errno(EINVAL, path);
    std::error_code ec;
    if (!fs::exists(path, ec)) throw_errno(ENOENT, path);
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
    // this library's symbols from serving others loaded afterwards.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Reading the message also clears it, so it is fetched once and kept.
        const char* why = ::dlerror();
        throw OSError("Cannot load '" + native_path_text(path) + "': " + (why ? why : "unknown reason"));
    }
    return Library{handle};
}

void* library_symbol(const Library& library, const char* name) {
    // Null stands both for an unloaded library and for an unknown name, so test the result before
    // calling through it.
    return library.handle ? ::dlsym(library.handle, name) : nullptr;
}

void show_error_box(const std::string&, const std::string&) {}

bool attach_parent_console() { return false; }

void end_process(int code) {
    // _Exit runs no destructors or exit handlers and need not flush anything, so buffered output
    // has to be pushed out by hand first.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

// Writes to the descriptor directly, past the buffers of std::cout and stdio. Text still waiting
// there appears after this one unless it is flushed before.
void write_std(StdStream stream, std::string_view text) {
    const int fd = stream == StdStream::out ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a closed pipe: the reader is gone, and nobody is left to tell
        text.remove_prefix(static_cast<size_t>(n));
    }
}

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

namespace {

// The terminal's settings from before echo was turned off, for the signal handler: a program stopped by
// Ctrl+C in the middle of a hidden entry must not leave the shell typing blind.
termios g_echo_saved{};
// A type that a signal handler may read. It is set only after g_echo_saved has been filled, so the
// handler never applies blank settings.
volatile sig_atomic_t g_echo_off = 0;
constexpr int ECHO_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Limited to calls permitted in a signal handler. The default action is put back and the signal
// raised again, so the process still ends by that signal and its parent sees the true cause.
extern "C" void restore_echo_and_reraise(int sig) {
    if (g_echo_off) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_echo_saved);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Reads byte by byte so that nothing after the line is taken from a shared input.
std::optional<std::string> read_line_from(int fd) {
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Tells an empty line from the end of input: a lone newline returns "", while end of file
        // or an error before the first byte returns nullopt. A last line without a newline is
        // still returned.
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!any) return std::nullopt;
    // Drops one carriage return, so "abc\r\n" gives "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> read_terminal_line(std::string_view prompt, bool echo) {
    if (echo) {
        // The prompt goes to stderr, so redirected standard output holds only the command's
        // results.
        write_std(StdStream::err, prompt);
        return read_line_from(STDIN_FILENO);
    }
    termios saved{};
    // Fails when standard input is not a terminal, so a hidden entry returns nullopt there instead
    // of reading from a pipe.
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return std::nullopt;
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;  // Enter still moves to the next line

    // The order matters: settings saved, flag raised, handlers installed, and only then echo
    // turned off. A signal at any point after that finds what it needs to restore the terminal.
    g_echo_saved = saved;
    g_echo_off = 1;
    struct sigaction action {};
    action.sa_handler = restore_echo_and_reraise;
    sigemptyset(&action.sa_mask);
    struct sigaction before[std::size(ECHO_SIGNALS)] = {};
    for (size_t i = 0; i < std::size(ECHO_SIGNALS); ++i) ::sigaction(ECHO_SIGNALS[i], &action, &before[i]);

    std::optional<std::string> line;
    // TCSAFLUSH discards anything typed before echo went off, so earlier keystrokes do not end up
    // in the hidden entry. The prompt appears only once echo is off.
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0) {
        write_std(StdStream::err, prompt);
        line = read_line_from(STDIN_FILENO);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // Undone in reverse: the terminal is already restored when the flag drops, and the previous
    // handlers return last, so no moment with echo off is left uncovered.
    g_echo_off = 0;
    for (size_t i = 0; i < std::size(ECHO_SIGNALS); ++i) ::sigaction(ECHO_SIGNALS[i], &before[i], nullptr);
    return line;
}

std::optional<std::string> read_stdin_line() { return read_line_from(STDIN_FILENO); }

std::optional<std::string> dpapi_protect(std::string_view) { return std::nullopt; }

std::optional<std::string> dpapi_unprotect(std::string_view) { return std::nullopt; }

// Returns the 32 raw digest bytes, not hexadecimal text. An empty result means the library failed,
// so callers must not take it for a digest.
std::string sha256(std::string_view bytes) {
#if !defined(OPENSSL_NO_DEPRECATED_3_0)
    SHA256_CTX context;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (SHA256_Init(&context) != 1 || SHA256_Update(&context, bytes.data(), bytes.size()) != 1 ||
        SHA256_Final(digest, &context) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
#else
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1) return {};
    return std::string(reinterpret_cast<const char*>(digest), len);
#endif
}

// The kernel's generator, which OpenSSL's own seeds from too; RAND_bytes would first set up its
// providers, most of a command's start.
std::string random_bytes(std::size_t count) {
    std::string out(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        // Large requests may be filled only in part or interrupted, hence the loop. With flags 0
        // the call waits until the kernel's generator has been seeded.
        const ssize_t n = ::getrandom(out.data() + done, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        // Throws instead of returning a short or partly zero buffer, so a returned string is
        // random over its full length.
        if (n <= 0) throw OSError("the system's random source failed");
        done += static_cast<std::size_t>(n);
    }
    return out;
}

// Must be called before bind to have an effect. It lets a restarted listener take its port again
// while old connections on it are still timing out.
bool prepare_listening_socket(std::uintptr_t socket) {
    const int yes = 1;
    return ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0;
}

std::optional<std::tm> local_time(std::int64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    // Where time_t has 32 bits the cast would wrap: 4'000'000'000 turns negative, the comparison
    // fails, and nullopt is returned instead of a wrong date.
    if (static_cast<std::int64_t>(t) != unix_seconds) return std::nullopt;
    std::tm out{};
    if (!::localtime_r(&t, &out)) return std::nullopt;
    return out;
}

namespace {

// The program and its arguments as posix_spawn takes them; `owned` keeps the texts alive.
std::vector<char*> spawn_argv(const std::string& program, const std::vector<std::string>& args,
                              std::vector<std::string>& owned) {
    // The argument pointers lead into these strings, so the vector must be complete before any
    // address is taken: growing it later would move them. The caller has to pass it empty and keep
    // it unchanged until the spawn call returns.
    owned.reserve(args.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : owned) argv.push_back(arg.data());
    // The null pointer marks the end of the arguments for the spawn call.
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

// Looks the program up in PATH when the name has no slash. The child shares this process's
// terminal, standard streams and session; start_detached is for one that should outlive them.
void start_program(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> owned;
    std::vector<char*> argv = spawn_argv(program, args, owned);
    pid_t pid = 0;
    // glibc reports a program that cannot be executed here, not only in the child.
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // The spawn functions return the error code instead of setting errno, so rc is what gets
    // reported.
    if (rc != 0) throw_errno(rc, path_from_utf8(program));
    // Not waited for, but reaped when it ends, so that it leaves no zombie behind.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

// Uses posix_spawn without a PATH search, so the program must be given as a path. Returns the
// child's process id.
std::uint32_t start_detached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> owned;
    std::vector<char*> argv = spawn_argv(program, args, owned);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (const int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) throw_errno(rc, path_from_utf8(program));
    // Failures here are handled apart from the later ones because only an initialised object may
    // be destroyed.
    if (const int rc = ::posix_spawnattr_init(&attr); rc != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        throw_errno(rc, path_from_utf8(program));
    }
    // Carries the first error through the steps below: once it is nonzero the remaining ones are
    // skipped, but both objects are still destroyed before the throw.
    int rc = 0;
    // A terminal or pipe of ours kept open would tie the child to this process's end.
    for (int fd = 0; fd < 3 && rc == 0; ++fd)
        rc = ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors opened without close-on-exec (locks among them) must not live on in the child.
    if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // Its own session: no signal of this terminal's or this process group's reaches it.
    if (rc == 0) rc = ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    if (rc == 0) rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw_errno(rc, path_from_utf8(program));
    // Reaps the child if it ends while this process still runs. The thread is detached, so it does
    // not hold up this process's own exit.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return static_cast<std::uint32_t>(pid);
}

// The path travels as one argument with no shell in between, so spaces and quotes in it need no
// escaping. Only a failure to start the opener throws; whether it could open the file is not
// reported.
void open_with_desktop(const fs::path& path) { start_program("xdg-open", {path_to_utf8(path)}); }

}  // namespace tollvane::platform
