#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "util/errors.h"

namespace tollvane {

// A TOML document that does not parse; the message is the reader's description with line and column.
class TomlDecodeError : public ValueError {
public:
    using ValueError::ValueError;
    const char* kind() const noexcept override { return "TOMLDecodeError"; }
};

// Parses TOML 1.0 text (without byte-order mark) into nested JSON values: tables become objects,
// arrays arrays, strings, integers, floats and booleans themselves, and dates and times their TOML
// text. Key order inside an object is alphabetical (the reader does not keep document order).
nlohmann::ordered_json parse_toml(std::string_view text);

// True when the text parses.
bool toml_parses(std::string_view text);

}  // namespace tollvane
