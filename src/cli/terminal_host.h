#pragma once

// The Host of a command: the operation log on standard error as it happens, the boxes' texts on standard
// output, and every question answered by an option, by the person at the terminal, or by nobody. A
// question nobody can answer is printed, answered "no / cancel" and remembered, so the command ends with
// exit code 3 and never waits for input that cannot come.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_args.h"
#include "switching/host.h"
#include "switching/session.h"

namespace tollvane::cli {

// What a command reads and writes. The program's terminal is the process's own (platform/); tests put in
// one of their own.
class Terminal {
public:
    virtual ~Terminal() = default;
    // A person can answer questions here: standard input is a terminal.
    virtual bool interactive() const = 0;
    // Shows the prompt, then reads one typed line; `echo` false hides it. nullopt at the end of input.
    virtual std::optional<std::string> read_line(std::string_view prompt, bool echo) = 0;
    // One line of standard input (a pipe or a file) for --key-stdin. nullopt at its end.
    virtual std::optional<std::string> read_input_line() = 0;
    virtual void out(std::string_view text) = 0;
    virtual void err(std::string_view text) = 0;
};

// The process's standard streams through the platform layer.
class SystemTerminal : public Terminal {
public:
    bool interactive() const override;
    std::optional<std::string> read_line(std::string_view prompt, bool echo) override;
    std::optional<std::string> read_input_line() override;
    void out(std::string_view text) override;
    void err(std::string_view text) override;
};

// Who answers a question.
enum class Answerer {
    option,    // --yes, or the e-mail address given to `switch chatgpt`
    input,     // a line of standard input (--key-stdin)
    terminal,  // the person at the terminal
    nobody,
};

enum class Question { yes_no, secret, choice };

Answerer answerer_for(Question question, const GlobalOptions& options, bool interactive);

// A typed answer to a yes/no question: true yes, false no, nullopt when it is neither (asked again).
// An empty line takes the default.
std::optional<bool> yes_no_answer(std::string_view typed, bool default_yes);

// Nothing is drawn for a command; the session's view has nothing to show.
class NullView : public SessionView {
public:
    void show_home(const std::filesystem::path&) override {}
    void show_state(const CodexState&) override {}
    void rebuild_mode_buttons() override {}
};

class TerminalHost : public Host {
public:
    // With `json` the boxes' texts go to standard error too: standard output holds only the JSON.
    TerminalHost(Terminal& terminal, const GlobalOptions& options, bool json = false);

    // Whose state refresh() reads again.
    void set_session(Session* session) { session_ = session; }
    // The answer to the account chooser, when the command names the account.
    std::optional<std::string> account;

    // A question found no one to answer it and was answered "no / cancel".
    bool unanswered() const { return unanswered_; }
    // Every log line so far; a workflow that ends without a box has its result there.
    const std::vector<std::string>& logged() const { return logged_; }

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
    void set_busy(bool) override {}
    void refresh() override;
    void open_url(const std::string& url) override;

private:
    bool confirm(const std::string& text, std::string_view choices, bool default_yes);
    void no_answer(const std::string& question, std::string_view hint);
    void box(const std::string& text);

    Terminal& terminal_;
    GlobalOptions options_;
    bool json_ = false;
    Session* session_ = nullptr;
    bool unanswered_ = false;
    std::vector<std::string> logged_;
};

}  // namespace tollvane::cli
