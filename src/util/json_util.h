#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/errors.h"

namespace tollvane {

using ordered_json = nlohmann::ordered_json;

// Parses JSON text; a syntax error throws JSONDecodeError with the reader's message.
ordered_json parse_json(std::string_view text);

// The name of a JSON value's kind as users read it ("物件" style names are for messages elsewhere):
// "object", "array", "string", "number", "boolean", "null".
std::string json_kind_name(const ordered_json& value);

}  // namespace tollvane
