/*
 * Collects the sources for the interface language and leaves the choice to choose_language; an
 * unset TOLLVANE_LANG becomes empty text.
 */
#include "environment/language.h"

#include "platform/platform.h"

namespace tollvane {

Language program_language(std::string_view option, std::string_view setting, const Env& env) {
    const std::string from_env = env.get("TOLLVANE_LANG").value_or("");
    return choose_language(option, from_env, setting, platform::preferred_ui_languages());
}

}  // namespace tollvane
