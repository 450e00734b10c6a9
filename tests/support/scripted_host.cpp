/*
 * Plays the person at the screen for a workflow under test. The answer calls queue typed answers
 * at the back of the script; each question records what was shown in the transcript and then takes
 * the front answer through next. Recording comes first, so a question that fails is still the last
 * transcript entry. Nothing here locks, so calls must not overlap between threads.
 */
#include "support/scripted_host.h"

#include <gtest/gtest.h>

#include "util/paths.h"

namespace tollvane::test {

// The count includes an answer that next rejected, because a rejected answer stays queued. A
// mismatch can therefore fail the test twice, once at the question and once here.
ScriptedHost::~ScriptedHost() {
    if (!script_.empty()) {
        ADD_FAILURE() << "ScriptedHost: " << script_.size() << " scripted answer(s) were never asked for";
    }
}

// Each answer is wrapped in its own struct so that the variant can tell a yes/no from an
// ok/cancel, though both hold a bool.
ScriptedHost& ScriptedHost::answer_yes_no(bool yes) {
    script_.emplace_back(YesNo{yes});
    return *this;
}
ScriptedHost& ScriptedHost::answer_ok_cancel(bool ok) {
    script_.emplace_back(OkCancel{ok});
    return *this;
}
// An empty optional is queued as an answer too, and the question then returns nullopt.
ScriptedHost& ScriptedHost::answer_secret(std::optional<std::string> text) {
    script_.emplace_back(Secret{std::move(text)});
    return *this;
}
ScriptedHost& ScriptedHost::answer_folder(std::optional<std::filesystem::path> folder) {
    script_.emplace_back(Folder{std::move(folder)});
    return *this;
}
ScriptedHost& ScriptedHost::answer_account(std::optional<std::string> email) {
    script_.emplace_back(Account{std::move(email)});
    return *this;
}

template <typename T>
T ScriptedHost::next(const char* kind, const std::string& text) {
    std::string problem;
    if (script_.empty()) {
        problem = "no scripted answer left";
    } else if (!std::holds_alternative<T>(script_.front())) {
        // The order must match the alternatives of Answer, since index() picks the name: a queued
        // Secret has index 2 and gives "answer_secret".
        static const char* const names[] = {"answer_yes_no", "answer_ok_cancel", "answer_secret", "answer_folder",
                                            "answer_account"};
        problem = std::string("the next scripted answer is ") + names[script_.front().index()];
    }
    if (!problem.empty()) {
        const std::string what = std::string("ScriptedHost: ") + kind + " \"" + text + "\": " + problem;
        // ADD_FAILURE does not stop the workflow, so the throw below has to end it. T has no
        // neutral value to return here.
        ADD_FAILURE() << what;
        throw ScriptError{what};
    }
    // Copied before the pop, which destroys the front element.
    T answer = std::get<T>(script_.front());
    script_.pop_front();
    return answer;
}

std::vector<std::string> ScriptedHost::lines() const {
    std::vector<std::string> out;
    out.reserve(transcript_.size());
    // An entry without text is the bare kind, so a refresh reads "refresh", with no colon. The
    // detail field is left out of these lines.
    for (const Entry& e : transcript_) out.push_back(e.text.empty() ? e.kind : e.kind + ": " + e.text);
    return out;
}

std::vector<std::string> ScriptedHost::log_lines() const {
    std::vector<std::string> out;
    for (const Entry& e : transcript_) {
        if (e.kind == "log") out.push_back(e.text);
    }
    return out;
}

void ScriptedHost::log(const std::string& message) { transcript_.push_back({"log", message, {}}); }
void ScriptedHost::info(const std::string& text) { transcript_.push_back({"info", text, {}}); }
void ScriptedHost::warning(const std::string& text) { transcript_.push_back({"warning", text, {}}); }
void ScriptedHost::error(const std::string& text) { transcript_.push_back({"error", text, {}}); }

bool ScriptedHost::ask_yes_no(const std::string& text, YesNoStyle style) {
    // The suffix order is fixed: with both flags set the kind is "ask_yes_no warning default_no".
    std::string kind = "ask_yes_no";
    if (style.warning_icon) kind += " warning";
    if (style.default_no) kind += " default_no";
    transcript_.push_back({kind, text, {}});
    return next<YesNo>(kind.c_str(), text).yes;
}

bool ScriptedHost::ask_ok_cancel(const std::string& text) {
    transcript_.push_back({"ask_ok_cancel", text, {}});
    return next<OkCancel>("ask_ok_cancel", text).ok;
}

std::optional<std::string> ScriptedHost::ask_secret(const std::string& prompt, const std::string& initial) {
    transcript_.push_back({"ask_secret", prompt, initial});
    return next<Secret>("ask_secret", prompt).text;
}

std::optional<std::filesystem::path> ScriptedHost::choose_folder(const std::string& title,
                                                                 const std::filesystem::path& start) {
    transcript_.push_back({"choose_folder", title, path_to_utf8(start)});
    return next<Folder>("choose_folder", title).folder;
}

std::optional<std::string> ScriptedHost::choose_account(const ordered_json& accounts) {
    std::string offered;
    // Only the keys are listed, so an object with keys a and b gives "a, b".
    for (const auto& item : accounts.items()) offered += (offered.empty() ? "" : ", ") + item.key();
    transcript_.push_back({"choose_account", offered, {}});
    return next<Account>("choose_account", offered).email;
}

void ScriptedHost::set_busy(bool busy) {
    busy_ = busy;
    transcript_.push_back({"busy", busy ? "on" : "off", {}});
}

void ScriptedHost::refresh() {
    transcript_.push_back({"refresh", {}, {}});
    // Called after the entry is added, so whatever the callback shows comes after the "refresh"
    // line.
    if (on_refresh) on_refresh();
}

void ScriptedHost::open_url(const std::string& url) { transcript_.push_back({"open_url", url, {}}); }

}  // namespace tollvane::test
