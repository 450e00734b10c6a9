#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/errors.h"

namespace tollvane {

using ordered_json = nlohmann::ordered_json;

// Parses JSON text in time linear in its size, keeping member order. A syntax error throws
// JSONDecodeError saying where (line and column) and what was expected, never quoting the text.
ordered_json parse_json(std::string_view text);

// The name of a JSON value's kind as users read it ("物件" style names are for messages elsewhere):
// "object", "array", "string", "number", "boolean", "null".
std::string json_kind_name(const ordered_json& value);

}  // namespace tollvane
