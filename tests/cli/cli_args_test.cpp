/*
 * Checks the command line's pure parts: parsing arguments, telling a command from a window start,
 * help texts, matching endpoints to a typed target, and deciding who answers a question. Parser
 * tests flatten the result into one line of text, so a table row is just arguments and an expected
 * string. The expected messages are Chinese, which relies on the process-wide language being
 * Chinese whenever such a test runs; a test that changes it has to put it back.
 */
#include "cli/cli_args.h"

#include <gtest/gtest.h>

#include <variant>

#include "cli/reports.h"
#include "cli/terminal_host.h"
#include "util/i18n.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane::cli {
namespace {

using Args = std::vector<std::string>;

// Writes out only what was set, in a fixed order that has nothing to do with the order of the
// arguments. Expected strings must follow this order: "add" with its effort given after the model
// still reads "effort=high url=… model=m".
std::string describe(const Command& c) {
    // Indexed by the enumerator's value, so these words must stand in the order of Verb, and the
    // next array in the order of the target kinds. A new enumerator needs its word at the same
    // place.
    static const char* const verbs[] = {"status", "list",   "switch", "logout", "model",
                                        "add",    "remove", "route",  "help",   "version"};
    static const char* const kinds[] = {"endpoint", "chatgpt", "openai"};
    std::string out = verbs[static_cast<int>(c.verb)];
    // The kind is printed for a switch alone, since it says nothing about the other verbs.
    if (c.verb == Verb::switch_to) out += std::string(" ") + kinds[static_cast<int>(c.kind)];
    if (!c.target.empty()) out += " target=" + c.target;
    if (c.json) out += " json";
    if (c.effort) out += " effort=" + *c.effort;
    if (c.url) out += " url=" + *c.url;
    if (c.model) out += " model=" + *c.model;
    if (c.usage_path) out += " usage=" + *c.usage_path;
    if (c.template_key) out += " template=" + *c.template_key;
    // A bare "route" has none of the three actions, so nothing is added and it stays distinct from
    // "route on", "route off" and "route queue".
    if (c.route == RouteAction::on || c.route == RouteAction::off) out += c.route == RouteAction::on ? " on" : " off";
    if (c.route == RouteAction::queue) {
        out += " queue";
        // Brackets keep names with blanks apart: "[Relay Two] [one]" is two names, not three.
        for (const std::string& name : c.queue) out += " [" + name + "]";
    }
    if (c.port) out += " port=" + std::to_string(*c.port);
    if (c.options.codex_home) out += " home=" + path_to_utf8(*c.options.codex_home);
    if (c.options.store) out += " store=" + path_to_utf8(*c.options.store);
    if (c.options.yes) out += " yes";
    if (c.options.key_stdin) out += " key-stdin";
    if (c.options.quiet) out += " quiet";
    return out;
}

// The parse as one line: the command, or "error: " and the start of the message.
std::string parse(const Args& args) {
    const auto parsed = parse_args(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) return "error: " + error->message;
    return describe(std::get<Command>(parsed));
}

TEST(CliArgs, CommandsAndOptionsAnywhere) {
    // Covers options before, between and after the words, both "--name value" and "--name=value",
    // and keywords in any letter case. After "--" a word that begins with dashes is a plain
    // target, and a help or version option wins over the command it stands with.
    const std::pair<Args, std::string> cases[] = {
        {{"status"}, "status"},
        {{"--json", "list"}, "list json"},
        {{"status", "--json", "--quiet"}, "status json quiet"},
        {{"switch", "Relay One"}, "switch endpoint target=Relay One"},
        {{"switch", "ChatGPT", "a@b.example"}, "switch chatgpt target=a@b.example"},
        {{"switch", "chatgpt"}, "switch chatgpt"},
        {{"--yes", "switch", "OPENAI"}, "switch openai yes"},
        {{"logout", "--yes"}, "logout yes"},
        {{"model", "gpt-5", "--effort=low"}, "model target=gpt-5 effort=low"},
        {{"add", "R", "--url", "https://r.example/v1", "--model", "m", "--effort", "high", "--usage", "/me/usage",
          "--template", "blank", "--key-stdin"},
         "add target=R effort=high url=https://r.example/v1 model=m usage=/me/usage template=blank key-stdin"},
        {{"remove", "--", "--odd name"}, "remove target=--odd name"},
        {{"status", "--codex-home", "/h/.codex", "--store=/s/profiles.json"},
         "status home=/h/.codex store=/s/profiles.json"},
        {{"help"}, "help"},
        {{"help", "add"}, "help target=add"},
        {{"switch", "--help"}, "help target=switch"},
        {{"-h"}, "help"},
        {{"status", "--version"}, "version"},
        {{"route"}, "route"},
        {{"route", "--port", "8080", "--quiet"}, "route port=8080 quiet"},
        {{"route", "ON", "--port", "8080"}, "route on port=8080"},
        {{"route", "off"}, "route off"},
        {{"route", "queue"}, "route queue"},
        {{"route", "Queue", "Relay Two", "one", "--store", "p.json"}, "route queue [Relay Two] [one] store=p.json"},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(parse(args), expected) << join(args, " ");
}

TEST(CliArgs, UsageErrorsNameTheFault) {
    // Each row breaks one rule, and the message has to name the offending word or option. The port
    // rows sit just outside the range at 0 and 65536, and "80a" shows that digits followed by
    // other characters are refused as a whole.
    const std::pair<Args, std::string> cases[] = {
        {{"--yes"}, "少了命令"},
        {{"swich", "x"}, "不認得的命令：swich"},
        {{"status", "--bogus"}, "不認得的選項：--bogus"},
        {{"status", "--effort", "low"}, "--effort 不能用在 status"},
        {{"switch", "--json", "x"}, "--json 不能用在 switch"},
        {{"switch"}, "switch 少了參數"},
        {{"switch", "a", "b"}, "多出來的參數：b"},
        {{"switch", "openai", "x"}, "多出來的參數：x"},
        {{"logout", "now"}, "多出來的參數：now"},
        {{"model", "m", "--effort"}, "--effort 後面要接一個值"},
        {{"status", "--store", " "}, "--store 的值是空的"},
        {{"status", "--yes=1"}, "--yes 不接值"},
        {{"status", "--quiet", "--quiet"}, "--quiet 只能給一次"},
        {{"add", "R", "--template", "nope"}, "沒有這個模板：nope"},
        {{"help", "nope"}, "沒有這個命令：nope"},
        {{"remove", ""}, "remove 的參數是空的"},
        {{"route", "--port", "0"}, "--port 要是 1 到 65535 的數字"},
        {{"route", "--port", "65536"}, "--port 要是 1 到 65535 的數字"},
        {{"route", "--port", "80a"}, "--port 要是 1 到 65535 的數字"},
        {{"status", "--port", "80"}, "--port 不能用在 status"},
        {{"route", "now"}, "route 後面只能接 on、off 或 queue：now"},
        {{"route", "on", "off"}, "多出來的參數：off"},
        {{"route", "off", "--port", "8080"}, "route off 不用 --port"},
        {{"route", "queue", "one", "--port", "8080"}, "route queue 不用 --port"},
    };
    // Only the beginning is compared, so a message may go on with a hint without changing the
    // table.
    for (const auto& [args, expected] : cases)
        EXPECT_TRUE(parse(args).starts_with("error: " + expected)) << join(args, " ") << " -> " << parse(args);
}

TEST(CliArgs, OnlyAWordOrOneOfOurOptionsLeavesTheWindowClosed) {
    // No arguments at all means the window. In the last row "offscreen" is a plain word, yet it
    // does not count as a command because it follows an option that is not one of ours.
    const std::pair<Args, bool> cases[] = {
        {{}, false},
        {{"status"}, true},
        {{"statsu"}, true},  // a mistyped command gets its usage error, not a window
        {{"--help"}, true},
        {{"--version"}, true},
        {{"--store=x.json", "list"}, true},
        {{"--codex-home", "x", "status"}, true},
        {{"--selftest"}, false},
        {{"-platform", "offscreen"}, false},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(is_command_line(args), expected) << join(args, " ");
}

// --lang alone is the window's option too; its value is read before the arguments are parsed.
TEST(CliArgs, LanguageOptionForTheWindowAndTheCommandLine) {
    // The two answers are independent: "--lang en" yields a language but still opens the window,
    // and "status" is a command without a language. A "--lang" with no value gives nullopt here
    // instead of an error.
    const struct {
        Args args;
        bool command_line;
        std::optional<std::string> language;
    } cases[] = {
        {{"--lang", "en"}, false, "en"},
        {{"--lang=zh"}, false, "zh"},
        {{"--lang", "en", "status"}, true, "en"},
        {{"status", "--lang=system"}, true, "system"},
        {{"--lang", "en", "--selftest"}, false, "en"},
        {{"--lang"}, false, std::nullopt},
        {{"status"}, true, std::nullopt},
        {{"switch", "--", "--lang", "en"}, true, std::nullopt},  // a name, not the option
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.args, " "));
        EXPECT_EQ(is_command_line(c.args), c.command_line);
        EXPECT_EQ(language_option(c.args), c.language);
    }
    // The flattened line does not show the language, so this only proves that "EN" is accepted in
    // capitals.
    EXPECT_TRUE(parse({"status", "--lang", "EN"}).starts_with("status"));
    EXPECT_TRUE(parse({"status", "--lang", "fr"}).starts_with("error: --lang 只能是 zh、en 或 system：fr"));
}

// English usage errors are the same sentences with their pieces in English order.
TEST(CliArgs, UsageErrorsInEnglish) {
    // Set before parsing because the message is already finished text when the parser returns it.
    set_language(Language::english);
    EXPECT_TRUE(parse({"status", "--port", "80"}).starts_with("error: --port cannot be used with status."));
    EXPECT_TRUE(
        parse({"add", "x", "--template", "nope"}).starts_with("error: No such template: nope (the templates are "));
    EXPECT_TRUE(contains(help_text(), "Usage: tollvane COMMAND [ARGUMENTS] [OPTIONS]\n"));
    EXPECT_TRUE(parse({"route", "now"}).starts_with("error: route takes only on, off or queue: now"));
    // Restores the default for the tests that run later in this process. The checks above are
    // EXPECT, not ASSERT, so a failed one does not leave the test before this line.
    set_language(Language::chinese);
    EXPECT_TRUE(parse({"status", "--port", "80"}).starts_with("error: --port 不能用在 status。"));
}

TEST(CliArgs, HelpNamesEveryCommandAndExitCode) {
    const std::string help = help_text();
    // Runs over the program's own list of commands, so a new command without a line in the general
    // help or without a help text of its own fails here.
    for (const std::string& word : command_words()) {
        EXPECT_TRUE(contains(help, "  " + word)) << word;
        EXPECT_TRUE(command_help(word).has_value()) << word;
    }
    // The blanks around each digit keep a number elsewhere in the help from passing for an exit
    // code.
    for (const char* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  "}) EXPECT_TRUE(contains(help, code)) << code;
}

// Fills only the two fields that matching is tested on; the rest keep their defaults.
Endpoint named(const std::string& id, const std::string& name) {
    Endpoint record;
    record.id = id;
    record.name = name;
    return record;
}

TEST(CliTargets, IdThenWholeNameThenUniquePrefix) {
    // "relay" is at once an id, a whole name in another letter case and the beginning of two other
    // names, so the order of the matching rules decides the result.
    const EndpointList all = {named("relay1", "Relay One"), named("relay2", "Relay Two"), named("relay", "Relay"),
                              named("n4", ""), named("cn", "中轉站")};
    // Joins the ids of all matches in the order returned: one id is a clear hit, several mean an
    // ambiguous query, and empty text means no match.
    const auto ids = [&](std::string_view query) {
        std::vector<std::string> out;
        for (const Endpoint& record : match_endpoints(all, query)) out.push_back(record.id);
        return join(out, ",");
    };
    EXPECT_EQ(ids("relay2"), "relay2");            // an id
    EXPECT_EQ(ids("relay"), "relay");              // the id of one, before the names it begins
    EXPECT_EQ(ids("RELAY TWO"), "relay2");         // a whole name, any letter case
    EXPECT_EQ(ids("relay o"), "relay1");           // a unique beginning
    EXPECT_EQ(ids("Rel"), "relay1,relay2,relay");  // ambiguous
    EXPECT_EQ(ids("n4"), "n4");                    // a record without a name goes by its id
    EXPECT_EQ(ids("中轉"), "cn");
    EXPECT_EQ(ids("nothing"), "");
    // Every name begins with the empty text, so without a rule of its own an empty query would
    // match the whole list.
    EXPECT_EQ(ids(""), "");
}

TEST(CliQuestions, WhoAnswersAndWhatATypedAnswerMeans) {
    GlobalOptions none;
    GlobalOptions yes;
    yes.yes = true;
    GlobalOptions key;
    key.key_stdin = true;
    EXPECT_EQ(answerer_for(Question::yes_no, yes, false), Answerer::option);
    EXPECT_EQ(answerer_for(Question::yes_no, none, true), Answerer::terminal);
    // Reading the key from input does not answer a yes-or-no question, so without a terminal
    // nobody does.
    EXPECT_EQ(answerer_for(Question::yes_no, key, false), Answerer::nobody);
    EXPECT_EQ(answerer_for(Question::secret, yes, false), Answerer::nobody);  // --yes never makes up a key
    // For the secret the option comes before the terminal, even when there is one.
    EXPECT_EQ(answerer_for(Question::secret, key, true), Answerer::input);
    EXPECT_EQ(answerer_for(Question::choice, yes, false), Answerer::nobody);

    // The second argument is the default, taken for an empty or blank answer. A clear answer
    // overrides it either way, and an unknown word gives nullopt instead of falling back to it.
    EXPECT_EQ(yes_no_answer("", true), true);
    EXPECT_EQ(yes_no_answer(" ", false), false);
    EXPECT_EQ(yes_no_answer("Y", false), true);
    EXPECT_EQ(yes_no_answer("否", true), false);
    EXPECT_EQ(yes_no_answer("cancel", true), false);
    EXPECT_EQ(yes_no_answer("maybe", true), std::nullopt);
}

}  // namespace
}  // namespace tollvane::cli
