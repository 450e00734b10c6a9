#include "support/child_process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace tollvane::test {
namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quotes around it when needed, and
// backslashes doubled only where a quote follows them.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// "NAME=value" entries, sorted by name without regard to case as Windows expects, each ended by a
// NUL, and one more NUL after the last.
std::wstring environment_block(const std::vector<std::string>& env) {
    std::vector<std::wstring> entries;
    for (const std::string& entry : env) entries.push_back(wide(entry));
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring name_a = a.substr(0, a.find(L'=')), name_b = b.substr(0, b.find(L'='));
        return CompareStringOrdinal(name_a.c_str(), static_cast<int>(name_a.size()), name_b.c_str(),
                                    static_cast<int>(name_b.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    if (entries.empty()) block += L'\0';
    block += L'\0';
    return block;
}

// A console for this process. One it was started with may be a stand-in without a screen buffer
// (Wine gives one to a program whose streams are not a terminal); such a one is left for a real one.
bool have_console() {
    if (GetConsoleCP() != 0) return true;
    FreeConsole();
    return AllocConsole() != 0 && GetConsoleCP() != 0;
}

void close_handle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// A pipe whose one end the child inherits; the other end stays with this process only.
bool make_pipe(HANDLE& child_end, HANDLE& our_end, bool child_reads, DWORD size = 0) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, size)) return false;
    child_end = child_reads ? read : write;
    our_end = child_reads ? write : read;
    return SetHandleInformation(our_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

// Whatever the pipe holds now, without waiting for more.
void drain(HANDLE pipe, std::string& into) {
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
        char buffer[4096];
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) || read == 0) return;
        into.append(buffer, read);
    }
}

}  // namespace

ChildResult run_child(const std::filesystem::path& program, const ChildRun& run) {
    ChildResult result;
    if (run.terminal) {
        result.err = "run_child: a terminal for the child is POSIX only";
        return result;
    }
    if (run.from_console && !have_console()) {
        result.err = "run_child: no console could be made, error " + std::to_string(GetLastError());
        return result;
    }
    HANDLE in_child = nullptr, in_ours = nullptr, out_child = nullptr, out_ours = nullptr, err_child = nullptr,
           err_ours = nullptr;
    const auto close_all = [&] {
        for (HANDLE* h : {&in_child, &in_ours, &out_child, &out_ours, &err_child, &err_ours}) close_handle(*h);
    };
    // The input goes in whole before the child runs, so its pipe is made large enough to hold it.
    if (!make_pipe(in_child, in_ours, true, static_cast<DWORD>(run.input.size() + 4096)) ||
        !make_pipe(out_child, out_ours, false) || !make_pipe(err_child, err_ours, false)) {
        close_all();
        result.err = "run_child: CreatePipe failed";
        return result;
    }

    std::wstring command_line = quoted(program.wstring());
    for (const std::string& arg : run.args) command_line += L" " + quoted(wide(arg));
    std::wstring environment = environment_block(run.env);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_child;
    startup.hStdOutput = out_child;
    startup.hStdError = err_child;
    PROCESS_INFORMATION process{};
    // Windows gives a program of the GUI subsystem no console, whatever its parent has; Wine hands it
    // the parent's unless told not to, and the program's own attach to its parent's console would then
    // never run.
    const BOOL started =
        CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(), nullptr, &startup, &process);
    close_handle(in_child);
    close_handle(out_child);
    close_handle(err_child);
    if (!started) {
        result.err = "run_child: CreateProcessW failed with error " + std::to_string(GetLastError());
        close_all();
        return result;
    }
    CloseHandle(process.hThread);

    DWORD written = 0;
    if (!run.input.empty())
        WriteFile(in_ours, run.input.data(), static_cast<DWORD>(run.input.size()), &written, nullptr);
    close_handle(in_ours);

    // Both pipes are read while the child runs, so that a full pipe never stops it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
    for (;;) {
        drain(out_ours, result.out);
        drain(err_ours, result.err);
        if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            break;
        }
    }
    // Everything the child wrote is in the pipes once it has ended.
    drain(out_ours, result.out);
    drain(err_ours, result.err);
    DWORD code = 0;
    if (!result.timed_out && GetExitCodeProcess(process.hProcess, &code)) result.exit_code = static_cast<int>(code);
    CloseHandle(process.hProcess);
    close_all();
    return result;
}

}  // namespace tollvane::test
