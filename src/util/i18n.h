#pragma once

// The language of the texts written below the window. A text a person reads is marked where it is
// written, `tv_tr("context", "中文原文")` (or `TV_NOOP` in a table that is translated where it is shown);
// `scripts/lupdate` collects the marks into translations/tollvane_en.ts, and the build turns its English
// into a table compiled into this layer. The window and the command line choose the language once at
// start-up; until then, and in every test that chooses none, a text is its Chinese source unchanged.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Marks a text for lupdate without translating it here: it yields the Chinese source.
#define TV_NOOP(context, source) source

namespace tollvane {

enum class Language { chinese, english };

// The marked text in the chosen language: its translation, or the source itself when Chinese is chosen
// or the text has none.
std::string tv_tr(const char* context, const char* source);
std::string tv_tr(const char* context, std::string_view source);

// %1 … %9 in `pattern` replaced by the arguments in one pass (an argument's own "%2" stays as it is),
// so that a sentence keeps its pieces in the order its language wants.
std::string arg(std::string_view pattern, std::initializer_list<std::string_view> args);

void set_language(Language language);
Language language();

// "zh" (and its spellings) or "en" (and "english"); "system" and anything else: nullopt.
std::optional<Language> parse_language(std::string_view word);
// The word for the store and --lang: "zh" or "en".
std::string language_word(Language language);

// The POSIX locale variables in gettext's order: LC_ALL, else LC_MESSAGES, else LANG names the locale;
// unless that is C or POSIX (or none), LANGUAGE's colon-separated list comes before it.
std::vector<std::string> posix_ui_languages(std::string_view language, std::string_view lc_all,
                                            std::string_view lc_messages, std::string_view lang);

// The language the system's preferred UI languages (first first) ask for: Chinese for any Chinese
// variant and for no language at all (empty, "C", "POSIX"), English for any other.
Language system_language(const std::vector<std::string>& preferred);

// The program's language: --lang first, then TOLLVANE_LANG, then the 設定 page's choice, then the
// system's. "system" stops at the system's language; a word that names none (empty) passes to the next.
Language choose_language(std::string_view option, std::string_view env, std::string_view setting,
                         const std::vector<std::string>& preferred);

namespace i18n_detail {
struct Entry {
    const char* context;
    const char* source;
    const char* translation;
};
// The English table, generated from translations/tollvane_en.ts, sorted by context then source.
extern const Entry ENGLISH[];
extern const std::size_t ENGLISH_SIZE;
// The English of one text, or nullptr.
const char* english(std::string_view context, std::string_view source);
}  // namespace i18n_detail

}  // namespace tollvane
