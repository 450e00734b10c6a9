// The command line as scripts and hotkeys meet it: the real executable started as a child process for
// `tollvane status` and for a switch between two stored relays, each beside a floor program that only
// reads the same two Codex files and the store and prints one line, started alternately. Reports the
// medians of the wall time from start to exit and their ratio.
//   build/release/bench/tollvane_cli_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "trusted_projects.h"

#include "platform/platform.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace tollvane;
using Clock = std::chrono::steady_clock;

const char* const USER = "bench";
const std::string ONE_URL = "https://one.example/v1";
const std::string ONE_KEY = "sk-one-0123456789abcdefABCDEF";
const std::string TWO_URL = "https://two.example/v1";
const std::string TWO_KEY = "sk-two-0123456789abcdefABCDEF";

struct Run {
    int exit_code = -1;
    std::string output;  // standard output and error together
    double wall_ms = 0;
};

// Starts the program, collects what it writes and waits for its end.
std::optional<Run> run_once(const std::string& exe, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, std::string& error) {
    int out[2];
    if (::pipe(out) != 0) {
        error = "pipe failed";
        return std::nullopt;
    }
    std::vector<std::string> argv_text = {exe};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = env;
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);

    const Clock::time_point started = Clock::now();
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        error = exe + " could not be started: errno " + std::to_string(rc);
        return std::nullopt;
    }
    Run run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

ordered_json relay(const std::string& id, const std::string& name, const std::string& url, const std::string& model) {
    return {{"id", id},       {"name", name},      {"provider", id}, {"base_url", url}, {"wire_api", "responses"},
            {"model", model}, {"effort", "medium"}};
}

// A store with two relays and their keys, and a Codex home on the first with a config.toml that has
// grown some project trust tables; in a folder of this run's own, removed at the end.
class Fixture {
public:
    Fixture() : work_(fs::temp_directory_path() / ("tollvane_cli_bench_" + std::to_string(::getpid()))) {
        fs::remove_all(work_);
        fs::create_directories(user_home());
        const std::string machine = platform::host_name() + "|" + USER;
        Store store(store_file(), machine);
        store.save_endpoints({Endpoint::from_json(relay("one", "Relay One", ONE_URL, "relay-coder-1")),
                              Endpoint::from_json(relay("two", "Relay Two", TWO_URL, "relay-coder-2"))});
        store.set_endpoint_key("one", ONE_KEY);
        store.set_endpoint_key("two", TWO_KEY);
        store.mark_auth_seen(endpoint_slot("one"), ONE_KEY);
        store.mark_config_seen(endpoint_slot("one"), "relay-coder-1|medium");
        test::write_api_key(home(), ONE_KEY);
        test::write_codex_file(
            home(), "config.toml",
            with_trusted_projects(test::provider_config("one", ONE_URL, "relay-coder-1", "medium"), 60));
    }
    ~Fixture() { fs::remove_all(work_); }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    fs::path home() const { return work_ / "codex"; }
    fs::path store_file() const { return work_ / "store/profiles.json"; }
    fs::path user_home() const { return work_ / "user"; }

    std::vector<std::string> paths() const {
        return {"--codex-home", path_to_utf8(home()), "--store", path_to_utf8(store_file())};
    }
    // No display: a command must not need one.
    std::vector<std::string> environment() const {
        return {"HOME=" + path_to_utf8(user_home()), std::string("USER=") + USER,
                "PATH=" + env_or("PATH", "/usr/bin:/bin"), "LANG=C.UTF-8"};
    }

private:
    fs::path work_;
};

// The program's command (its arguments and what its output must hold to count) beside the floor.
struct Step {
    std::vector<std::string> args;
    std::string expected;
};

// `floor_writes`: how many files the floor writes durably besides its reading (0: it only reads).
template <typename NextStep>
void compare_with_floor(benchmark::State& state, NextStep next_step, int floor_writes = 0) {
    const Fixture fixture;
    const std::vector<std::string> env = fixture.environment();
    const std::vector<std::string> floor_args = fixture.paths();
    std::string error;
    const auto checked = [&](const std::string& exe, const Step& step) -> std::optional<Run> {
        std::vector<std::string> args = step.args;
        args.insert(args.end(), floor_args.begin(), floor_args.end());
        std::optional<Run> run = run_once(exe, args, env, error);
        if (run && (run->exit_code != 0 || run->output.find(step.expected) == std::string::npos)) {
            error = exe + " ended with " + std::to_string(run->exit_code) + ": " + run->output;
            run.reset();
        }
        return run;
    };
    Step floor_step{{}, "config.toml"};
    if (floor_writes > 0) floor_step.args = {"--durable-writes", std::to_string(floor_writes)};
    // Once each unmeasured, so that neither pays for a cold page cache.
    if (!checked(TOLLVANE_EXE, next_step()) || !checked(TOLLVANE_CLI_FLOOR, floor_step)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> floor_ms, app_ms;
    bool floor_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool is_floor = (turn == 0) == floor_first;
            const std::optional<Run> run =
                is_floor ? checked(TOLLVANE_CLI_FLOOR, floor_step) : checked(TOLLVANE_EXE, next_step());
            if (!run) {
                state.SkipWithError(error.c_str());
                return;
            }
            (is_floor ? floor_ms : app_ms).push_back(run->wall_ms);
        }
        floor_first = !floor_first;
    }
    const double f_ms = median(floor_ms), a_ms = median(app_ms);
    state.counters["floor_ms"] = f_ms;
    state.counters["tollvane_ms"] = a_ms;
    state.counters["ratio"] = a_ms / f_ms;
}

void BM_Status(benchmark::State& state) {
    compare_with_floor(state, [] { return Step{{"status"}, "Relay One"}; });
}
BENCHMARK(BM_Status)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each switch goes to the relay the previous one left: every run writes both files, backs them up and
// keeps its journal, as a hotkey that flips between two relays does.
auto alternating_switch() {
    return [to_two = true]() mutable {
        const char* name = to_two ? "Relay Two" : "Relay One";
        to_two = !to_two;
        return Step{{"switch", name}, std::string("已切換到「") + name + "」"};
    };
}

void BM_RelaySwitch(benchmark::State& state) { compare_with_floor(state, alternating_switch()); }
BENCHMARK(BM_RelaySwitch)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same switch beside a floor that also forces as many writes to the disk as the switch does (its
// journal, the copies it names, the journal's note before each file, the two files, the store): what
// the switch costs beyond the durability it keeps.
void BM_RelaySwitchAgainstDurableFloor(benchmark::State& state) {
    compare_with_floor(state, alternating_switch(), 8);
}
BENCHMARK(BM_RelaySwitchAgainstDurableFloor)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
