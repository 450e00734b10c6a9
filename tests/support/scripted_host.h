#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "switching/host.h"

namespace tollvane::test {

// A Host for headless workflow tests: questions are answered from a script queued in advance, and
// everything shown is recorded in a transcript that tests compare line for line.
//
// A question that finds no answer, or an answer of another kind, fails the running test and throws
// ScriptError (not a std::exception, so a workflow's own error handling does not swallow it). Answers
// left over when the host is destroyed fail the test as well.
class ScriptedHost : public Host {
public:
    // Thrown on a scripting mismatch, after the test has been marked failed.
    struct ScriptError {
        std::string what;
    };

    // One thing shown or done. `kind` is one of: "log", "info", "warning", "error", "ask_yes_no"
    // (with " warning" and/or " default_no" appended for the styled form), "ask_ok_cancel",
    // "ask_secret", "choose_folder", "choose_account", "busy", "refresh", "open_url".
    // `text` is the exact text shown (for "busy": "on"/"off"; for "choose_account": the addresses
    // offered, joined by ", "). `detail` holds the pre-filled value of "ask_secret" and the start
    // folder of "choose_folder".
    struct Entry {
        std::string kind;
        std::string text;
        std::string detail;
    };

    ScriptedHost() = default;
    ~ScriptedHost() override;
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // The script, in the order the questions will come.
    ScriptedHost& answer_yes_no(bool yes);
    ScriptedHost& answer_ok_cancel(bool ok);
    ScriptedHost& answer_secret(std::optional<std::string> text);
    ScriptedHost& answer_folder(std::optional<std::filesystem::path> folder);
    ScriptedHost& answer_account(std::optional<std::string> email);

    const std::vector<Entry>& transcript() const { return transcript_; }
    // The transcript as "kind: text" lines.
    std::vector<std::string> lines() const;
    // Only the log messages, in order.
    std::vector<std::string> log_lines() const;
    bool busy() const { return busy_; }
    // Run by refresh() after it is recorded, for tests whose workflow relies on what a refresh does.
    std::function<void()> on_refresh;
    std::size_t answers_left() const { return script_.size(); }

    using Host::ask_yes_no;
    void log(const std::string& message) override;
    void info(const std::string& text) override;
    void warning(const std::string& text) override;
    void error(const std::string& text) override;
    bool ask_yes_no(const std::string& text, YesNoStyle style) override;
    bool ask_ok_cancel(const std::string& text) override;
    std::optional<std::string> ask_secret(const std::string& prompt, const std::string& initial) override;
    std::optional<std::filesystem::path> choose_folder(const std::string& title,
                                                       const std::filesystem::path& start) override;
    std::optional<std::string> choose_account(const ordered_json& accounts) override;
    void set_busy(bool busy) override;
    void refresh() override;
    void open_url(const std::string& url) override;

private:
    struct YesNo {
        bool yes;
    };
    struct OkCancel {
        bool ok;
    };
    struct Secret {
        std::optional<std::string> text;
    };
    struct Folder {
        std::optional<std::filesystem::path> folder;
    };
    struct Account {
        std::optional<std::string> email;
    };
    using Answer = std::variant<YesNo, OkCancel, Secret, Folder, Account>;

    template <typename T>
    T next(const char* kind, const std::string& text);

    std::deque<Answer> script_;
    std::vector<Entry> transcript_;
    bool busy_ = false;
};

}  // namespace tollvane::test
