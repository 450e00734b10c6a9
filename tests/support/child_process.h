#pragma once

// Runs a program as a child process with a chosen environment, standard input and, on request, a
// terminal, and collects what it wrote and how it ended; or starts one that runs on (RunningChild, POSIX
// only). Two sides chosen by CMake: POSIX, and Win32 (pipes for all three streams; a terminal only on
// POSIX, the Win32 side refuses such a run).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tollvane::test {

struct ChildResult {
    int exit_code = -1;  // -1 when it did not exit normally or ran out of time
    bool timed_out = false;
    std::string out;
    std::string err;
    std::string terminal;  // what the terminal showed (runs with a terminal only)
};

struct ChildRun {
    std::vector<std::string> args;  // without the program
    std::vector<std::string> env;   // "NAME=value"; the child's whole environment
    std::string input;              // standard input (a pipe), closed after it
    // With a terminal as standard input: each answer is typed once standard error shows its prompt.
    bool terminal = false;
    std::vector<std::pair<std::string, std::string>> answers;
    // Windows: started from a console (this process's, made when it has none) while all three streams
    // stay the pipes, as from cmd or PowerShell with the output captured. POSIX has no console to join.
    bool from_console = false;
    int timeout_ms = 60000;
};

ChildResult run_child(const std::filesystem::path& program, const ChildRun& run);

#if !defined(_WIN32)
// A child that runs on while the test goes on (a server); its output goes to two files in `folder`.
// `input` and the terminal of ChildRun are not used: standard input is empty.
class RunningChild {
public:
    RunningChild(const std::filesystem::path& program, const ChildRun& run, const std::filesystem::path& folder);
    // Killed when the test did not stop it.
    ~RunningChild();
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    // What it wrote so far.
    std::string out() const;
    std::string err() const;
    // Waits (up to `timeout_ms`) until standard output holds `text`; false when it never came or the child
    // ended first.
    bool wait_for_out(const std::string& text, int timeout_ms = 30000) const;
    // SIGTERM (Ctrl+C's cousin), then waits up to `timeout_ms` for the end.
    ChildResult stop(int timeout_ms = 30000);

private:
    int pid_ = -1;
    std::filesystem::path out_file_;
    std::filesystem::path err_file_;
};
#endif

}  // namespace tollvane::test
