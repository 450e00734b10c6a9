/*
 * Checks that a SwitchTransaction puts auth.json and config.toml back byte for byte after a switch
 * that stopped at some point. start() lays down the files, takes a CodexState and builds the
 * transaction from it; the writes then go through that same state and tx.rollback() follows.
 * StepFaults stands between the writing code and the platform calls, so that a chosen step can
 * fail. The names rollback() reports as restored or failed are compared with what is on disk.
 */
#include "files/switch_transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "files/atomic_write.h"
#include "files/backup.h"
#include "files/codex_files.h"
#include "platform/platform.h"
#include "support/codex_home.h"
#include "support/temp_dir.h"
#include "util/errors.h"
#include "util/json_util.h"
#include "util/paths.h"
#include "util/toml_read.h"

namespace tollvane {
namespace {
namespace fs = std::filesystem;
using test::bytes_of;
using test::CodexHomeTest;
using test::read_file;
using test::write_file;
using Names = std::vector<std::string>;

// The Windows line ends here, and the byte order mark and comment in CONFIG, would be easily lost
// by parsing and formatting the text again. Comparing bytes shows that the saved content itself
// came back.
const std::string LOGIN = "{\r\n  \"auth_mode\": \"chatgpt\",\r\n  \"tokens\": {\"refresh_token\": \"rt_1\"}\r\n}\r\n";
const std::string CONFIG =
    "\xEF\xBB\xBF# 使用者的設定\nmodel = \"o3\"\n\n[projects.\"C:\\\\work\"]\ntrust_level = \"trusted\"\n";
// The nulls are part of what write_auth writes: the "same bytes" case expects no change when the
// file already equals this document, nulls included.
const ordered_json KEY_PATCH = {
    {"auth_mode", "apikey"}, {"OPENAI_API_KEY", "sk-relay-5678"}, {"tokens", nullptr}, {"last_refresh", nullptr}};

void to_relay(TomlDoc& doc) {
    doc.set_root_key("model_provider", std::string("qervo"));
    doc.set_table({"model_providers", "qervo"},
                  {{"name", std::string("Qervo API")}, {"base_url", std::string("https://relay.example/v1")}});
}

// The two writes of a switch to a relay endpoint.
void switch_to_relay(CodexState& state, const LogCallback& log) {
    // auth.json goes first. The expected step list and the index of its replacement in the fault
    // test depend on this order.
    write_auth(state, KEY_PATCH, log);
    edit_config(state, to_relay, log);
}

class SwitchTransactionTest : public CodexHomeTest {
protected:
    // Puts the two files (nullopt: no file) in place and gives a fresh snapshot's transaction.
    void start(const std::optional<std::string>& auth, const std::optional<std::string>& config) {
        // Also removes backups of the previous round. The files must be in place before the state
        // is built, and the state before the transaction, because the transaction records what the
        // rollback returns to.
        fs::remove_all(home());
        fs::create_directories(home());
        if (auth) write_file(auth_path(), *auth);
        if (config) write_file(config_path(), *config);
        state.emplace(home());
        tx = SwitchTransaction(*state);
    }

    // Whatever is on disk still reads as the format it claims to be.
    void expect_files_parse() {
        // A missing file is fine and is skipped, since some cases log out or start without one.
        if (auto auth = bytes_of(auth_path())) {
            EXPECT_TRUE(parse_json(*auth).is_object());
        }
        if (auto config = bytes_of(config_path())) {
            // Cuts the three bytes of the UTF-8 byte order mark, so that the parser sees plain
            // TOML.
            const std::string text = config->starts_with("\xEF\xBB\xBF") ? config->substr(3) : *config;
            EXPECT_TRUE(toml_parses(text)) << text;
        }
    }

    // Empty until start() has put the files in place, because the snapshot reads them. Until then
    // tx is a default transaction with nothing saved.
    std::optional<CodexState> state;
    SwitchTransaction tx;
};

TEST_F(SwitchTransactionTest, RollbackRestoresExactlyWhatChanged) {
    // CONFIG already has model as a plain value, so a table of the same name is refused. By then
    // write_auth has replaced auth.json, which leaves a switch that is half done.
    const auto refuse_edit = [](CodexState& s, const LogCallback& log) {
        write_auth(s, KEY_PATCH, log);
        edit_config(
            s,
            [](TomlDoc& doc) {
                doc.set_table({"model"}, {{"x", std::int64_t{1}}});
            },
            log);
    };
    // Formatted exactly as write_auth formats it, so writing the same values gives the same bytes.
    const std::string same_key = KEY_PATCH.dump(2, ' ', false) + "\n";
    const struct {
        const char* label;
        std::optional<std::string> auth, config;
        std::function<void(CodexState&, const LogCallback&)> action;
        Names restored;
    } cases[] = {
        {"nothing changed", LOGIN, CONFIG, [](CodexState&, const LogCallback&) {}, {}},
        {"config edit refused after auth.json was written", LOGIN, CONFIG, refuse_edit, {"auth.json"}},
        {"created auth.json is deleted",
         std::nullopt,
         CONFIG,
         [](CodexState& s, const LogCallback& log) { write_auth(s, KEY_PATCH, log); },
         {"auth.json"}},
        {"both written", LOGIN, CONFIG, switch_to_relay, {"auth.json", "config.toml"}},
        {"logged out, config.toml created",
         LOGIN,
         std::nullopt,
         [](CodexState& s, const LogCallback& log) {
             remove_auth(s, log);
             edit_config(s, to_relay, log);
         },
         {"auth.json", "config.toml"}},
        {"rewritten with the same bytes",
         same_key,
         CONFIG,
         [](CodexState& s, const LogCallback& log) { write_auth(s, KEY_PATCH, log); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start(c.auth, c.config);
        // The refused edit is expected to throw ConfigError, and the rollback must work from
        // wherever the action stopped. The parse check runs for actions that finish.
        try {
            c.action(*state, log());
            expect_files_parse();
        } catch (const ConfigError&) {
        }
        // Taken between the action and the rollback, so the later comparison shows that the
        // rollback itself neither adds nor removes backups.
        const auto backups = backup_contents();

        const RollbackResult result = tx.rollback();

        EXPECT_EQ(result.restored, c.restored);
        EXPECT_EQ(result.failed, Names{});
        EXPECT_EQ(bytes_of(auth_path()), c.auth);
        EXPECT_EQ(bytes_of(config_path()), c.config);
        EXPECT_EQ(backup_contents(), backups);
        // After the first rollback the disk matches the snapshot again, so a second one finds
        // nothing to do.
        EXPECT_EQ(tx.rollback().restored, Names{});
    }
}

TEST_F(SwitchTransactionTest, RecordsNothingWithoutStateOrForUnreadableFiles) {
    write_file(auth_path(), LOGIN);
    EXPECT_TRUE(SwitchTransaction().saved.empty());
    EXPECT_EQ(SwitchTransaction().rollback().restored, Names{});

    // A folder where config.toml belongs cannot be read: it is left out, and what later takes its
    // place is not touched.
    fs::create_directories(config_path() / "x");
    CodexState s(home());
    const SwitchTransaction unreadable(s);
    ASSERT_EQ(unreadable.saved.size(), 1u);
    EXPECT_EQ(unreadable.saved[0].path, auth_path());
    fs::remove_all(config_path());
    write_file(config_path(), "model = \"o3\"\n");
    const RollbackResult result = unreadable.rollback();
    EXPECT_EQ(result.restored, Names{});
    EXPECT_EQ(result.failed, Names{});
    EXPECT_EQ(read_file(config_path()), "model = \"o3\"\n");
}

// Every step a write goes through can be made to fail: the backup copy, writing the temporary file,
// forcing it to the disk, and moving it over the target.
class StepFaults {
public:
    StepFaults() {
        ReplaceSteps steps;
        steps.write = [this](const fs::path& path, std::string_view bytes, bool flush, bool owner_only) {
            // Counted before the real write, so a failure here leaves no temporary file, while one
            // at "flush" comes after the bytes are written.
            step("write", path);
            platform::write_file(path, bytes, flush, owner_only);
            // A failed flush leaves a temporary file with content behind it.
            step("flush", path);
        };
        steps.replace = [this](const fs::path& from, const fs::path& to) {
            // Records the target here and the source for "copy", so both steps carry the name of
            // the Codex file.
            step("replace", to);
            platform::replace_file(from, to);
        };
        replace_.emplace(std::move(steps));
        copy_.emplace([this](const fs::path& from, const fs::path& to) {
            step("copy", from);
            platform::copy_file_with_metadata(from, to);
        });
    }

    // Fails step number `first` (counted from 0), and every later one too when `persistent`.
    void arm(size_t first, bool persistent) {
        // The length of taken is the step counter, so clearing it makes the next step number 0.
        taken.clear();
        first_ = first;
        persistent_ = persistent;
    }

    Names taken;  // "{step} {file name}" of every step tried

private:
    void step(const std::string& kind, const fs::path& path) {
        const size_t index = taken.size();
        taken.push_back(kind + " " + path_to_utf8(path.filename()));
        // With first 3, a single fault hits step 3 alone, while a persistent one hits 3, 4, 5 and
        // so on, including the steps of a later rollback.
        if (index == first_ || (persistent_ && index > first_))
            throw OSError("[Errno 5] Input/output error: '" + path_to_utf8(path) + "'", 5);
    }

    // No step count reaches this value, so nothing fails before arm() is called.
    size_t first_ = SIZE_MAX;
    bool persistent_ = false;
    // Optional so that the constructor body can build the hooks before it installs them.
    std::optional<ScopedReplaceSteps> replace_;
    std::optional<ScopedBackupCopy> copy_;
};

TEST_F(SwitchTransactionTest, EveryFailingWriteStepIsUndone) {
    StepFaults faults;
    // A run without faults that records the steps of a whole switch and the auth.json it produces.
    // The loop below takes its fault positions from that list.
    start(LOGIN, CONFIG);
    switch_to_relay(*state, log());
    const std::string switched_auth = read_file(auth_path());
    const Names steps = faults.taken;
    ASSERT_EQ(steps, (Names{"copy auth.json", "write auth.json.tmp-switcher", "flush auth.json.tmp-switcher",
                            "replace auth.json", "copy config.toml", "write config.toml.tmp-switcher",
                            "flush config.toml.tmp-switcher", "replace config.toml"}));
    // Index of "replace auth.json", the fourth step. A fault at 0 to 3 leaves the old auth.json in
    // place, while one at 4 to 7 strikes after it was replaced.
    const size_t auth_replaced = 3;

    for (size_t fail = 0; fail < steps.size(); ++fail) {
        for (const bool persistent : {false, true}) {
            SCOPED_TRACE(steps[fail] + (persistent ? " and every later step" : " once"));
            start(LOGIN, CONFIG);
            // Armed after start(), so counting begins with the switch, and not reset before the
            // rollback. With a fault at 4, the first step of the restore is number 5: it works
            // after a single fault and fails under a persistent one.
            faults.arm(fail, persistent);
            EXPECT_THROW(switch_to_relay(*state, log()), OSError);

            const RollbackResult result = tx.rollback();

            const bool auth_changed = fail > auth_replaced;
            // Holds in all rounds, because the last step is the one that replaces config.toml and
            // it fails or is never reached.
            EXPECT_EQ(read_file(config_path()), CONFIG);
            if (persistent && auth_changed) {
                // The disk fails for the restore as well: the file is named, and it holds the switch's
                // complete content, not a mix.
                EXPECT_EQ(result.failed, Names{"auth.json"});
                EXPECT_EQ(result.restored, Names{});
                EXPECT_EQ(read_file(auth_path()), switched_auth);
            } else {
                EXPECT_EQ(result.failed, Names{});
                EXPECT_EQ(result.restored, auth_changed ? Names{"auth.json"} : Names{});
                EXPECT_EQ(read_file(auth_path()), LOGIN);
            }
            // No temporary file may remain, even when the flush failed after its content was
            // written.
            EXPECT_EQ(files_in_home(), (Names{"auth.json", "config.toml"}));
        }
    }
}

TEST_F(SwitchTransactionTest, FileThatCannotBeRestoredIsListedAndTheNextIsStillRestored) {
    start(LOGIN, CONFIG);
    switch_to_relay(*state, log());
    const std::string switched_auth = read_file(auth_path());
    // auth.json comes first in the rollback, so its failure shows whether the loop goes on to
    // config.toml.
    platform::set_read_only(auth_path(), true);

    const RollbackResult result = tx.rollback();

    EXPECT_EQ(result.failed, Names{"auth.json"});
    EXPECT_EQ(result.restored, Names{"config.toml"});
    EXPECT_EQ(read_file(auth_path()), switched_auth);
    EXPECT_EQ(read_file(config_path()), CONFIG);
    EXPECT_EQ(files_in_home(), (Names{"auth.json", "config.toml"}));
}

// [windows] A program keeps auth.json open without sharing while the switch is undone. Takes the
// replacement's full retry time once.
TEST_F(SwitchTransactionTest, HeldFileIsListedAsFailedAndTheOtherIsStillRestored) {
    start(LOGIN, CONFIG);
    switch_to_relay(*state, log());
    const std::string switched_auth = read_file(auth_path());
    auto hold = platform::hold_exclusively(auth_path());
    if (!hold) GTEST_SKIP() << "files cannot be held exclusively on this system";

    const RollbackResult result = tx.rollback();
    // Let go before the checks, since read_file could not open a file that is held without
    // sharing.
    hold.reset();

    EXPECT_EQ(result.failed, Names{"auth.json"});
    EXPECT_EQ(result.restored, Names{"config.toml"});
    EXPECT_EQ(read_file(auth_path()), switched_auth);
    EXPECT_EQ(read_file(config_path()), CONFIG);
    EXPECT_EQ(files_in_home(), (Names{"auth.json", "config.toml"}));
}

}  // namespace
}  // namespace tollvane
