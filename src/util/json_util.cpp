#include "util/json_util.h"

namespace tollvane {

ordered_json parse_json(std::string_view text) {
    try {
        return ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw JSONDecodeError(e.what());
    }
}

std::string json_kind_name(const ordered_json& value) {
    switch (value.type()) {
        case ordered_json::value_t::object:
            return "object";
        case ordered_json::value_t::array:
            return "array";
        case ordered_json::value_t::string:
            return "string";
        case ordered_json::value_t::boolean:
            return "boolean";
        case ordered_json::value_t::null:
            return "null";
        default:
            return "number";
    }
}

}  // namespace tollvane
