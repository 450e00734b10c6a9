#include "net/json_reply.h"

#include <algorithm>

#include "util/errors.h"

namespace tollvane {
namespace {

// Deeper JSON is refused: copying or printing a parsed value recurses once per level.
constexpr int JSON_MAX_DEPTH = 512;

const char* const NOT_JSON_MESSAGE = "伺服器回應不是合法 JSON。";

// Deepest nesting of arrays and objects, counted outside strings; stops counting past `cap`.
int nesting_depth(std::string_view text, int cap) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > cap) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

JsonFetch read_json_reply(std::string_view text) {
    JsonFetch result;
    if (nesting_depth(text, JSON_MAX_DEPTH) > JSON_MAX_DEPTH) {
        result.error = "ValueError: JSON 的巢狀超過 " + std::to_string(JSON_MAX_DEPTH) + " 層，不予讀取。";
        return result;
    }
    // Not the library's own reader: its ordered objects look up every new key linearly, so a few MB of
    // one flat object take minutes of CPU that the shutdown cannot cut short.
    try {
        result.value = parse_json(text);
    } catch (const JSONDecodeError&) {
        result.error = NOT_JSON_MESSAGE;
    }
    return result;
}

}  // namespace tollvane
