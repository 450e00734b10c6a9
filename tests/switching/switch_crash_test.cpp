// A switch that dies at any step of its writes is put right by the next start: the child process
// (crash_child/switch_crash_child.cpp) runs the real switch to a relay and exits hard at one step; a
// fresh session over the same folder must then find whole files, none of our temporary files, and the
// user's OpenAI key still stored as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "files/switch_journal.h"
#include "platform/platform.h"
#include "store/store.h"
#include "support/codex_fixtures.h"
#include "support/codex_home.h"
#include "support/scripted_host.h"
#include "switching/session.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane::test {
namespace {

namespace fs = std::filesystem;

const std::string RELAY_KEY = "sk-relay-0123456789abcdefABCDEF";
const std::string OPENAI_KEY = "sk-proj-T3BlbkFJ0123456789abcdefghij";
const std::string BEFORE_CONFIG =
    "# mine\nmodel = \"gpt-5\"\n\n[projects.\"/home/me/work\"]\ntrust_level = \"trusted\"\n";
constexpr int DIED = 77;

class NoView : public SessionView {
public:
    void show_home(const fs::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
};

fs::path child_exe() {
    return platform::executable_path().parent_path() /
           path_from_utf8(platform::is_windows() ? "switch_crash_child.exe" : "switch_crash_child");
}

// Starts the child and gives its exit code (-1 when it did not exit normally).
int run_child(const fs::path& folder, int step) {
    std::string command =
        "\"" + path_to_utf8(child_exe()) + "\" \"" + path_to_utf8(folder) + "\" " + std::to_string(step);
    // cmd.exe drops the first and the last quote of the line it runs.
    if (platform::is_windows()) command = "\"" + command + "\"";
    const int status = std::system(command.c_str());
    if (platform::is_windows()) return status;
    return (status & 0x7f) == 0 ? (status >> 8) & 0xff : -1;
}

// Our own files that must not outlive a finished start: temporary files anywhere in the home and the
// journal with its copies.
std::vector<std::string> leftovers(const fs::path& home) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = path_to_utf8(it->path().filename());
        if (ends_with(name, ".tmp-switcher") || starts_with(name, "switch-journal")) out.push_back(name);
    }
    return out;
}

class SwitchCrashTest : public CodexHomeTest {
protected:
    fs::path store_file() const { return dir / "store/profiles.json"; }

    // Codex on the user's OpenAI key; the store knows that key and a relay with its own key.
    void prepare() {
        fs::remove_all(home());
        write_api_key(home(), OPENAI_KEY);
        write_codex_file(home(), "config.toml", BEFORE_CONFIG);
        fs::remove_all(store_file().parent_path());
        Store store(store_file(), "pc1|me");
        ordered_json relay = ordered_json::object();
        relay["id"] = "relay";
        relay["name"] = "Relay";
        relay["provider"] = "relay";
        relay["base_url"] = "https://relay.example/v1";
        relay["wire_api"] = "responses";
        relay["model"] = "m1";
        relay["effort"] = "high";
        store.save_endpoints({Endpoint::from_json(relay)});
        store.set_endpoint_key("relay", RELAY_KEY);
        store.set_key("openai", OPENAI_KEY);
        store.mark_auth_seen(SLOT_OPENAI, OPENAI_KEY);
    }
};

TEST_F(SwitchCrashTest, KilledAtAnyWriteStepTheNextStartFindsWholeFilesAndTheRightKey) {
    prepare();
    const std::string before_auth = *bytes_of(auth_path());
    ASSERT_EQ(run_child(dir.path(), 0), 0) << "the child did not run: " << path_to_utf8(child_exe());
    const std::string after_auth = *bytes_of(auth_path());
    const std::string after_config = *bytes_of(config_path());
    ASSERT_NE(after_auth, before_auth);
    ASSERT_NE(after_config, BEFORE_CONFIG);

    int half_switched_kills = 0;
    int restores = 0;
    bool finished = false;
    for (int step = 1; !finished && step < 100; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        prepare();
        const int code = run_child(dir.path(), step);
        ASSERT_TRUE(code == 0 || code == DIED) << code;
        if (code == 0) {
            finished = true;
            break;
        }
        if (bytes_of(auth_path()) == after_auth && bytes_of(config_path()) == BEFORE_CONFIG) ++half_switched_kills;
        const bool journal_left = fs::exists(journal_path(home()));

        Store store(store_file(), "pc1|me");
        ScriptedHost host;
        NoView view;
        Session session(store, host, view);
        session.process_probe = ProcessProbe{};
        session.set_saver_auto_attempted(true);
        session.home = home();
        session.refresh();

        const std::optional<std::string> auth = bytes_of(auth_path());
        const std::optional<std::string> config = bytes_of(config_path());
        const bool before = auth == before_auth && config == BEFORE_CONFIG;
        const bool after = auth == after_auth && config == after_config;
        EXPECT_TRUE(before || after) << "auth.json:\n"
                                     << auth.value_or("(none)") << "\nconfig.toml:\n"
                                     << config.value_or("(none)");
        EXPECT_TRUE(leftovers(home()).empty()) << join(leftovers(home()), ", ");
        EXPECT_EQ(store.get_key("openai"), OPENAI_KEY);
        EXPECT_EQ(store.endpoint_key("relay"), RELAY_KEY);
        EXPECT_FALSE(session.half_switched);

        int warnings = 0;
        for (const auto& entry : host.transcript()) warnings += entry.kind == "warning";
        EXPECT_EQ(warnings, journal_left ? 1 : 0);
        restores += journal_left;
    }
    EXPECT_TRUE(finished) << "the switch never ran to its end";
    // The kills did land where the files disagree, and the journal was there to put them right.
    EXPECT_GT(half_switched_kills, 0);
    EXPECT_GT(restores, 0);
}

}  // namespace
}  // namespace tollvane::test
