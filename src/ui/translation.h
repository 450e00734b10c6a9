#pragma once

#include "util/i18n.h"

namespace tollvane {

// Puts the window in `language`: the Qt-free layers' texts (util/i18n.h) and, for English, the
// translator of the window's tr() texts, read from the .qm compiled in. Once, before the first widget.
void use_window_language(Language language);

}  // namespace tollvane
