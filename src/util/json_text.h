#pragma once

#include <string>
#include <string_view>

#include "util/json_util.h"

namespace tollvane {

// Values read from Codex's files and from profiles.json are taken loosely: a text is itself, and a
// value that is null, false, zero or empty counts as not set and gives empty text. Other values give
// their JSON text ("true", "42", "1.5"). Endpoint records have a rule of their own (endpoint_text).
std::string json_text(const ordered_json& value);

// The member `key` of an object, nullptr when `object` is not an object or has no such member.
const ordered_json* json_member(const ordered_json& object, std::string_view key);

// json_text of a member; empty text when the member or the object is missing.
std::string member_text(const ordered_json& object, std::string_view key);

// A member that is a string, as it is; empty text for any other value or none (stored keys, settings).
std::string string_member(const ordered_json& object, std::string_view key);

// Whether a value counts as set: not null, false, zero or empty.
bool json_truthy(const ordered_json& value);

}  // namespace tollvane
