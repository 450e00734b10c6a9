#pragma once

#include "util/i18n.h"

namespace tollvane::test {

// English texts for the life of the object, Chinese again after it, as every other test expects.
class EnglishTexts {
public:
    EnglishTexts() { set_language(Language::english); }
    ~EnglishTexts() { set_language(Language::chinese); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;
};

}  // namespace tollvane::test
