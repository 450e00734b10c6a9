// Runs one real switch to a relay over a test folder and dies hard at a chosen step of its file
// writes, the way a crash, a kill or a power cut stops the program: no destructor, no rollback, no
// unwinding. The crash test starts it once per step and then opens a fresh session over the folder.
//
//   switch_crash_child FOLDER STEP
//
// FOLDER holds the Codex home ".codex 設定" and the store "store/profiles.json" (the layout of
// CodexHomeTest). The steps counted are every temporary-file write, move, delete of our own files and
// backup copy, in the order the switch makes them; the child dies right before step STEP, or, at a
// write, after half of its bytes reached the temporary file. STEP 0 never dies. Exit codes: 0 the switch
// ran to its end, 77 it died at the step, 2 bad arguments.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/atomic_write.h"
#include "files/backup.h"
#include "platform/platform.h"
#include "store/store.h"
#include "support/silent_host.h"
#include "switching/host.h"
#include "switching/session.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace tollvane;

constexpr int DIED = 77;

// Answers nothing: a switch with a stored key and Codex not running asks no question.
using test::SilentHost;

class NoView : public SessionView {
public:
    void show_home(const fs::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
};

int g_step = 0;
int g_die_at = 0;

// Counts one step; dies before it when it is the chosen one.
bool reached() { return ++g_step == g_die_at; }

[[noreturn]] void die() { std::_Exit(DIED); }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::command_line_args(argc, argv);
    if (args.size() < 3) return 2;
    const fs::path folder = path_from_utf8(args[1]);
    g_die_at = std::atoi(args[2].c_str());

    Store store(folder / "store" / "profiles.json", "pc1|me");
    SilentHost host;
    NoView view;
    Session session(store, host, view);
    host.session = &session;
    session.process_probe = ProcessProbe{};
    session.set_saver_auto_attempted(true);
    session.home = folder / path_from_utf8(".codex 設定");
    session.refresh();

    ReplaceSteps steps;
    steps.write = [](const fs::path& path, std::string_view bytes, bool flush, bool owner_only) {
        if (reached()) {
            platform::write_file(path, bytes.substr(0, bytes.size() / 2), flush, owner_only);
            die();
        }
        platform::write_file(path, bytes, flush, owner_only);
    };
    steps.replace = [](const fs::path& from, const fs::path& to) {
        if (reached()) die();
        platform::replace_file(from, to);
    };
    steps.remove = [](const fs::path& path) {
        if (reached()) die();
        platform::remove_file(path);
    };
    const ScopedReplaceSteps scoped_steps(steps);
    const ScopedBackupCopy scoped_copy([](const fs::path& from, const fs::path& to) {
        if (reached()) die();
        platform::copy_file_with_metadata(from, to);
    });

    session.to_endpoint("relay");
    return 0;
}
