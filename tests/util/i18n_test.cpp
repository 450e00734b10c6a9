/*
 * Pins down how the interface language is chosen, in stages. posix_ui_languages turns four locale
 * strings into an ordered list, system_language maps such a list to Chinese or English, and
 * choose_language puts three words ahead of that result. The tables pass their inputs as
 * arguments, without setting the machine's own locale variables. The remaining tests cover
 * language words, placeholder filling and text that has no translation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/i18n.h"

namespace tollvane {
namespace {

TEST(Language, SystemLanguageFollowsTheFirstPreferred) {
    struct Case {
        std::vector<std::string> preferred;
        Language language;
    };
    // No usable preference (an empty list, an empty name, C or POSIX) means Chinese, while a real
    // locale other than Chinese, such as ja-JP, means English.
    const Case cases[] = {
        {{}, Language::chinese},
        {{""}, Language::chinese},
        {{"C"}, Language::chinese},
        {{"POSIX"}, Language::chinese},
        {{"C.UTF-8"}, Language::chinese},
        {{"zh_TW.UTF-8"}, Language::chinese},
        {{"zh-Hans-CN", "en-US"}, Language::chinese},  // any Chinese variant
        {{"zh_HK"}, Language::chinese},
        {{"en-US", "zh-TW"}, Language::english},  // the first one decides
        {{"en_GB.UTF-8"}, Language::english},
        {{"ja-JP"}, Language::english},
        {{"de_DE@euro"}, Language::english},
    };
    for (const Case& c : cases) {
        // front() on an empty vector is undefined, so the empty list gets a label of its own.
        SCOPED_TRACE(c.preferred.empty() ? std::string("(none)") : c.preferred.front());
        EXPECT_EQ(system_language(c.preferred), c.language);
    }
}

TEST(Language, PosixVariablesInGettextsOrder) {
    struct Case {
        const char *language, *lc_all, *lc_messages, *lang;
        std::vector<std::string> preferred;
    };
    // The first non-empty of lc_all, lc_messages and lang is the locale, and LANGUAGE's
    // colon-separated names go before it: "fr:en" with de_DE.UTF-8 gives fr, en, de_DE.UTF-8. With
    // nothing set the list holds one empty name.
    const Case cases[] = {
        {"", "", "", "", {""}},
        {"", "", "", "en_US.UTF-8", {"en_US.UTF-8"}},
        {"", "", "zh_TW.UTF-8", "en_US.UTF-8", {"zh_TW.UTF-8"}},
        {"", "de_DE.UTF-8", "zh_TW.UTF-8", "en_US.UTF-8", {"de_DE.UTF-8"}},
        {"fr:en", "", "", "de_DE.UTF-8", {"fr", "en", "de_DE.UTF-8"}},
        // LANGUAGE counts for nothing under the C locale.
        {"en", "", "", "C.UTF-8", {"C.UTF-8"}},
        {"en", "", "", "", {""}},
        {"en::zh", "POSIX", "", "", {"POSIX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.lc_all + "|" + c.lc_messages + "|" + c.lang);
        const std::vector<std::string> preferred = posix_ui_languages(c.language, c.lc_all, c.lc_messages, c.lang);
        EXPECT_EQ(preferred, c.preferred);
    }
    // The two together: the C locale is Chinese whatever LANGUAGE asks for.
    EXPECT_EQ(system_language(posix_ui_languages("en", "", "", "C")), Language::chinese);
    // Here LANGUAGE does count, since the locale is a real one, and its first name, en, decides.
    EXPECT_EQ(system_language(posix_ui_languages("en:zh_TW", "", "", "zh_TW.UTF-8")), Language::english);
}

TEST(Language, OptionThenEnvironmentThenSettingThenSystem) {
    const std::vector<std::string> english_system = {"en-US"};
    const std::vector<std::string> chinese_system = {"zh-TW"};
    struct Case {
        const char *option, *env, *setting;
        // Refers to one of the two lists above; the trace below calls front() on it, so it must
        // not be empty.
        const std::vector<std::string>& preferred;
        Language language;
    };
    // Case and surrounding spaces do not matter in a word, as "EN" and " english " show.
    const Case cases[] = {
        {"", "", "", english_system, Language::english},
        {"", "", "", chinese_system, Language::chinese},
        {"", "", "zh", english_system, Language::chinese},
        {"", "en", "zh", chinese_system, Language::english},
        {"zh", "en", "en", english_system, Language::chinese},
        {"EN", "", "", chinese_system, Language::english},
        {" english ", "", "", chinese_system, Language::english},
        {"zh-TW", "", "", english_system, Language::chinese},
        // "system" goes straight to the system's language, past what comes after it.
        {"system", "zh", "zh", english_system, Language::english},
        {"", "system", "en", chinese_system, Language::chinese},
        // A word that names no language passes to the next.
        {"", "klingon", "en", chinese_system, Language::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "|" + c.env + "|" + c.setting + "|" + c.preferred.front());
        EXPECT_EQ(choose_language(c.option, c.env, c.setting, c.preferred), c.language);
    }
}

TEST(Language, WordsRoundTrip) {
    for (const Language language : {Language::chinese, Language::english})
        EXPECT_EQ(parse_language(language_word(language)), language);
    // The result is the same for "system" as for an unknown word, yet choose_language treats them
    // differently: "system" ends the search, "klingon" does not.
    EXPECT_EQ(parse_language("system"), std::nullopt);
    EXPECT_EQ(parse_language(""), std::nullopt);
    EXPECT_EQ(parse_language("fr"), std::nullopt);
}

TEST(Language, ArgumentsFillInOnePass) {
    EXPECT_EQ(arg("%2 then %1", {"a", "b"}), "b then a");
    // An argument's own placeholder is not filled in again.
    EXPECT_EQ(arg("%1/%2", {"%2", "x"}), "%2/x");
    // Missing arguments, %0 and a trailing % stay as they are.
    EXPECT_EQ(arg("%1 %3 %0 100%", {"a"}), "a %3 %0 100%");
    EXPECT_EQ(arg("中文%1。", {"Key"}), "中文Key。");
}

TEST(Language, UntranslatedTextIsItsSource) {
    set_language(Language::english);
    EXPECT_EQ(tv_tr("no such context", "沒有翻譯的文字"), "沒有翻譯的文字");
    // The language outlives the test, so it is set back for those that follow; EXPECT_EQ, unlike
    // ASSERT_EQ, lets this line run after a mismatch.
    set_language(Language::chinese);
}

}  // namespace
}  // namespace tollvane
