#pragma once

#include <string_view>

#include "environment/env.h"
#include "util/i18n.h"

namespace tollvane {

// The language of this start: `option` (--lang; empty when not given), then TOLLVANE_LANG, then the
// 設定 page's stored choice, then the system's UI languages.
Language program_language(std::string_view option, std::string_view setting, const Env& env = Env::system());

}  // namespace tollvane
