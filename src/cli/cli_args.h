#pragma once

// The command line's words: which arguments make a command rather than the window, what they ask for,
// and the help texts. Pure functions of the argument list.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tollvane::cli {

// The exit codes of a command, as --help and the README document them.
enum class Exit : int {
    done = 0,        // what was asked is done (or shown)
    not_done = 1,    // refused, cancelled or failed; nothing changed (a failed change was rolled back)
    usage = 2,       // the arguments are wrong, or name no endpoint or account
    unanswered = 3,  // a question needed an answer that no option or terminal gave
    unreadable = 4,  // the profile store or Codex's files cannot be read
};

// route: run the router, point Codex at it (on) or away from it (off), or show or set its queue.
enum class RouteAction { run, on, off, queue };

enum class Verb { status, list, switch_to, logout, model, add, remove, route, help, version };

// What `switch` goes to: a stored endpoint, a ChatGPT login, or the stored OpenAI key.
enum class SwitchKind { endpoint, chatgpt, openai };

// The options every command takes.
struct GlobalOptions {
    std::optional<std::filesystem::path> codex_home;
    std::optional<std::filesystem::path> store;
    bool yes = false;        // every yes/no (and OK/Cancel) question is answered yes
    bool key_stdin = false;  // a key a workflow asks for is one line of standard input
    bool quiet = false;      // no operation log on standard error
    std::string lang;        // --lang: "zh", "en", "system", or empty when not given
};

struct Command {
    Verb verb = Verb::help;
    GlobalOptions options;
    bool json = false;                       // status, list
    SwitchKind kind = SwitchKind::endpoint;  // switch
    // switch and remove: the endpoint's name or id; switch chatgpt: the e-mail address (may be empty);
    // model: the model; add: the new endpoint's name; help: the command asked about (may be empty).
    std::string target;
    std::optional<std::string> effort;  // model, add
    std::optional<std::string> url;     // add
    std::optional<std::string> model;   // add
    std::optional<std::string> usage_path;
    std::optional<std::string> template_key;
    std::optional<int> port;  // route
    std::vector<std::string> queue;  // route queue: the endpoints' names or ids in order
    RouteAction route = RouteAction::run;
};

struct UsageError {
    std::string message;
};

// `args` without the program name.
std::variant<Command, UsageError> parse_args(const std::vector<std::string>& args);

// Whether the arguments (without the program name) ask for a command instead of the window: the first
// one is a word (a command, or a mistyped one that deserves a usage error) or one of the command line's
// options. Anything else, no arguments included, opens the window as before.
bool is_command_line(const std::vector<std::string>& args);

// The value of --lang among the arguments (before a "--"), whether or not they make a command: the
// language is chosen before they are parsed, so that a usage error is in it too.
std::optional<std::string> language_option(const std::vector<std::string>& args);

// The command words, in the order --help lists them.
const std::vector<std::string>& command_words();

std::string help_text();
// `help WORD`: that command's part of the help; nullopt for a word that is no command.
std::optional<std::string> command_help(std::string_view word);
std::string version_text();

}  // namespace tollvane::cli
