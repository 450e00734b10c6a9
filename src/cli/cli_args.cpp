#include "cli/cli_args.h"

#include <algorithm>
#include <array>

#include "endpoints/endpoints.h"
#include "environment/constants.h"
#include "util/i18n.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane::cli {
namespace {

// One row for each form of use, not for each word: "switch" and "route" have three rows each.
struct CommandInfo {
    std::string_view word;
    Verb verb;
    std::string_view usage;
    std::string_view summary;
    std::string_view details;  // empty or lines that begin with two blanks
};

constexpr std::array<CommandInfo, 14> COMMANDS = {{
    {"status", Verb::status, "status [--json]", TV_NOOP("cli", "目前的模式、節點、模型、推理強度、Codex 資料夾與問題"),
     ""},
    {"list", Verb::list, "list [--json]",
     TV_NOOP("cli", "已存的節點、記住的 ChatGPT 帳號、有沒有存 OpenAI 官方 API Key"),
     TV_NOOP("cli", "  只說 Key 有沒有存，不會顯示 Key。\n")},
    {"switch", Verb::switch_to, TV_NOOP("cli", "switch 名稱|ID"), TV_NOOP("cli", "切換到已存的節點"),
     TV_NOOP("cli",
             "  名稱不分大小寫：先找完全相同的，再找唯一以它開頭的；符合多個時列出它們。\n"
             "  名稱剛好是 chatgpt 或 openai 的節點請用 ID。\n")},
    {"switch", Verb::switch_to, "switch chatgpt [EMAIL]",
     TV_NOOP("cli", "切換到 ChatGPT 登入；給 EMAIL 時用記住的那個帳號"),
     TV_NOOP("cli", "  記住多個帳號又沒給 EMAIL 時，在終端機上選。\n")},
    {"switch", Verb::switch_to, "switch openai", TV_NOOP("cli", "切換到已存的 OpenAI 官方 API Key"), ""},
    {"logout", Verb::logout, "logout", TV_NOOP("cli", "登出（刪除 auth.json，會先備份；目前的 ChatGPT 登入會先記住）"),
     ""},
    {"model", Verb::model, TV_NOOP("cli", "model 模型 [--effort 強度]"), TV_NOOP("cli", "更換目前模式的模型與推理強度"),
     TV_NOOP("cli", "  不給 --effort 時，用這個模型可以接受、最接近目前的強度。\n")},
    {"add", Verb::add,
     TV_NOOP("cli", "add 名稱 --url 網址 [--model 模型] [--effort 強度] [--usage 路徑] [--template 模板]"),
     TV_NOOP("cli", "新增節點，檢查方式和「新增節點」視窗相同"),
     TV_NOOP("cli",
             "  模板：qervo、brisolt、openai、blank（預設和視窗一樣）；模板有網址時可以不給 --url。\n"
             "  會詢問 API Key（或用 --key-stdin 讀入），再向節點查詢模型清單來確認 Key 可以用；\n"
             "  查詢失敗就不會新增。直接按 Enter 不給 Key 時不查詢，切換時再詢問。\n")},
    {"remove", Verb::remove, TV_NOOP("cli", "remove 名稱|ID"),
     TV_NOOP("cli", "刪除節點與它的 Key（會先詢問；--yes 直接回答「是」）"), ""},
    {"route", Verb::route, TV_NOOP("cli", "route [--port 連接埠]"),
     TV_NOOP("cli", "在前景執行本機路由，把 Codex 的要求轉送到設定檔選定的節點"),
     TV_NOOP("cli",
             "  只在 127.0.0.1 上等候，預設連接埠 24771（設定檔的 router.port 可以改）；--port 只改這一次。\n"
             "  每個要求都要帶設定檔裡的通行碼，否則不轉送。換節點後下一個要求就送到新的節點，不必重開 Codex。\n"
             "  設定檔還沒選定節點時，用 Codex 目前連的節點。一個設定檔只能有一個本機路由在執行。\n"
             "  每個要求一行紀錄，寫在設定檔旁的 profiles.router.log（不含 Key、通行碼與內容）。按 Ctrl+C 結束。\n")},
    {"route", Verb::route, TV_NOOP("cli", "route on [--port 連接埠]"),
     TV_NOOP("cli", "開啟本機路由：Codex 改連 127.0.0.1 上的路由，之後換節點不必重開 Codex"),
     TV_NOOP("cli",
             "  改寫一次 config.toml（[model_providers.tollvane]，帶通行碼的標頭），auth.json 與環境變數裡的\n"
             "  節點 Key 會拿掉，由路由加上。轉送到 Codex 目前連的節點（或設定檔記下的）。--port 會存進設定檔。\n"
             "  開啟後請執行 tollvane route 讓路由開始工作。\n")},
    {"route", Verb::route, "route off", TV_NOOP("cli", "關閉本機路由：Codex 直接連路由目前轉送的節點（一般的切換）"),
     ""},
    {"route", Verb::route, TV_NOOP("cli", "route queue [名稱|ID …]"),
     TV_NOOP("cli", "設定本機路由的備援佇列；不給名稱時列出目前的佇列"),
     TV_NOOP("cli",
             "  第一個是路由轉送的節點，它連不上、逾時、回 408／429／5xx、Key 被拒，或串流一開始就是錯誤時，\n"
             "  同一個要求改送佇列裡的下一個（還沒有任何內容送到 Codex 時）。連續失敗 3 次的節點暫停 30 秒。\n")},
    {"help", Verb::help, TV_NOOP("cli", "help [命令]"), TV_NOOP("cli", "說明"), ""},
}};

constexpr std::string_view OPTIONS_HELP =
    TV_NOOP("cli",
            "選項（每個命令都可以用）：\n"
            "  --codex-home 資料夾  Codex 的設定資料夾（預設：和視窗一樣，用記住的或自動找到的）\n"
            "  --store 檔案         工具的設定檔 profiles.json（預設：視窗用的那個）；檔案必須存在\n"
            "  --yes                每個「是／否」、「確定／取消」問題都回答「是」\n"
            "  --key-stdin          需要 API Key 時從標準輸入讀一行（Key 不要寫在命令列上）\n"
            "  --quiet              不輸出操作紀錄\n"
            "  --lang zh|en|system  文字的語言（預設依序：TOLLVANE_LANG、設定頁的「語言」、系統的語言）\n");

constexpr std::string_view OUTPUT_HELP =
    TV_NOOP("cli",
            "操作紀錄即時寫到標準錯誤，結果（視窗會顯示的訊息）寫到標準輸出。\n"
            "問題在終端機上詢問（Key 不會顯示）；沒有終端機時印出問題、當作回答「否／取消」，結束代碼 3。\n");

constexpr std::string_view EXIT_HELP = TV_NOOP("cli",
                                               "結束代碼：\n"
                                               "  0  完成\n"
                                               "  1  被拒絕、取消或失敗，什麼都沒改（失敗的修改已還原）\n"
                                               "  2  用法錯誤，或找不到指定的節點或帳號\n"
                                               "  3  有問題需要回答，但沒有選項或終端機可以回答\n"
                                               "  4  工具的設定檔或 Codex 的檔案讀不到（訊息會說是哪個、為什麼）\n");

struct OptionInfo {
    std::string_view name;
    bool takes_value;
    std::vector<Verb> verbs;  // empty: every command
};

const std::vector<OptionInfo>& option_table() {
    static const std::vector<OptionInfo> table = {
        {"--codex-home", true, {}},
        {"--store", true, {}},
        {"--yes", false, {}},
        {"--key-stdin", false, {}},
        {"--quiet", false, {}},
        {"--lang", true, {}},
        {"--json", false, {Verb::status, Verb::list}},
        {"--effort", true, {Verb::model, Verb::add}},
        {"--url", true, {Verb::add}},
        {"--model", true, {Verb::add}},
        {"--usage", true, {Verb::add}},
        {"--template", true, {Verb::add}},
        {"--port", true, {Verb::route}},
    };
    return table;
}

// Matches the full name only; abbreviations are not accepted. The caller must cut off "=value"
// first.
const OptionInfo* find_option(std::string_view name) {
    for (const OptionInfo& option : option_table())
        if (option.name == name) return &option;
    return nullptr;
}

std::optional<Verb> verb_of(std::string_view word) {
    for (const CommandInfo& info : COMMANDS)
        if (info.word == word) return info.verb;
    return std::nullopt;
}

bool allowed_for(const OptionInfo& option, Verb verb) {
    return option.verbs.empty() || std::find(option.verbs.begin(), option.verbs.end(), verb) != option.verbs.end();
}

std::string usage_lines(std::string_view word) {
    std::string out;
    for (const CommandInfo& info : COMMANDS)
        if (info.word == word) out += tollvane::arg(tv_tr("cli", "用法：tollvane %1\n"), {info.usage});
    return out;
}

// With a word, the message is followed by that command's usage lines; without one it stands alone,
// as for an unknown option where no command is known yet.
UsageError usage_error(std::string message, std::string_view word = {}) {
    if (!word.empty()) message += "\n" + usage_lines(word);
    return UsageError{std::move(message)};
}

// Columns on a terminal: CJK characters take two.
std::size_t display_width(std::string_view text) {
    // Counts code points, not bytes: "switch 名稱|ID" is 16 bytes long but takes 14 columns, 10 for
    // the ASCII part and 4 for the two CJK characters.
    std::size_t width = 0;
    for (const char32_t c : utf8_to_u32(text)) width += c >= 0x2E80 ? 2 : 1;
    return width;
}

std::string template_keys() {
    std::vector<std::string> keys;
    for (const NodeTemplate& tmpl : NODE_TEMPLATES()) keys.push_back(tmpl.key);
    return join(keys, tv_tr("cli", "、"));
}

}  // namespace

const std::vector<std::string>& command_words() {
    static const std::vector<std::string> words = [] {
        // Keeps the first appearance of each word, so the 13 rows give 9 words in table order.
        std::vector<std::string> out;
        for (const CommandInfo& info : COMMANDS)
            if (std::find(out.begin(), out.end(), info.word) == out.end()) out.emplace_back(info.word);
        return out;
    }();
    return words;
}

std::optional<std::string> language_option(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] == "--lang" && i + 1 < args.size()) return args[i + 1];
        if (args[i].starts_with("--lang=")) return args[i].substr(7);
    }
    return std::nullopt;
}

bool is_command_line(const std::vector<std::string>& args) {
    // --lang alone is the window's option too.
    std::size_t at = 0;
    while (at < args.size() && (args[at] == "--lang" || args[at].starts_with("--lang=")))
        at += args[at] == "--lang" ? 2 : 1;
    if (at >= args.size()) return false;
    const std::string& first = args[at];
    if (!first.starts_with("-")) return true;
    if (first == "-h" || first == "--help" || first == "--version") return true;
    return find_option(first.substr(0, first.find('='))) != nullptr;
}

std::variant<Command, UsageError> parse_args(const std::vector<std::string>& args) {
    Command command;
    std::vector<std::string> words;
    std::vector<std::pair<const OptionInfo*, std::string>> options;
    bool help = false;
    bool version = false;
    bool options_end = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || !arg.starts_with("-") || arg == "-") {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "--version") {
            version = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionInfo* option = find_option(name);
        if (!option) return usage_error(tollvane::arg(tv_tr("cli", "不認得的選項：%1"), {name}));
        std::string value;
        if (option->takes_value) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return usage_error(tollvane::arg(tv_tr("cli", "%1 後面要接一個值。"), {name}));
            }
            if (trim(value).empty()) return usage_error(tollvane::arg(tv_tr("cli", "%1 的值是空的。"), {name}));
        } else if (equals != std::string::npos) {
            return usage_error(tollvane::arg(tv_tr("cli", "%1 不接值。"), {name}));
        }
        for (const auto& [seen, unused] : options)
            if (seen == option) return usage_error(tollvane::arg(tv_tr("cli", "%1 只能給一次。"), {name}));
        options.emplace_back(option, value);
    }

    if (version) {
        command.verb = Verb::version;
        return command;
    }
    if (words.empty()) {
        if (help || options.empty()) {
            command.verb = Verb::help;
            return command;
        }
        return usage_error(tv_tr("cli", "少了命令。"));
    }

    const std::string word = words.front();
    const std::optional<Verb> verb = verb_of(word);
    if (!verb)
        return usage_error(tollvane::arg(tv_tr("cli", "不認得的命令：%1（命令有 %2）"),
                                         {word, join(command_words(), tv_tr("cli", "、"))}));
    command.verb = *verb;
    if (help) {
        command.verb = Verb::help;
        command.target = word == "help" && words.size() > 1 ? words[1] : word;
        if (!command_help(command.target))
            return usage_error(tollvane::arg(tv_tr("cli", "沒有這個命令：%1"), {command.target}));
        return command;
    }

    for (const auto& [option, value] : options) {
        if (!allowed_for(*option, command.verb))
            return usage_error(tollvane::arg(tv_tr("cli", "%1 不能用在 %2。"), {option->name, word}), word);
        const std::string_view name = option->name;
        if (name == "--codex-home") command.options.codex_home = path_from_utf8(value);
        if (name == "--store") command.options.store = path_from_utf8(value);
        if (name == "--yes") command.options.yes = true;
        if (name == "--key-stdin") command.options.key_stdin = true;
        if (name == "--quiet") command.options.quiet = true;
        if (name == "--lang") {
            if (!parse_language(value) && to_lower_ascii(trim(value)) != "system")
                return usage_error(tollvane::arg(tv_tr("cli", "--lang 只能是 zh、en 或 system：%1"), {value}));
            command.options.lang = value;
        }
        if (name == "--json") command.json = true;
        if (name == "--effort") command.effort = value;
        if (name == "--url") command.url = value;
        if (name == "--model") command.model = value;
        if (name == "--usage") command.usage_path = value;
        if (name == "--template") command.template_key = value;
        if (name == "--port") {
            const std::string digits = trim(value);
            const bool number = !digits.empty() && digits.size() <= 5 &&
                                digits.find_first_not_of("0123456789") == std::string::npos;
            const int port = number ? std::stoi(digits) : 0;
            if (port < 1 || port > 65535) return usage_error(tv_tr("cli", "--port 要是 1 到 65535 的數字。"), word);
            command.port = port;
        }
    }

    const std::vector<std::string> rest(words.begin() + 1, words.end());
    const auto expect = [&](std::size_t least, std::size_t most) -> std::optional<UsageError> {
        if (rest.size() < least) return usage_error(tollvane::arg(tv_tr("cli", "%1 少了參數。"), {word}), word);
        if (rest.size() > most) return usage_error(tollvane::arg(tv_tr("cli", "多出來的參數：%1"), {rest[most]}), word);
        return std::nullopt;
    };

    switch (command.verb) {
        case Verb::status:
        case Verb::list:
        case Verb::logout:
            if (auto error = expect(0, 0)) return *error;
            break;
        case Verb::route:
            if (!rest.empty() && to_lower_ascii(rest[0]) == "queue") {
                command.route = RouteAction::queue;
                command.queue.assign(rest.begin() + 1, rest.end());
                if (command.port) return usage_error(tv_tr("cli", "route queue 不用 --port。"), word);
                break;
            }
            if (auto error = expect(0, 1)) return *error;
            if (!rest.empty()) {
                const std::string action = to_lower_ascii(rest[0]);
                if (action == "on")
                    command.route = RouteAction::on;
                else if (action == "off")
                    command.route = RouteAction::off;
                else
                    return usage_error(tollvane::arg(tv_tr("cli", "route 後面只能接 on、off 或 queue：%1"), {rest[0]}), word);
                if (command.route == RouteAction::off && command.port)
                    return usage_error(tv_tr("cli", "route off 不用 --port。"), word);
            }
            break;
        case Verb::help:
            if (auto error = expect(0, 1)) return *error;
            if (!rest.empty()) {
                if (!command_help(rest[0]))
                    return usage_error(tollvane::arg(tv_tr("cli", "沒有這個命令：%1"), {rest[0]}));
                command.target = rest[0];
            }
            break;
        case Verb::switch_to: {
            if (auto error = expect(1, 2)) return *error;
            const std::string first = to_lower_ascii(rest[0]);
            if (first == "chatgpt") {
                command.kind = SwitchKind::chatgpt;
                if (rest.size() > 1) command.target = rest[1];
            } else if (first == "openai") {
                command.kind = SwitchKind::openai;
                if (auto error = expect(1, 1)) return *error;
            } else {
                command.kind = SwitchKind::endpoint;
                if (auto error = expect(1, 1)) return *error;
                command.target = rest[0];
            }
            break;
        }
        case Verb::model:
        case Verb::remove:
            if (auto error = expect(1, 1)) return *error;
            command.target = rest[0];
            if (trim(command.target).empty())
                return usage_error(tollvane::arg(tv_tr("cli", "%1 的參數是空的。"), {word}), word);
            break;
        case Verb::add: {
            if (auto error = expect(1, 1)) return *error;
            command.target = rest[0];
            if (trim(command.target).empty()) return usage_error(tv_tr("cli", "節點名稱是空的。"), word);
            if (command.template_key) {
                const auto& templates = NODE_TEMPLATES();
                const bool known = std::any_of(templates.begin(), templates.end(), [&](const NodeTemplate& tmpl) {
                    return tmpl.key == *command.template_key;
                });
                if (!known)
                    return usage_error(tollvane::arg(tv_tr("cli", "沒有這個模板：%1（模板有 %2）"),
                                                     {*command.template_key, template_keys()}));
            }
            break;
        }
        case Verb::version:
            break;
    }
    return command;
}

std::string help_text() {
    std::string out = tollvane::arg(tv_tr("cli",
                                          "Tollvane %1：切換 OpenAI Codex 的登入方式（ChatGPT 登入、OpenAI 官方 API "
                                          "Key、中轉節點）。\n\n"
                                          "用法：tollvane 命令 [參數] [選項]\n"
                                          "不帶命令時開啟視窗。\n\n命令：\n"),
                                    {APP_VERSION});
    for (const CommandInfo& info : COMMANDS) {
        const std::string usage = tv_tr("cli", info.usage);
        const std::size_t width = display_width(usage);
        if (width > 28) {
            out += "  " + usage + "\n" + std::string(32, ' ');
        } else {
            out += "  " + usage + std::string(30 - width, ' ');
        }
        out += tv_tr("cli", info.summary) + "\n";
    }
    out += tv_tr("cli", "  --version                     版本\n\n");
    out += tv_tr("cli", OPTIONS_HELP) + tv_tr("cli",
                                              "  --json               （status、list）輸出一個 JSON 物件\n"
                                              "  --port 連接埠        （route）本機路由這次用的連接埠\n\n");
    out += tv_tr("cli", OUTPUT_HELP) + "\n" + tv_tr("cli", EXIT_HELP) +
           tv_tr("cli", "\n每個命令的細節：tollvane help 命令\n");
    return out;
}

std::optional<std::string> command_help(std::string_view word) {
    std::string out;
    for (const CommandInfo& info : COMMANDS) {
        if (info.word != word) continue;
        out += tollvane::arg(tv_tr("cli", "用法：tollvane %1\n"), {tv_tr("cli", info.usage)}) + "  " +
               tv_tr("cli", info.summary) + "\n" + (info.details.empty() ? std::string() : tv_tr("cli", info.details));
    }
    if (out.empty()) return std::nullopt;
    return out + "\n" + tv_tr("cli", OPTIONS_HELP) + "\n" + tv_tr("cli", EXIT_HELP);
}

std::string version_text() { return "Tollvane " + std::string(APP_VERSION) + "\n"; }

}  // namespace tollvane::cli
