#include "cli/terminal_host.h"

#include <system_error>

#include "platform/platform.h"
#include "util/i18n.h"
#include "util/json_text.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tollvane::cli {

bool SystemTerminal::interactive() const { return platform::stdin_is_terminal(); }

std::optional<std::string> SystemTerminal::read_line(std::string_view prompt, bool echo) {
    return platform::read_terminal_line(prompt, echo);
}

std::optional<std::string> SystemTerminal::read_input_line() { return platform::read_stdin_line(); }

void SystemTerminal::out(std::string_view text) { platform::write_std(platform::StdStream::out, text); }

void SystemTerminal::err(std::string_view text) { platform::write_std(platform::StdStream::err, text); }

// An option wins over a person: with `yes` set, a yes/no question gets Answerer::option even at a
// terminal. Each option covers its own kind of question, so `yes` does not stand in for a secret
// or a choice.
Answerer answerer_for(Question question, const GlobalOptions& options, bool interactive) {
    switch (question) {
        case Question::yes_no:
            if (options.yes) return Answerer::option;
            break;
        case Question::secret:
            if (options.key_stdin) return Answerer::input;
            break;
        case Question::choice:
            break;
    }
    return interactive ? Answerer::terminal : Answerer::nobody;
}

// The text is trimmed and lowercased before the comparison, so " YES " counts as "yes". The whole
// word must match: "yeah" gives nullopt.
std::optional<bool> yes_no_answer(std::string_view typed, bool default_yes) {
    const std::string answer = to_lower_ascii(trim(typed));
    if (answer.empty()) return default_yes;
    for (const char* yes : {"y", "yes", "是", "ok", "確定"})
        if (answer == yes) return true;
    for (const char* no : {"n", "no", "否", "c", "cancel", "取消"})
        if (answer == no) return false;
    return std::nullopt;
}

// The terminal is held by reference and must outlive the host; the options are copied.
TerminalHost::TerminalHost(Terminal& terminal, const GlobalOptions& options, bool json)
    : terminal_(terminal), options_(options), json_(json) {}

void TerminalHost::box(const std::string& text) {
    if (json_)
        terminal_.err(text + "\n");
    else
        terminal_.out(text + "\n");
}

void TerminalHost::log(const std::string& message) {
    // Kept even when quiet stops the printing, so logged() stays complete.
    logged_.push_back(message);
    if (!options_.quiet) terminal_.err(message + "\n");
}

void TerminalHost::info(const std::string& text) { box(text); }
void TerminalHost::warning(const std::string& text) { box(text); }
void TerminalHost::error(const std::string& text) { box(text); }

void TerminalHost::no_answer(const std::string& question, std::string_view hint) {
    unanswered_ = true;
    terminal_.err(question + tollvane::arg(tv_tr("cli", "\n（沒有終端機可以回答，當作「否／取消」；%1）\n"), {hint}));
}

bool TerminalHost::confirm(const std::string& text, std::string_view choices, bool default_yes) {
    switch (answerer_for(Question::yes_no, options_, terminal_.interactive())) {
        case Answerer::option:
            if (!options_.quiet) terminal_.err(text + tv_tr("cli", "\n→ 是（--yes）\n"));
            return true;
        case Answerer::terminal: {
            std::string prompt = text + "\n" + std::string(choices) + (default_yes ? " [Y/n] " : " [y/N] ");
            for (;;) {
                const std::optional<std::string> line = terminal_.read_line(prompt, true);
                if (!line) {
                    unanswered_ = true;
                    terminal_.err("\n");
                    return false;
                }
                if (const std::optional<bool> answer = yes_no_answer(*line, default_yes)) return *answer;
                prompt = tv_tr("cli", "請回答 y 或 n：");
            }
        }
        case Answerer::input:
        case Answerer::nobody:
            break;
    }
    no_answer(text, tv_tr("cli", "加上 --yes 會回答「是」"));
    return false;
}

bool TerminalHost::ask_yes_no(const std::string& text, YesNoStyle style) {
    return confirm(text, tv_tr("cli", "（是 y／否 n）"), !style.default_no);
}

bool TerminalHost::ask_ok_cancel(const std::string& text) {
    return confirm(text, tv_tr("cli", "（確定 y／取消 n）"), true);
}

std::optional<std::string> TerminalHost::ask_secret(const std::string& prompt, const std::string& initial) {
    switch (answerer_for(Question::secret, options_, terminal_.interactive())) {
        case Answerer::input: {
            // Standard input that is a terminal is typed into: the key is still not shown.
            std::optional<std::string> line =
                terminal_.interactive() ? terminal_.read_line(prompt + tv_tr("cli", "\n（輸入的字不會顯示）> "), false)
                                        : terminal_.read_input_line();
            if (!line) no_answer(prompt, tv_tr("cli", "--key-stdin 的標準輸入是空的"));
            return line;
        }
        case Answerer::terminal: {
            const std::optional<std::string> line =
                terminal_.read_line(prompt + tv_tr("cli", "\n（輸入的字不會顯示）> "), false);
            if (!line) {
                unanswered_ = true;
                terminal_.err("\n");
                return std::nullopt;
            }
            return line->empty() ? initial : *line;
        }
        case Answerer::option:
        case Answerer::nobody:
            break;
    }
    no_answer(prompt, tv_tr("cli", "可以用 --key-stdin 從標準輸入讀入 Key"));
    return std::nullopt;
}

std::optional<std::filesystem::path> TerminalHost::choose_folder(const std::string& title,
                                                                 const std::filesystem::path&) {
    if (answerer_for(Question::choice, options_, terminal_.interactive()) != Answerer::terminal) {
        no_answer(title, tv_tr("cli", "可以用 --codex-home 指定"));
        return std::nullopt;
    }
    std::string prompt = title + tv_tr("cli", "\n（輸入資料夾路徑，直接按 Enter 取消）> ");
    for (;;) {
        const std::optional<std::string> line = terminal_.read_line(prompt, true);
        if (!line) {
            unanswered_ = true;
            return std::nullopt;
        }
        const std::string typed = trim(*line);
        if (typed.empty()) return std::nullopt;
        const std::filesystem::path folder = path_from_utf8(typed);
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec)) return folder;
        prompt = tv_tr("cli", "沒有這個資料夾，請再輸入一次：> ");
    }
}

std::optional<std::string> TerminalHost::choose_account(const ordered_json& accounts) {
    if (account) {
        if (accounts.contains(*account)) return account;
        return std::nullopt;
    }
    std::vector<std::string> emails;
    std::string list = tv_tr("cli", "要切換到哪個帳號？");
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        emails.push_back(it.key());
        const std::string plan = string_member(it.value(), "plan");
        list += "\n  " + std::to_string(emails.size()) + ") " + it.key() +
                (plan.empty() ? "" : tollvane::arg(tv_tr("cli", "（%1）"), {plan}));
    }
    if (answerer_for(Question::choice, options_, terminal_.interactive()) != Answerer::terminal) {
        no_answer(list, tv_tr("cli", "可以用 switch chatgpt EMAIL 指定帳號"));
        return std::nullopt;
    }
    std::string prompt = list + tv_tr("cli", "\n編號（直接按 Enter 取消）：");
    for (;;) {
        const std::optional<std::string> line = terminal_.read_line(prompt, true);
        if (!line) {
            unanswered_ = true;
            return std::nullopt;
        }
        const std::string typed = trim(*line);
        if (typed.empty()) return std::nullopt;
        std::size_t number = 0;
        for (const char c : typed) {
            if (c < '0' || c > '9' || number > 1000) {
                number = 0;
                break;
            }
            number = number * 10 + static_cast<std::size_t>(c - '0');
        }
        if (number >= 1 && number <= emails.size()) return emails[number - 1];
        prompt = tollvane::arg(tv_tr("cli", "請輸入 1 到 %1 的編號："), {std::to_string(emails.size())});
    }
}

void TerminalHost::refresh() {
    // Null until set_session is called; a refresh before that does nothing.
    if (session_) session_->refresh();
}

void TerminalHost::open_url(const std::string& url) { terminal_.err(url + "\n"); }

}  // namespace tollvane::cli
