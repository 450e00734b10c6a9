/*
 * Reads loosely typed JSON values as text. The truth test decides whether a value counts as set,
 * and the text conversion relies on it; the member helpers add a lookup that tolerates a missing
 * key or a value that is no object.
 */
#include "util/json_text.h"

namespace tollvane {

bool json_truthy(const ordered_json& value) {
    switch (value.type()) {
        case ordered_json::value_t::null:
            return false;
        case ordered_json::value_t::boolean:
            return value.get<bool>();
        case ordered_json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case ordered_json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case ordered_json::value_t::number_float:
            return value.get<double>() != 0.0;
        // Only emptiness counts, so the strings "0" and "false" are set, as is an array like [0]
        // below.
        case ordered_json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case ordered_json::value_t::array:
        case ordered_json::value_t::object:
            return !value.empty();
        default:
            return false;
    }
}

std::string json_text(const ordered_json& value) {
    if (!json_truthy(value)) return {};
    // Strings leave before dump, which would put quotes around them and escape their contents.
    if (value.is_string()) return value.get<std::string>();
    // Invalid UTF-8 cannot be in a parsed document; replace rather than throw if a caller built one.
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The pointer refers into the object and lasts only until that member is moved or destroyed. A
// member holding JSON null gives a non-null pointer.
const ordered_json* json_member(const ordered_json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string string_member(const ordered_json& object, std::string_view key) {
    const ordered_json* value = json_member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::string member_text(const ordered_json& object, std::string_view key) {
    const ordered_json* value = json_member(object, key);
    return value ? json_text(*value) : std::string();
}

}  // namespace tollvane
