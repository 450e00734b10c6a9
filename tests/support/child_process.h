#pragma once

// Runs a program as a child process with a chosen environment, standard input and, on request, a
// terminal, and collects what it wrote and how it ended. Two sides chosen by CMake: POSIX, and Win32
// (pipes for all three streams; a terminal only on POSIX, the Win32 side refuses such a run).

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

}  // namespace tollvane::test
