// clang-format off
#include <windows.h>
#include <winsock2.h>
#include <bcrypt.h>
#include <dpapi.h>
#include <psapi.h>
#include <restartmanager.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "util/command_line.h"
#include "util/errors.h"
#include "util/paths.h"

namespace tollvane::platform {
namespace fs = std::filesystem;

namespace {

// Converts UTF-8 to UTF-16 in two passes: the first call, with no buffer, returns the size, and
// the second fills the string. The lengths are explicit, so embedded zeros survive and no
// terminator is counted: the two bytes of "é" give n = 1. Malformed input becomes replacement
// characters, not an error.
std::wstring widen(std::string_view text) {
    // A length of zero is an invalid argument to the conversion call, so empty text is answered
    // here.
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The reverse of widen, with the same two passes. Text from the system passes through here before
// it reaches callers, who deal in UTF-8 only. An unpaired surrogate has no UTF-8 form and comes
// out as the replacement character.
std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Takes the code as an argument because FormatMessageW may itself change the thread's last error.
// Callers therefore read GetLastError first and pass the value in.
std::string system_message(DWORD code) {
    wchar_t* buf = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buf, hence the
    // cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS leaves markers such
    // as %1 alone, since there are no arguments to fill them.
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring msg = n && buf ? std::wstring(buf, n) : L"Unknown error";
    if (buf) LocalFree(buf);
    while (!msg.empty() && (msg.back() == L'\n' || msg.back() == L'\r' || msg.back() == L' ')) msg.pop_back();
    return narrow(msg);
}

// Turns a Win32 error into the matching exception type, so callers can catch by kind and not by
// number. Code 2 gives a FileNotFoundError whose text begins "[WinError 2]"; a code outside the
// listed groups gives a plain OSError. The number goes along as the second argument in each case.
[[noreturn]] void throw_win32(DWORD code, const fs::path& path) {
    const std::string msg =
        "[WinError " + std::to_string(code) + "] " + system_message(code) + ": '" + native_path_text(path) + "'";
    const int c = static_cast<int>(code);
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            throw FileNotFoundError(msg, c);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            throw PermissionError(msg, c);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            throw FileExistsError(msg, c);
        case ERROR_DIRECTORY:
            throw NotADirectoryError(msg, c);
        default:
            throw OSError(msg, c);
    }
}

// Sole owner of a kernel handle, closed in the destructor. It can't be copied, as two owners would
// close the same handle twice. The constructor makes no system call, so GetLastError still
// describes the call that produced the handle.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // Both values count as "no handle" because the APIs differ: CreateFileW fails with
    // INVALID_HANDLE_VALUE, OpenFileMappingW with null.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid()) CloseHandle(h_);
        h_ = h;
    }
    // Gives up ownership without closing: the caller must now close the handle. try_lock_file uses
    // this to move a locked handle into its result.
    HANDLE release() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    // Closes early and reports whether that worked, which reset and the destructor can't do. The
    // member is cleared even on failure, so the destructor doesn't try again. With nothing to
    // close the answer is true.
    bool close() {
        const bool ok = !valid() || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// The hold is nothing but the open handle: hold_exclusively opens the file with no sharing, and
// destroying this object ends the hold.
class WinExclusiveHold : public ExclusiveHold {
public:
    explicit WinExclusiveHold(HANDLE h) : h_(h) {}

private:
    Handle h_;
};

}  // namespace

bool is_windows() { return true; }

// Tells an unset variable (nullopt) from one that is set but empty (an empty string).
std::optional<std::string> get_env(const std::string& name) {
    const std::wstring wname = widen(name);
    // Cleared first because a return of 0 is ambiguous: only the last error says whether the
    // variable is absent, and an old value could be mistaken for that answer.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring buf(n, L'\0');
    // The first call counts the terminating zero and this one doesn't: for the value "abc" n is 4,
    // then 3, and the resize drops the extra unit.
    n = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
    buf.resize(n);
    return narrow(buf);
}

// Nullopt deletes the variable; an empty string sets it to an empty value. The change is made in
// the process's system environment, where get_env reads it and child processes inherit it. The C
// runtime's getenv keeps its own copy and doesn't see it.
void set_env(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring wname = widen(name);
    if (value) {
        const std::wstring wvalue = widen(*value);
        SetEnvironmentVariableW(wname.c_str(), wvalue.c_str());
    } else {
        SetEnvironmentVariableW(wname.c_str(), nullptr);
    }
}

// Replaces %NAME% with the variable's value; a name that isn't set stays in the text as written.
// If the system call fails, the input comes back unchanged.
std::string expand_env_vars(const std::string& text) {
    const std::wstring wtext = widen(text);
    DWORD n = ExpandEnvironmentStringsW(wtext.c_str(), nullptr, 0);
    if (n == 0) return text;
    std::wstring buf(n, L'\0');
    n = ExpandEnvironmentStringsW(wtext.c_str(), buf.data(), n);
    if (n == 0) return text;
    buf.resize(n - 1);  // the count includes the terminating zero
    return narrow(buf);
}

// Asks the shell for the profile folder and falls back to USERPROFILE only when that gives
// nothing. The result is empty when both fail, so callers must be ready for an empty path.
fs::path home_dir() {
    PWSTR raw = nullptr;
    fs::path result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &raw)) && raw) result = fs::path(raw);
    // The caller has to free this buffer whether or not the lookup succeeded, so the release
    // doesn't depend on the result.
    if (raw) CoTaskMemFree(raw);
    if (result.empty()) {
        if (auto up = get_env("USERPROFILE"); up && !up->empty()) result = path_from_utf8(*up);
    }
    return result;
}

fs::path temp_dir() {
    wchar_t buf[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // Zero means failure, and a value above the buffer size is the size that would have been
    // needed, not a length. In both cases buf holds no usable path, so a fixed folder is returned.
    if (n == 0 || n > MAX_PATH + 1) return fs::path(L"C:\\Windows\\Temp");
    return fs::path(std::wstring(buf, n));
}

namespace {

// The path as the system gives it back with every 8.3 short name expanded; unchanged when it cannot.
std::wstring long_form(const fs::path& path) {
    const std::wstring in = path.wstring();
    const DWORD n = GetLongPathNameW(in.c_str(), nullptr, 0);
    if (n == 0) return in;
    std::wstring out(n, L'\0');
    const DWORD got = GetLongPathNameW(in.c_str(), out.data(), n);
    // On success the length excludes the terminator and so is below n. A result of n or more means
    // the path needed more room than the first call had said, and out isn't filled.
    if (got == 0 || got >= n) return in;
    out.resize(got);
    return out;
}

// Backslashes only, no doubled ones after the first (a UNC path starts with two), no trailing one
// after a drive root.
std::wstring inside_key(const fs::path& path) {
    // Builds the form in which path_inside compares paths. "C:/a//b/" becomes "C:\a\b": slashes
    // are turned, the second of a pair is skipped and the last one is popped. The size test of 1
    // lets the pair at the start of "\\server" through, and the size test of 3 keeps the backslash
    // of "C:\".
    std::wstring out;
    for (wchar_t c : long_form(path)) {
        if (c == L'/') c = L'\\';
        if (c == L'\\' && out.size() > 1 && out.back() == L'\\') continue;
        out += c;
    }
    while (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return out;
}

// Equal as NTFS compares names: each UTF-16 unit upper-cased by the system's table.
bool same_ignoring_case(std::wstring_view a, std::wstring_view b) {
    // The lengths are passed explicitly because path_inside hands in a view of the first part of a
    // longer string, which has no terminator at its end.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

// True when path is the folder itself or lies below it. Both are reduced to the same form and
// compared as text, without opening either, so links aren't resolved. An empty path or an
// exception gives false. The third parameter isn't used here.
bool path_inside(const fs::path& path, const fs::path& folder, bool) {
    try {
        const std::wstring p = inside_key(path);
        const std::wstring f = inside_key(folder);
        if (p.empty() || f.empty()) return false;
        if (same_ignoring_case(p, f)) return true;
        // The separator is part of the prefix so that only whole names match: with the folder
        // "C:\data", the path "C:\database\x" fails against "C:\data\" while "C:\data\x" passes. A
        // drive root already ends in a backslash and gets no second one.
        const std::wstring prefix = f.back() == L'\\' ? f : f + L'\\';
        return p.size() > prefix.size() && same_ignoring_case(std::wstring_view(p).substr(0, prefix.size()), prefix);
    } catch (...) {
        return false;
    }
}

// Gives the 8.3 form, the opposite of long_form, with the same two calls. The path comes back
// unchanged if the system can't supply one, for instance because the file doesn't exist, so the
// result isn't certain to be short.
fs::path short_path(const fs::path& path) {
    const std::wstring in = path.wstring();
    const DWORD n = GetShortPathNameW(in.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD got = GetShortPathNameW(in.c_str(), out.data(), n);
    if (got == 0 || got >= n) return path;
    out.resize(got);
    return fs::path(out);
}

fs::path executable_path() {
    std::wstring buf(MAX_PATH, L'\0');
    // GetModuleFileNameW cuts a long path to fit and then returns the full buffer size, so only a
    // count below the size proves the path is whole. Otherwise the buffer doubles, from 260 to 520
    // and so on, and the call is repeated.
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    std::error_code ec;
    // Resolves links in the path. The error code overload doesn't throw on a failed lookup, and
    // the unresolved path is used then.
    fs::path resolved = fs::canonical(fs::path(buf), ec);
    return ec ? fs::path(buf) : resolved;
}

std::string host_name() {
    DWORD n = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &n);
    if (n == 0) return {};
    std::wstring buf(n, L'\0');
    // n is both input and output: on entry the buffer size with the terminator, on return the
    // length without it. That is why the resize below cuts to n.
    if (!GetComputerNameExW(ComputerNameDnsHostname, buf.data(), &n)) return {};
    buf.resize(n);
    return narrow(buf);
}

std::vector<std::string> preferred_ui_languages() {
    ULONG count = 0;
    ULONG size = 0;
    std::vector<std::string> out;
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
        std::wstring names(size, L'\0');
        if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) {
            // A list of names each ended by a NUL, the list by a second one.
            for (const wchar_t* p = names.c_str(); *p; p += std::wcslen(p) + 1) out.push_back(narrow(p));
        }
    }
    if (out.empty()) {
        wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
        if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
            out.push_back(narrow(name));
    }
    return out;
}

// Reads the process's own wide command line, because argv is in the ANSI code page and loses
// characters outside it. The parameters serve only as a fallback when the split fails.
std::vector<std::string> command_line_args(int argc, char** argv) {
    std::vector<std::string> args;
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide) {
        for (int i = 0; i < n; ++i) args.push_back(narrow(wide[i]));
        // The pointer array and its strings are one block, so a single LocalFree releases all of
        // it, and only after the last string has been converted.
        LocalFree(wide);
        return args;
    }
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

namespace {

std::wstring owner_mapping_name(const std::string& mutex_name) { return widen(mutex_name + ".Owner"); }

// Leaves this process's id in a small named memory block beside the mutex, for a later start to find
// this instance's window. The handle stays open, like the mutex's.
void publish_mutex_owner(const std::string& mutex_name) {
    // INVALID_HANDLE_VALUE asks for memory backed by the paging file, not by a file on disk. Such
    // memory starts as zeros, which named_mutex_owner relies on to recognise a block whose id
    // hasn't been written yet.
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                  owner_mapping_name(mutex_name).c_str());
    // A failure here is silent: the mutex still does its job, and only the lookup of the owner's
    // id comes back empty.
    if (!h) return;
    if (void* view = MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
        const DWORD pid = GetCurrentProcessId();
        std::memcpy(view, &pid, sizeof pid);
        UnmapViewOfFile(view);
    }
}

}  // namespace

// True means this process may go on as the first instance. What counts is that the name exists,
// not who owns the mutex, so it is created unowned and never waited on. If the mutex can't be
// created at all, the answer is also true: a failed check doesn't keep the program from starting.
bool acquire_named_mutex(const std::string& name) {
    try {
        const std::wstring wname = widen(name);
        HANDLE h = CreateMutexW(nullptr, FALSE, wname.c_str());
        const DWORD err = GetLastError();  // must be read before any other call
        if (!h) return true;
        if (err == ERROR_ALREADY_EXISTS) {
            // Closing this second handle matters: left open, it would keep the name alive after
            // the first instance has ended.
            CloseHandle(h);
            return false;
        }
        // Deliberately never closed: the system releases it when the process ends.
        publish_mutex_owner(name);
        return true;
    } catch (...) {
        return true;
    }
}

// Reads the id that publish_mutex_owner left under the same derived name. Nullopt covers a missing
// block, a failed mapping and an id of 0, which no caller could use to find a window.
std::optional<std::uint32_t> named_mutex_owner(const std::string& name) {
    try {
        Handle h(OpenFileMappingW(FILE_MAP_READ, FALSE, owner_mapping_name(name).c_str()));
        if (!h.valid()) return std::nullopt;
        const void* view = MapViewOfFile(h.get(), FILE_MAP_READ, 0, 0, sizeof(DWORD));
        if (!view) return std::nullopt;
        DWORD pid = 0;
        std::memcpy(&pid, view, sizeof pid);
        UnmapViewOfFile(view);
        if (pid == 0) return std::nullopt;
        return pid;
    } catch (...) {
        return std::nullopt;
    }
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

namespace {

// Carries the request into find_window_proc and the result out again. A nonzero pid takes
// precedence and prefix is then ignored, so each caller sets just one of the two.
struct WindowSearch {
    DWORD pid = 0;        // the process whose main window is wanted, or 0
    std::wstring prefix;  // else: the title's beginning
    HWND found = nullptr;
};

// EnumWindows calls this once for each top-level window; TRUE asks for the next and FALSE stops.
// The first match therefore wins, and found stays null when nothing matches. Hidden windows are
// passed over in both kinds of search.
BOOL CALLBACK find_window_proc(HWND hwnd, LPARAM lparam) {
    auto* search = reinterpret_cast<WindowSearch*>(lparam);
    if (!IsWindowVisible(hwnd)) return TRUE;
    if (search->pid != 0) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        // A window with an owner is a dialog or a tool window; the main window has none.
        if (pid != search->pid || GetWindow(hwnd, GW_OWNER) != nullptr) return TRUE;
        search->found = hwnd;
        return FALSE;
    }
    const int len = GetWindowTextLengthW(hwnd);
    if (len == 0) return TRUE;
    // One unit more than the length, for the terminator that GetWindowTextW writes. The resize
    // below then cuts to what was really copied, since the title can change between the two calls.
    std::wstring title(static_cast<size_t>(len) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, title.data(), len + 1);
    title.resize(static_cast<size_t>(got > 0 ? got : 0));
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix
    // without scanning the rest of the title.
    if (title.rfind(search->prefix, 0) == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// SW_RESTORE also un-maximises: only a minimised window is restored. A modal dialog open over the
// window takes the focus, as a click on the taskbar button would give it.
bool bring_forward(HWND hwnd) {
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    HWND target = GetLastActivePopup(hwnd);
    if (!target || !IsWindowVisible(target)) target = hwnd;
    // Activation alone need not change the stacking order (it does not under Wine): put the window
    // on top as well, so it is seen and not only focused.
    BringWindowToTop(hwnd);
    // The system decides whether a process may take the foreground, and a refusal isn't reported
    // onward: the true below means that a window was found and asked to come forward.
    SetForegroundWindow(target);
    return true;
}

}  // namespace

bool focus_process_window(std::uint32_t pid) {
    try {
        // Zero must be stopped here: find_window_proc takes it as "search by title", and with an
        // empty prefix the first visible window with a title would match.
        if (pid == 0) return false;
        WindowSearch search;
        search.pid = pid;
        EnumWindows(find_window_proc, reinterpret_cast<LPARAM>(&search));
        return search.found && bring_forward(search.found);
    } catch (...) {
        return false;
    }
}

bool focus_window_with_title_prefix(const std::string& prefix) {
    try {
        WindowSearch search;
        search.prefix = widen(prefix);
        // An empty prefix is the beginning of every title, so it would bring some unrelated window
        // forward.
        if (search.prefix.empty()) return false;
        EnumWindows(find_window_proc, reinterpret_cast<LPARAM>(&search));
        return search.found && bring_forward(search.found);
    } catch (...) {
        return false;
    }
}

namespace {

const wchar_t TEST_WINDOW_CLASS[] = L"TollvaneTestWindow";

// Owns its window and destroys it in the destructor. Windows lets only the thread that created a
// window destroy it, so the object must be released on the thread that called show_test_window.
class WinTestWindow : public TestWindow {
public:
    explicit WinTestWindow(HWND hwnd) : hwnd_(hwnd) {}
    ~WinTestWindow() override { DestroyWindow(hwnd_); }
    WinTestWindow(const WinTestWindow&) = delete;
    WinTestWindow& operator=(const WinTestWindow&) = delete;
    bool minimized() const override { return IsIconic(hwnd_) != FALSE; }
    bool maximized() const override { return IsZoomed(hwnd_) != FALSE; }
    bool foreground() const override { return GetForegroundWindow() == hwnd_; }
    HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_;
};

}  // namespace

// Creates a plain window whose messages all go to the system's default procedure. It returns null
// if creation fails; otherwise the window lives as long as the returned object.
std::unique_ptr<TestWindow> show_test_window(const std::string& title, TestWindowShow show, const TestWindow* owner) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = TEST_WINDOW_CLASS;
    RegisterClassExW(&wc);  // fails harmlessly once registered
    // The cast is unchecked: owner must be an object that this function returned. For an
    // overlapped window the parent argument sets the owner, which is what find_window_proc tests
    // to tell a dialog from a main window.
    HWND parent = owner ? static_cast<const WinTestWindow*>(owner)->hwnd() : nullptr;
    HWND hwnd = CreateWindowExW(0, TEST_WINDOW_CLASS, widen(title).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 300, parent, nullptr, wc.hInstance, nullptr);
    if (!hwnd) return nullptr;
    ShowWindow(hwnd, show == TestWindowShow::minimized   ? SW_SHOWMINIMIZED
                     : show == TestWindowShow::maximized ? SW_SHOWMAXIMIZED
                                                         : SW_SHOWNORMAL);
    return std::make_unique<WinTestWindow>(hwnd);
}

// Reads the whole file as raw bytes, with no conversion of line ends or encoding. All three
// sharing flags are given so that a program that has the file open for writing, or wants to rename
// it, doesn't collide with this read.
std::string read_file(const fs::path& path) {
    Handle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        // Saved at once, because the attribute lookup below can replace the last error.
        const DWORD err = GetLastError();
        // Opening a folder as a file reports access denied; say what it is.
        if (err == ERROR_ACCESS_DENIED) {
            const DWORD attrs = GetFileAttributesW(path.c_str());
            if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
                throw IsADirectoryError("[WinError 5] " + system_message(5) + ": '" + native_path_text(path) + "'", 5);
        }
        throw_win32(err, path);
    }
    // Named pipes and devices can be opened by name too; only a file on a disk is read.
    if (GetFileType(h.get()) != FILE_TYPE_DISK) throw_win32(ERROR_INVALID_PARAMETER, path);
    std::string out;
    char buf[65536];
    // Reads to the end and doesn't ask for the size first, so a file that grows meanwhile is still
    // read on. A successful read of 0 bytes marks the end.
    while (true) {
        DWORD got = 0;
        if (!ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) throw_win32(GetLastError(), path);
        if (got == 0) break;
        out.append(buf, got);
    }
    return out;
}

// Replaces the file's content in place. The old content is gone as soon as the open succeeds, so
// an error further on leaves a partial file behind. Other programs may read during the write but
// not write. The last parameter isn't used here.
void write_file(const fs::path& path, std::string_view bytes, bool flush_to_disk, bool) {
    // CREATE_ALWAYS would follow a link planted at the path and write wherever it points.
    if (is_link(path)) throw_win32(ERROR_CANT_ACCESS_FILE, path);
    Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    if (!h.valid()) throw_win32(GetLastError(), path);
    if (GetFileType(h.get()) != FILE_TYPE_DISK) throw_win32(ERROR_INVALID_PARAMETER, path);
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 16 MiB: 40 MiB
        // become 16, 16 and 8. The loop advances by what was really written.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        DWORD wrote = 0;
        if (!WriteFile(h.get(), bytes.data() + done, chunk, &wrote, nullptr)) throw_win32(GetLastError(), path);
        done += wrote;
    }
    if (flush_to_disk && !FlushFileBuffers(h.get())) throw_win32(GetLastError(), path);
    // Closed by hand because the destructor would swallow an error at this point, and the caller
    // would take the file as written.
    if (!h.close()) throw_win32(GetLastError(), path);
}

// Moves from over to, replacing a file already there; WRITE_THROUGH makes the call wait until the
// move has reached the disk. Copying isn't allowed for, so both paths must be on the same volume.
void replace_file(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw_win32(GetLastError(), to);
}

void remove_file(const fs::path& path) {
    if (!DeleteFileW(path.c_str())) throw_win32(GetLastError(), path);
}

// True for any reparse point, which takes in junctions as well as symbolic links. A path that
// doesn't exist gives false, so write_file can go on to create it.
bool is_link(const fs::path& path) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Takes a Win32 number such as throw_win32 puts into its exceptions. It picks out "in use by
// another program" from the other causes that also become a PermissionError, such as missing
// rights.
bool is_sharing_violation(int code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

// Gathers the file's index on its volume, its last write time and its size, so that two stamps can
// show whether a file was replaced or changed. The time is in FILETIME units of 100 ns. Nullopt
// means that the file couldn't be examined, for whatever reason.
std::optional<FileStamp> file_stamp(const fs::path& path) {
    // Attributes only: a file another program has open, even without sharing, can still be examined.
    Handle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
    // Joins the two 32-bit halves in which the system reports these values. The widening has to
    // come before the shift: high 1 and low 5 give 4294967301.
    const auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    return FileStamp{join(info.nFileIndexHigh, info.nFileIndexLow),
                     static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
                     join(info.nFileSizeHigh, info.nFileSizeLow)};
}

bool is_read_only(const fs::path& path) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
}

// Changes only the one bit and keeps the others, such as hidden. If the file is already as wanted,
// nothing is written, so no right to change attributes is needed then.
void set_read_only(const fs::path& path, bool read_only) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) throw_win32(GetLastError(), path);
    const DWORD wanted = read_only ? (attrs | FILE_ATTRIBUTE_READONLY) : (attrs & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (wanted != attrs && !SetFileAttributesW(path.c_str(), wanted)) throw_win32(GetLastError(), path);
}

// The FALSE lets the copy overwrite an existing file at to.
void copy_file_with_metadata(const fs::path& from, const fs::path& to) {
    // CopyFileW copies the attributes (read-only included) and the modification time.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) throw_win32(GetLastError(), from);
}

void set_times_now(const fs::path& path) {
    Handle h(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) throw_win32(GetLastError(), path);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The null stands for the creation time, which stays as it was; last access and last write
    // both get the same moment.
    if (!SetFileTime(h.get(), nullptr, &now, &now)) throw_win32(GetLastError(), path);
}

// Does nothing on this platform: the file keeps the permissions it already has.
void set_owner_only(const fs::path&) {}

// A share mode of 0 makes other attempts to open the file for reading or writing fail with a
// sharing violation while the result lives. The open itself fails in the same way, and throws, if
// another program already has the file open.
std::unique_ptr<ExclusiveHold> hold_exclusively(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw_win32(GetLastError(), path);
    return std::make_unique<WinExclusiveHold>(h);
}

namespace {

class WinFileLock : public FileLock {
public:
    explicit WinFileLock(HANDLE h) : h_(h) {}  // closing the handle releases the lock

private:
    Handle h_;
};

}  // namespace

// Returns null when someone else holds the lock and throws for any other failure, so callers can
// tell "busy" from "broken". The file is created if missing and stays after the lock is released.
// It is opened with full sharing, so that the lock and not the open decides who wins.
std::unique_ptr<FileLock> try_lock_file(const fs::path& path) {
    Handle h(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) throw_win32(GetLastError(), path);
    OVERLAPPED at = {};
    // Locks one byte at offset 0, the position given by the zeroed OVERLAPPED. A range past the
    // end of a file may be locked, so a new, empty file works too. Without FAIL_IMMEDIATELY the
    // call would wait for the other holder.
    if (!LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD err = GetLastError();
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return nullptr;
        throw_win32(err, path);
    }
    return std::make_unique<WinFileLock>(h.release());
}

// Asks the Restart Manager which programs use the file. An empty result can mean "nobody" as well
// as "could not find out", so it serves for a message but not as proof that the file is free.
std::vector<FileHolder> who_has_open(const fs::path& path) {
    std::vector<FileHolder> result;
    DWORD session = 0;
    WCHAR key[64] = {};
    try {
        if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) return {};
        // Ends the session on every way out, exceptions included. It is declared only after the
        // start succeeded, so a session that never began isn't ended.
        struct SessionEnd {
            DWORD s;
            ~SessionEnd() { RmEndSession(s); }
        } end{session};
        std::wstring wpath = path.wstring();
        LPCWSTR files[] = {wpath.c_str()};
        if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
        UINT needed = 0, count = 0;
        DWORD reasons = 0;
        // Called with room for no entries, this only fills needed; its error is expected and
        // ignored. If more programs appear before the second call, that one fails and the result
        // is empty.
        RmGetList(session, &needed, &count, nullptr, &reasons);
        if (needed == 0) return {};
        std::vector<RM_PROCESS_INFO> infos(needed);
        count = needed;
        if (RmGetList(session, &needed, &count, infos.data(), &reasons) != ERROR_SUCCESS) return {};
        for (UINT i = 0; i < count && i < infos.size(); ++i)
            result.push_back({narrow({infos[i].strAppName, wcsnlen(infos[i].strAppName, CCH_RM_MAX_APP_NAME + 1)}),
                              infos[i].Process.dwProcessId});
        return result;
    } catch (...) {
        return {};
    }
}

// Lists the full program path of each process that can be queried. Those that refuse, such as
// protected system processes, are left out, so an absent path doesn't prove that a program isn't
// running.
std::vector<std::string> process_image_paths() {
    std::vector<std::string> result;
    try {
        std::vector<DWORD> ids(2048);
        DWORD count = 0;
        while (true) {
            DWORD bytes = 0;
            if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
            count = bytes / sizeof(DWORD);
            // EnumProcesses doesn't say when the array was too small; it just fills it. A full
            // array is therefore taken as perhaps cut short, and the call is repeated with twice
            // the room: 2048 ids, then 4096.
            if (count < ids.size()) break;
            ids.resize(ids.size() * 2);
        }
        std::vector<wchar_t> buf(1024);
        for (DWORD i = 0; i < count; ++i) {
            HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[i]);
            if (!h) continue;
            // Reset for each process, since the call overwrites it: capacity on entry, length
            // without the terminator on return.
            DWORD len = static_cast<DWORD>(buf.size());
            if (QueryFullProcessImageNameW(h, 0, buf.data(), &len)) result.push_back(narrow({buf.data(), len}));
            CloseHandle(h);
        }
    } catch (...) {
        return {};
    }
    return result;
}

std::vector<ProcessEntry> process_list(const std::filesystem::path&) { return {}; }

bool system_keyring_available() { return true; }

// Runs tasklist without a window and returns its output as UTF-8. Nullopt means that it couldn't
// be started, ran past the timeout or gave text that couldn't be converted; an empty string means
// it ran but printed nothing.
std::optional<std::string> run_tasklist_csv(std::chrono::milliseconds timeout) {
    try {
        // The TRUE makes both pipe ends inheritable, which the child needs for its output.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE read_raw = nullptr, write_raw = nullptr;
        if (!CreatePipe(&read_raw, &write_raw, &sa, 0)) return std::nullopt;
        Handle read_end(read_raw), write_end(write_raw);
        // The parent's reading end is taken out of the inheritance again, so the child gets no
        // copy of it.
        SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = write_end.get();
        si.hStdError = write_end.get();
        si.hStdInput = nullptr;
        PROCESS_INFORMATION pi{};
        // Kept in a variable because CreateProcessW may write into the command line it is given; a
        // string literal must not be passed.
        std::wstring cmd = L"tasklist /FO CSV /NH";
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
            return std::nullopt;
        Handle process(pi.hProcess), thread(pi.hThread);
        write_end.reset();  // only the child writes now, so the read ends at its exit

        std::string bytes;
        // A pipe holds only so much: if nobody read until the exit, a child with long output would
        // block on a write and never exit. Reading on a second thread leaves this one free to wait
        // with a time limit.
        std::thread reader([&] {
            char buf[8192];
            DWORD got = 0;
            while (ReadFile(read_end.get(), buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
        });
        const DWORD wait = WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count()));
        if (wait != WAIT_OBJECT_0) {
            // Ending the child also closes its end of the pipe. That makes the pending ReadFile
            // fail, so the join below can return.
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), 2000);
        }
        // Must come before bytes is touched: until then the other thread may still be appending to
        // it.
        reader.join();
        if (wait != WAIT_OBJECT_0) return std::nullopt;

        if (bytes.empty()) return std::string();
        const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        if (n <= 0) return std::nullopt;
        std::wstring wide(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
        return narrow(wide);
    } catch (...) {
        return std::nullopt;
    }
}

// Ends the process at once, without running static destructors or atexit handlers. Buffered output
// would be lost that way, so the C++ and C streams are flushed first.
void end_process(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // Not reached; the call ends this process before it returns.
    ExitProcess(static_cast<UINT>(code));
}

Library load_library(const fs::path& path, Dependencies dependencies) {
    if (!path.is_absolute()) throw_win32(ERROR_INVALID_PARAMETER, path);
    std::error_code ec;
    if (!fs::exists(path, ec)) throw_win32(ERROR_FILE_NOT_FOUND, path);
    // No box about a missing dependency: the caller reports the failure itself.
    DWORD before = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &before);
    const DWORD flags = dependencies == Dependencies::own_folder
                            ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                            : LOAD_WITH_ALTERED_SEARCH_PATH;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, flags);
    const DWORD err = GetLastError();
    SetThreadErrorMode(before, nullptr);
    if (!module) throw_win32(err, path);
    return Library{module};
}

void* library_symbol(const Library& library, const char* name) {
    if (!library.handle) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.handle), name));
}

void show_error_box(const std::string& title, const std::string& text) {
    MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONERROR);
}

// False when the parent has no console or this process already has one; the standard handles
// aren't touched then.
bool attach_parent_console() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    // A GUI-subsystem program gets no standard handles unless the parent redirected them; the streams
    // left without one now point at the console joined.
    const auto fill = [](DWORD which, const wchar_t* device) {
        const HANDLE current = GetStdHandle(which);
        if (current != nullptr && current != INVALID_HANDLE_VALUE) return;
        // Opened for reading as well as writing, because is_console needs read access to query the
        // mode. The handle is left open, as it serves as the standard handle from here on.
        const HANDLE console = CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) SetStdHandle(which, console);
    };
    fill(STD_OUTPUT_HANDLE, L"CONOUT$");
    fill(STD_ERROR_HANDLE, L"CONOUT$");
    fill(STD_INPUT_HANDLE, L"CONIN$");
    return true;
}

namespace {

// Folds the two "no handle" answers of GetStdHandle into null, so callers have one case to test.
HANDLE std_handle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// GetConsoleMode succeeds only for a console, so its success is the test; a file or a pipe makes
// it fail.
bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// A console gets UTF-16, so the text shows correctly whatever its code page; a file or a pipe gets
// the UTF-8 bytes unchanged. Errors end the output silently, as there may be nowhere left to
// report them.
void write_std(StdStream stream, std::string_view text) {
    const HANDLE handle = std_handle(stream == StdStream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || text.empty()) return;
    if (is_console(handle)) {
        const std::wstring wide = widen(text);
        std::wstring_view rest(wide);
        while (!rest.empty()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 8192));
            // Stopping at zero written matters as much as stopping at an error: rest would not
            // shrink and the loop would never end. The same holds for the WriteFile loop below.
            if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) return;
            rest.remove_prefix(written);
        }
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1 << 20));
        if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

bool stdin_is_terminal() { return is_console(std_handle(STD_INPUT_HANDLE)); }

namespace {

// The console's input mode from before echo was turned off, for the Ctrl+C handler: the console
// outlives the program, and the shell after it must not type blind.
std::atomic<DWORD> g_echo_saved{0};
// Tells the handler whether there is a mode to restore. Both values are atomic because the system
// runs console handlers on a thread of their own.
std::atomic<bool> g_echo_off{false};

BOOL WINAPI restore_echo(DWORD) {
    if (g_echo_off) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_echo_saved.load());
    return FALSE;  // the default handling (the end of the program) goes on
}

}  // namespace

// Reads one line from the console, with the typed text hidden if echo is false. Nullopt means that
// the input isn't a console or has ended; an empty string means that only Enter was pressed.
std::optional<std::string> read_terminal_line(std::string_view prompt, bool echo) {
    const HANDLE input = std_handle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (input == nullptr || !GetConsoleMode(input, &saved)) return std::nullopt;
    if (!echo) {
        // The order counts: the saved mode, the flag and the handler are all in place before echo
        // goes off, so a Ctrl+C at any moment finds what it needs to turn it on again.
        g_echo_saved = saved;
        g_echo_off = true;
        SetConsoleCtrlHandler(restore_echo, TRUE);
        // Line input makes the read return at Enter, and processed input lets Ctrl+C reach the
        // handler and not the text. Both are forced on in case the console was left in another
        // mode.
        SetConsoleMode(input,
                       (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    // The prompt goes to the error stream, so that it stays visible, and out of the data, when the
    // output is redirected.
    write_std(StdStream::err, prompt);
    std::wstring line;
    bool any = false;
    bool ended = false;
    wchar_t buffer[256];
    // A line longer than the 256 units of the buffer arrives in several reads, so they are joined
    // until the newline is seen.
    while (!ended) {
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &read, nullptr) || read == 0) break;
        any = true;
        for (DWORD i = 0; i < read; ++i) {
            if (buffer[i] == L'\n') {
                ended = true;
                break;
            }
            line += buffer[i];
        }
    }
    if (!echo) {
        // The mode is restored before the flag is cleared and the handler removed, so there is no
        // moment with echo off and no handler to undo it.
        SetConsoleMode(input, saved);
        g_echo_off = false;
        SetConsoleCtrlHandler(restore_echo, FALSE);
        write_std(StdStream::err, "\n");  // the hidden Enter did not move to the next line
    }
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // Ctrl+Z at the start of a line is the console's end of input.
    if (!any || (!line.empty() && line.front() == 0x1A)) return std::nullopt;
    return narrow(line);
}

// Hands a console over to read_terminal_line and reads files and pipes itself. There the bytes
// come back as they are, without conversion. A last line without a newline still counts; nullopt
// comes only when there was nothing left to read.
std::optional<std::string> read_stdin_line() {
    const HANDLE input = std_handle(STD_INPUT_HANDLE);
    if (input == nullptr) return std::nullopt;
    if (is_console(input)) return read_terminal_line({}, true);
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        DWORD read = 0;
        // A pipe whose writer is gone reports ERROR_BROKEN_PIPE: the end of input, like a file's.
        if (!ReadFile(input, &c, 1, &read, nullptr) || read == 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    // Tells the end of input from an empty line: for "\n" the flag is set and the result is an
    // empty string.
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Encrypts with a key that the system ties to the current user's account, so no key has to be
// stored. The text "tollvane" is a description kept with the data, not a secret. The const_cast
// only satisfies the API's type: the input isn't written to.
std::optional<std::string> dpapi_protect(std::string_view plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"tollvane", nullptr, nullptr, nullptr, 0, &out)) return std::nullopt;
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The system allocated this buffer and leaves the release to the caller; the bytes have been
    // copied out by now.
    LocalFree(out.pbData);
    return result;
}

// Undoes dpapi_protect. Nullopt covers damaged data as well as data that was protected under
// another account.
std::optional<std::string> dpapi_unprotect(std::string_view encrypted) {
    DATA_BLOB in{static_cast<DWORD>(encrypted.size()), reinterpret_cast<BYTE*>(const_cast<char*>(encrypted.data()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return std::nullopt;
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return result;
}

// Returns the digest as 32 raw bytes, not as hex text. Any failure gives an empty string, which
// can't be confused with a digest, as even empty input has one.
std::string sha256(std::string_view bytes) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
    std::string digest(32, '\0');
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    ok = ok && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                              static_cast<ULONG>(bytes.size()), 0) == 0;
    ok = ok && BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), 32, 0) == 0;
    // The hash is released before the provider it came from. It is null if its creation failed,
    // hence the test.
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(alg, 0);
    return ok ? digest : std::string();
}

std::string random_bytes(std::size_t count) {
    std::string out(count, '\0');
    // The null provider is allowed only together with the flag for the system's preferred
    // generator. On failure this throws, so a caller never goes on with the zeros the string was
    // filled with.
    if (count > 0 && BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(count),
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw OSError("the system's random source failed");
    return out;
}

// Must be called before the socket is bound. The option stops another program from binding the
// same address and port, even one that asks for address reuse.
bool prepare_listening_socket(std::uintptr_t socket) {
    const BOOL yes = TRUE;
    return ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                        reinterpret_cast<const char*>(&yes), sizeof yes) == 0;
}

// Nullopt is for times that the runtime can't convert, such as those long before 1970. The fields
// follow the C convention: years count from 1900 and months from 0.
std::optional<std::tm> local_time(std::int64_t unix_seconds) {
    const __time64_t t = unix_seconds;
    std::tm out{};
    if (_localtime64_s(&out, &t) != 0) return std::nullopt;
    return out;
}

// Starts the program and doesn't wait for it. No application name is passed, so the system takes
// the first word of the command line and searches for it, the PATH included.
void start_program(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::wstring cmd = widen(windows_command_line(all));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        throw_win32(GetLastError(), path_from_utf8(program));
    // Closing these handles doesn't end the program; it only gives up this process's references to
    // it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// Unlike start_program, this passes the program as the application name: there is no search of the
// PATH and no ".exe" is added, so the caller must give the file's location. Returns the new
// process's id.
std::uint32_t start_detached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    const std::wstring application = widen(program);
    std::wstring cmd = widen(windows_command_line(all));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // No console and its own group: closing the window or a console's Ctrl+C does not end it.
    const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
    if (!CreateProcessW(application.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
        throw_win32(GetLastError(), path_from_utf8(program));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return pi.dwProcessId;
}

void open_with_desktop(const fs::path& path) {
    const std::wstring target = path.wstring();
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values up to 32 are error codes; the system error is the more precise one.
    if (result <= 32) {
        const DWORD code = GetLastError();
        // If no system error was set, the shell's own value is used in its place. The common ones,
        // 2, 3 and 5, mean the same in both sets, so throw_win32 still picks the right exception
        // type for them.
        throw_win32(code != 0 ? code : static_cast<DWORD>(result), path);
    }
}

}  // namespace tollvane::platform
