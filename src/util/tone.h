#pragma once

namespace tollvane {

// What a status text tells at a glance. The layers below the window name the tone; ui/theme gives it
// its colour.
enum class Tone { ok, warn, notice, muted };

}  // namespace tollvane
