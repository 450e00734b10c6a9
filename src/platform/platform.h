#pragma once

// The program's only door to the operating system. Two implementations exist: platform_win32.cpp
// (the real target) and platform_posix.cpp (development machines and CI). Everything else in the
// program is portable C++ and calls these functions instead of the system.
//
// Text is UTF-8 everywhere; paths are std::filesystem::path. File functions throw the OSError kinds
// of util/errors.h with the system's error number and a message that names the path.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane::platform {

// True in the Windows build.
bool is_windows();

// ---------------------------------------------------------------- environment and identity

// Value of an environment variable; nullopt when it is not set.
std::optional<std::string> get_env(const std::string& name);

// For tests and child processes: sets (or with nullopt removes) a variable of this process.
void set_env(const std::string& name, const std::optional<std::string>& value);

// Expands %NAME% forms with the system's rules (ExpandEnvironmentStringsW). Other systems have no
// such expansion and give the text back unchanged.
std::string expand_env_vars(const std::string& text);

// The user's home folder as the system reports it (the profile folder on Windows); empty when unknown.
std::filesystem::path home_dir();

// The system's temporary folder.
std::filesystem::path temp_dir();

// True when `path` is `folder` or lies inside it. Give absolute paths with links resolved. Windows
// compares their long forms (8.3 short names such as "ABCDEF~1" expanded by GetLongPathNameW) and
// ignores letter case as the file system does, non-ASCII letters included (CompareStringOrdinal);
// `ignore_case` does not matter there. Elsewhere names compare byte for byte, ignoring ASCII case
// only with `ignore_case`.
bool path_inside(const std::filesystem::path& path, const std::filesystem::path& folder, bool ignore_case);

// Test support: the 8.3 form of an existing path (GetShortPathNameW); the path itself where the
// system gives none, and always off Windows.
std::filesystem::path short_path(const std::filesystem::path& path);

// Full path of the running executable, links resolved.
std::filesystem::path executable_path();

// The computer's network host name.
std::string host_name();

// The user's UI languages, the preferred first, as the system names them ("zh-TW", "en_US.UTF-8", "C"):
// Windows' preferred UI languages; elsewhere LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext reads them.
std::vector<std::string> preferred_ui_languages();

// The program's arguments as UTF-8, the program name first. Windows reads the wide command line
// (argv there is in the ANSI code page); elsewhere argv is taken as it is.
std::vector<std::string> command_line_args(int argc, char** argv);

// ---------------------------------------------------------------- single instance and windows

// Creates the named mutex and keeps it for the life of the process. False only when another process
// already created it (ERROR_ALREADY_EXISTS); every failure answers true. Always true off Windows.
// The process that gets it also publishes its id under the same name (named_mutex_owner).
bool acquire_named_mutex(const std::string& name);

// The id of the process that acquired the named mutex `name`; nullopt when none published one, and
// always off Windows.
std::optional<std::uint32_t> named_mutex_owner(const std::string& name);

// This process's id.
std::uint32_t current_process_id();

// Brings the main window of process `pid` (its first visible top-level window without an owner) to the
// front: restored only when minimised, so a maximised window stays maximised; a dialog open over it
// gets the focus. False when the process has no such window, on failure, and always off Windows.
bool focus_process_window(std::uint32_t pid);

// The same for the first visible top-level window whose title begins with `prefix`, of any process.
bool focus_window_with_title_prefix(const std::string& prefix);

// Test support for the window search: a visible top-level window of this process with `title`, shown
// minimised, maximised or normal, and optionally owned by another test window (a dialog). nullptr off
// Windows.
enum class TestWindowShow { normal, minimized, maximized };
class TestWindow {
public:
    virtual ~TestWindow() = default;
    virtual bool minimized() const = 0;
    virtual bool maximized() const = 0;
    // This window is the one the user types into.
    virtual bool foreground() const = 0;
};
std::unique_ptr<TestWindow> show_test_window(const std::string& title, TestWindowShow show,
                                             const TestWindow* owner = nullptr);

// ---------------------------------------------------------------- files

// Whole contents of a file. Anything but a regular file (a pipe, a device, a folder) is refused
// with an OSError kind rather than read: a pipe would block the caller for good.
std::string read_file(const std::filesystem::path& path);

// Creates or empties `path` and writes `bytes`. `flush_to_disk` forces the data to the disk before
// returning; `owner_only` creates the file readable and writable by its owner only (POSIX bits;
// Windows files inherit the folder's access list, which is per-user already). A link at `path` is
// refused, never followed (O_NOFOLLOW; a reparse point on Windows): the program writes only
// temporary files, copies and its own files this way, and a planted link must not redirect them.
void write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk, bool owner_only);

// Moves `from` over `to` in one step, replacing `to` (MoveFileExW with MOVEFILE_REPLACE_EXISTING on
// Windows, rename elsewhere). Access denied and sharing violations throw PermissionError.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// True for the system's "file in use by another process" errors (sharing and lock violations on
// Windows); other systems have no such refusal.
bool is_sharing_violation(int code);

// Deletes one file. A missing file throws FileNotFoundError.
void remove_file(const std::filesystem::path& path);

// True for a symbolic link and, on Windows, for any reparse point (junctions included). The entry
// itself is examined, never what it points to. False for a missing path. Recursive deletion must not
// walk through these: the standard library on Windows cannot tell a junction from a folder.
bool is_link(const std::filesystem::path& path);

// What tells one state of a file from another: its identity on its volume (a file put in place by a
// replace is a new one), its last write time at the system's full resolution (the standard library's
// has whole seconds on Windows), and its size.
struct FileStamp {
    std::uint64_t id = 0;
    std::int64_t write_time = 0;  // in the system's own units
    std::uint64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};
// nullopt when the file cannot be examined, a missing file included.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// The read-only attribute on Windows; elsewhere, a missing owner-write permission bit.
// False for a missing file.
bool is_read_only(const std::filesystem::path& path);
void set_read_only(const std::filesystem::path& path, bool read_only);

// Copies a file with its attributes and times (a read-only file gives a read-only copy). The copy is
// readable by its owner only until it gets the original's permission bits, so a copy of a credential
// file is never readable by others, not even for a moment.
void copy_file_with_metadata(const std::filesystem::path& from, const std::filesystem::path& to);

// Sets a file's access and modification times to now.
void set_times_now(const std::filesystem::path& path);

// Read and write for the owner only (0600). No effect on Windows.
void set_owner_only(const std::filesystem::path& path);

// Keeps a file open without any sharing (no other reader, writer or delete/rename) until destroyed.
// Test support for busy-file handling; off Windows files cannot be held that way and this answers
// nullptr.
class ExclusiveHold {
public:
    virtual ~ExclusiveHold() = default;
};
std::unique_ptr<ExclusiveHold> hold_exclusively(const std::filesystem::path& path);

// An exclusive advisory lock on a file (flock; LockFileEx on Windows), held until destroyed or the
// process ends, however it ends. Two handles conflict even within one process.
class FileLock {
public:
    virtual ~FileLock() = default;
};
// Creates `path` when missing and locks it without waiting. nullptr when another handle holds the
// lock; every other failure throws an OSError kind.
std::unique_ptr<FileLock> try_lock_file(const std::filesystem::path& path);

// A program that keeps a file open, as the Restart Manager names it.
struct FileHolder {
    std::string app_name;  // may be empty when the system names none
    std::uint32_t pid = 0;
};

// Programs holding `path` open, through the Windows Restart Manager. Empty when none are found, when
// the query fails, and always off Windows.
std::vector<FileHolder> who_has_open(const std::filesystem::path& path);

// ---------------------------------------------------------------- processes

// Full executable paths of the running processes that this user may query. Empty off Windows and on
// failure.
std::vector<std::string> process_image_paths();

// One running process as the systems other than Windows describe it: the executable's full path (empty
// when it cannot be read) and the arguments, the program name first.
struct ProcessEntry {
    std::string exe;
    std::vector<std::string> args;
};

// The running processes of this user off Windows. On Linux from the process folder `proc_root`
// (normally /proc: the link exe and the NUL-separated cmdline of every numbered folder owned by this
// user); on macOS through proc_listallpids/proc_pidpath and the process arguments, `proc_root` unused.
// Processes that vanish or cannot be read are skipped. Empty on Windows and on failure.
std::vector<ProcessEntry> process_list(const std::filesystem::path& proc_root = "/proc");

// Output of "tasklist /FO CSV /NH", run without a console window and decoded from the ANSI code page
// (undecodable bytes replaced). nullopt when it cannot be started, runs longer than `timeout`, or off
// Windows.
std::optional<std::string> run_tasklist_csv(std::chrono::milliseconds timeout);

// ---------------------------------------------------------------- Codex's login store

// Whether Codex, told to keep its login "auto"matically, would find the system's credential store and
// keep the login there instead of in auth.json. Windows (Credential Manager) and macOS (the login
// keychain) always have one. On Linux the store is the Secret Service on the session's D-Bus; it counts
// as there when a session bus is announced (DBUS_SESSION_BUS_ADDRESS) or its socket exists in the
// runtime folder. The answer leans towards yes: a needless question costs a click, a missed one a switch
// that silently does nothing.
bool system_keyring_available();

// Starts `program` (looked up on the search path) with `args` and does not wait for it. Windows forms
// the command line with windows_command_line and starts it without a console window. Throws an OSError
// kind when the program cannot be started (on POSIX also when it is not found).
void start_program(const std::string& program, const std::vector<std::string>& args);

// Starts `program` (a full path, not looked up) with `args` apart from this process, so that it goes on
// after this one ends: on POSIX in a session of its own with standard input and output on /dev/null, on
// Windows without a console, in a process group of its own and without inherited handles. Does not wait;
// Returns its process id. Throws an OSError kind when the program cannot be started.
std::uint32_t start_detached(const std::string& program, const std::vector<std::string>& args);

// Opens a file or folder with the desktop's default handler and does not wait: ShellExecuteW's "open"
// on Windows, "xdg-open" elsewhere. Throws an OSError kind when that cannot be started.
void open_with_desktop(const std::filesystem::path& path);

// ---------------------------------------------------------------- libraries loaded at run time

// Declares the C function by which a library that load_library opens is entered: the one name it
// exports.
#if defined(_WIN32)
#define TOLLVANE_LIBRARY_ENTRY extern "C" __declspec(dllexport)
#else
#define TOLLVANE_LIBRARY_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// A shared library this process loaded. It stays loaded until the process ends: Qt's libraries keep
// threads and handlers that an unload would pull away from under them.
struct Library {
    void* handle = nullptr;
};

// Where a loaded library's own dependencies are looked for. [windows] `own_folder`: the library's folder
// and the system's only (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS), never
// PATH or the current folder; `then_path`: the library's folder first, then the usual order with PATH,
// for a build tree whose Qt is found through PATH. Elsewhere the dynamic loader's rules either way.
enum class Dependencies { own_folder, then_path };

// Loads the shared library at `path`, which must be a full path: it is never looked up on a search
// path (dlopen of the path; LoadLibraryExW of the path). Throws OSError saying which file and why when
// it is missing or cannot be loaded.
Library load_library(const std::filesystem::path& path, Dependencies dependencies = Dependencies::own_folder);

// The address of the function `name` exported by `library`; nullptr when it exports none by that name.
void* library_symbol(const Library& library, const char* name);

// A box with an error for a program that has no toolkit loaded: MessageBoxW on Windows, where a
// program started from the desktop has no terminal; elsewhere nothing (the caller writes to stderr).
void show_error_box(const std::string& title, const std::string& text);

// ---------------------------------------------------------------- a command's terminal

// Joins the console of the process that started this one, so that a command run from cmd or PowerShell
// writes there although the program has no console of its own (a GUI-subsystem program); standard
// streams the parent redirected stay where they point. True when a console was joined; always false
// off Windows, where a program keeps the terminal it was started from.
bool attach_parent_console();

enum class StdStream { out, err };

// Ends this process at once with `code`, after flushing the C and C++ standard streams: no exit
// handlers, no static destructors, and on Windows no library detach handlers either (TerminateProcess),
// where Qt's libraries would otherwise wait for worker threads that the exit has already killed.
[[noreturn]] void end_process(int code);

// Writes UTF-8 text to standard output or standard error as it is, unbuffered. A Windows console gets
// it as text (WriteConsoleW), so Chinese shows whatever its code page; a file or pipe gets the bytes.
void write_std(StdStream stream, std::string_view text);

// Whether standard input is a terminal a person types into (a console on Windows).
bool stdin_is_terminal();

// Shows `prompt` on standard error, then reads one line typed on the terminal of standard input,
// without its line end. With `echo` false nothing typed is shown: echo is off before the prompt appears
// and comes back when the line ends, also when the program is interrupted. nullopt at the end of input
// or when the terminal cannot be read.
std::optional<std::string> read_terminal_line(std::string_view prompt, bool echo);

// One line of standard input (a pipe or a file), without its line end ("\n" or "\r\n"); nothing past
// the line is consumed. nullopt when the input ends before any character.
std::optional<std::string> read_stdin_line();

// ---------------------------------------------------------------- data protection and hashing

// DPAPI for the current Windows user (CryptProtectData with the description "tollvane", no entropy,
// no prompt, flags 0). nullopt when the call fails and always off Windows.
std::optional<std::string> dpapi_protect(std::string_view plain);
// CryptUnprotectData; nullopt when the data cannot be decrypted and always off Windows.
std::optional<std::string> dpapi_unprotect(std::string_view encrypted);

// SHA-256 digest (32 raw bytes): BCrypt on Windows, OpenSSL's libcrypto elsewhere.
std::string sha256(std::string_view bytes);

// `count` bytes from the system's cryptographic random source: BCryptGenRandom on Windows, OpenSSL's
// RAND_bytes elsewhere. Throws OSError when the source fails.
std::string random_bytes(std::size_t count);

// ---------------------------------------------------------------- sockets

// Sets up a listening socket (a SOCKET or file descriptor) before it is bound. On Windows no other
// socket may then bind the same address and port (SO_EXCLUSIVEADDRUSE): with the default, another
// program could bind over it and receive its connections. Elsewhere a port left in TIME_WAIT by an
// earlier run may be bound again (SO_REUSEADDR, which never lets two sockets listen on one port there).
// False when the option could not be set.
bool prepare_listening_socket(std::uintptr_t socket);

// ---------------------------------------------------------------- time

// Calendar fields of a Unix time in the user's local time zone, safe to call from several threads
// (localtime_r; localtime_s on Windows). nullopt when the system cannot convert it: Windows refuses
// times before 1970 and after the year 3000.
std::optional<std::tm> local_time(std::int64_t unix_seconds);

}  // namespace tollvane::platform
