/*
 * Picks the program's language and turns marked Chinese source texts into what is shown. The
 * choice lives in one process-wide atomic that starts as Chinese; lookups read it on each call, so
 * a text already built keeps the language it was built in. Choosing is separate from storing: the
 * choice functions only return a language, which takes effect once it is passed to the setter.
 */
#include "util/i18n.h"

#include <algorithm>
#include <atomic>

#include "util/strings.h"

namespace tollvane {
namespace {

std::atomic<Language> current{Language::chinese};

}  // namespace

namespace i18n_detail {

const char* english(std::string_view context, std::string_view source) {
    const Entry* const end = ENGLISH + ENGLISH_SIZE;
    const auto key = [](const Entry& e) { return std::pair<std::string_view, std::string_view>(e.context, e.source); };
    const std::pair<std::string_view, std::string_view> wanted(context, source);
    // Binary search, so a table out of order by context, then source (compared as bytes) would
    // miss entries. It yields the first entry not less than the wanted pair, hence the equality
    // check after it.
    const Entry* found =
        std::lower_bound(ENGLISH, end, wanted, [&](const Entry& e, const auto& w) { return key(e) < w; });
    return found != end && key(*found) == wanted ? found->translation : nullptr;
}

}  // namespace i18n_detail

std::string tv_tr(const char* context, std::string_view source) {
    if (current.load(std::memory_order_relaxed) == Language::english)
        if (const char* text = i18n_detail::english(context, source)) return text;
    return std::string(source);
}

std::string tv_tr(const char* context, const char* source) { return tv_tr(context, std::string_view(source)); }

std::string arg(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // "%1" is index 0. A number beyond the arguments stays as written: with one argument "a",
        // "%1-%2" gives "a-%2".
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < args.size()) {
                out += *(args.begin() + n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void set_language(Language language) { current.store(language, std::memory_order_relaxed); }
Language language() { return current.load(std::memory_order_relaxed); }

std::optional<Language> parse_language(std::string_view word) {
    const std::string w = to_lower_ascii(trim(word));
    if (w == "zh" || w == "zh_tw" || w == "zh-tw" || w == "zh-hant" || w == "chinese") return Language::chinese;
    if (w == "en" || w == "english") return Language::english;
    return std::nullopt;
}

std::string language_word(Language language) { return language == Language::english ? "en" : "zh"; }

std::vector<std::string> posix_ui_languages(std::string_view language, std::string_view lc_all,
                                            std::string_view lc_messages, std::string_view lang) {
    const std::string_view locale = !lc_all.empty() ? lc_all : !lc_messages.empty() ? lc_messages : lang;
    std::vector<std::string> out;
    const std::string lower = to_lower_ascii(locale);
    // "C.UTF-8" counts as C too, so LANGUAGE is ignored for it.
    const bool c_locale = lower.empty() || lower == "c" || lower == "posix" || starts_with(lower, "c.");
    if (!c_locale)
        for (const std::string& entry : split(language, ':'))
            if (!entry.empty()) out.push_back(entry);
    // Added even when empty, so the list has at least one entry.
    out.emplace_back(locale);
    return out;
}

Language system_language(const std::vector<std::string>& preferred) {
    const std::string first = preferred.empty() ? std::string() : to_lower_ascii(trim(preferred.front()));
    if (first.empty() || first == "c" || first == "posix" || starts_with(first, "c.") || starts_with(first, "zh"))
        return Language::chinese;
    return Language::english;
}

Language choose_language(std::string_view option, std::string_view env, std::string_view setting,
                         const std::vector<std::string>& preferred) {
    // An unknown word is passed over like an empty one: "fr", "", "en" gives English, while
    // "system" in front of "en" ends the search.
    for (const std::string_view word : {option, env, setting}) {
        if (const auto language = parse_language(word)) return *language;
        if (to_lower_ascii(trim(word)) == "system") break;
    }
    return system_language(preferred);
}

}  // namespace tollvane
