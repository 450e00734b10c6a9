// The program's start beside a bare Qt window with one Chinese label (the floor), started alternately
// on one X screen: how long until the window's first paint is done, and the peak memory 1.5 s after
// that. Prints both ratios to the floor. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/native/bench/tollvane_startup_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both programs are read at the same age after their first paint, so neither gets more time to
// grow than the other.
constexpr auto MEMORY_AFTER = std::chrono::milliseconds(1500);

struct Sample {
    double appear_ms = 0;
    double peak_mib = 0;
};

// VmHWM of /proc/<pid>/status: the most resident memory the process has had.
std::optional<double> peak_mib(pid_t pid) {
    // The kernel gives this value in kB, so a line with 20480 kB yields 20.0 MiB; stod skips the
    // padding before the number and stops at the unit. A process that has already ended has no
    // such line, even before it is reaped, and the result is then empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return std::nullopt;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    // Up to 60 polls 50 ms apart give the process about 3 s to leave on SIGTERM before SIGKILL.
    // Either way it is reaped here, so no zombie stays behind and the next start does not share
    // the machine with this one.
    for (int i = 0; i < 60; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Starts one program with the given environment and waits for its "shown" line.
std::optional<Sample> start_once(const std::string& exe, const fs::path& cwd, const std::vector<std::string>& env,
                                 std::string& error) {
    int out[2];
    if (::pipe(out) != 0) {
        error = "pipe failed";
        return std::nullopt;
    }
    // The pointers borrow from env and exe, which outlive the call. They are built before the fork
    // so that the child has nothing to allocate between fork and execve.
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};

    // Taken before the fork, so process creation and program loading count towards the start time.
    const Clock::time_point started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
        // _exit ends the child without running the parent's exit handlers or flushing its copied
        // stdio buffers.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now, so a child that dies early shows up as end
    // of file instead of a wait for the full deadline.
    std::string text;
    std::optional<long long> shown_ns;
    const Clock::time_point deadline = started + std::chrono::seconds(30);
    while (!shown_ns && Clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the loop condition, so the deadline is
        // checked at least about every 200 ms.
        if (::poll(&p, 1, 200) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The text piles up over reads because a line may arrive in pieces; it counts only once
        // its newline is there. With "shown 123" and a newline, at is 0 and end is 9, so the 3
        // characters from position 6 are parsed.
        const std::size_t at = text.find("shown ");
        const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) shown_ns = std::stoll(text.substr(at + 6, end - at - 6));
    }
    ::close(out[0]);
    if (!shown_ns) {
        stop(pid);
        error = exe + " showed no window within 30 s";
        return std::nullopt;
    }
    // The child's number is taken as nanoseconds on the steady clock. On Linux that clock is
    // shared by all processes, so it can be compared with started, and the delay of the pipe stays
    // out of the result.
    const Clock::time_point shown{std::chrono::nanoseconds(*shown_ns)};
    std::this_thread::sleep_until(shown + MEMORY_AFTER);
    // Must come before stop, since the figure goes away with the process.
    const std::optional<double> memory = peak_mib(pid);
    stop(pid);
    if (!memory) {
        error = exe + " ended before its memory was read";
        return std::nullopt;
    }
    return Sample{std::chrono::duration<double, std::milli>(shown - started).count(), *memory};
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty; an even count
// averages the middle pair, so 1, 2, 3, 4 gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable that is set but empty is returned as empty, not replaced by the fallback.
    return value ? value : fallback;
}

void BM_StartBesideBareQtWindow(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X screen: run it under xvfb-run");
        return;
    }
    // A copy of the program in a folder of its own, so its store is this run's alone, and a Codex
    // folder with a config; the first start below makes the store, so the measured starts are later ones.
    const fs::path work = fs::temp_directory_path() / ("tollvane_startup_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; copy_file below fails
    // when its target exists.
    fs::remove_all(work);
    for (const char* sub : {"bin/skill", "home/.codex", "tmp", "run"}) fs::create_directories(work / sub);
    // The XDG rules ask for a runtime folder that only its owner can access.
    fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path build_dir = fs::path(TOLLVANE_EXE).parent_path();
    fs::copy_file(TOLLVANE_EXE, work / "bin/tollvane");
    fs::copy_file(build_dir / "tollvane_window.so", work / "bin/tollvane_window.so");
    fs::copy_file(build_dir / "skill/SKILL.md", work / "bin/skill/SKILL.md");
    fs::copy_file(build_dir / "app.ico", work / "bin/app.ico");
    std::ofstream(work / "home/.codex/config.toml") << "model = \"gpt-5.6-luna\"\n";

    // This is the whole environment of both programs, as execve passes on nothing else. Home,
    // temporary and runtime folders all point into the work folder.
    const std::vector<std::string> env{
        "PATH=" + env_or("PATH", "/usr/bin:/bin"),
        "HOME=" + (work / "home").string(),
        "TMPDIR=" + (work / "tmp").string(),
        "XDG_RUNTIME_DIR=" + (work / "run").string(),
        "DISPLAY=" + env_or("DISPLAY", ""),
        "XAUTHORITY=" + env_or("XAUTHORITY", ""),
        "LANG=C.UTF-8",
        "TOLLVANE_STARTUP_MARK=1",
    };
    const std::string app = (work / "bin/tollvane").string();
    const std::string floor = TOLLVANE_STARTUP_FLOOR;

    std::string error;
    // One unmeasured start each, which also brings both programs' files into the page cache.
    if (!start_once(app, work, env, error) || !start_once(floor, work, env, error)) {
        state.SkipWithError(error.c_str());
        fs::remove_all(work);
        return;
    }
    std::vector<double> floor_ms, app_ms, floor_mib, app_mib;
    bool floor_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            // The order flips each round: floor, app, then app, floor. Slow drift of the machine
            // thus falls on both alike.
            const bool is_floor = (turn == 0) == floor_first;
            const auto sample = start_once(is_floor ? floor : app, work, env, error);
            if (!sample) {
                state.SkipWithError(error.c_str());
                fs::remove_all(work);
                return;
            }
            (is_floor ? floor_ms : app_ms).push_back(sample->appear_ms);
            (is_floor ? floor_mib : app_mib).push_back(sample->peak_mib);
        }
        floor_first = !floor_first;
    }
    fs::remove_all(work);
    const double f_ms = median(floor_ms), a_ms = median(app_ms);
    const double f_mib = median(floor_mib), a_mib = median(app_mib);
    state.counters["floor_ms"] = f_ms;
    state.counters["app_ms"] = a_ms;
    state.counters["appear_ratio"] = a_ms / f_ms;
    state.counters["floor_MiB"] = f_mib;
    state.counters["app_MiB"] = a_mib;
    state.counters["memory_ratio"] = a_mib / f_mib;
}
// Eight rounds give eight samples per program. The time per iteration also holds the two 1.5 s
// waits and the shutdowns, so the counters carry the result.
BENCHMARK(BM_StartBesideBareQtWindow)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
