#include "net/json_reply.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "secrets/secrets.h"
#include "util/errors.h"
#include "util/i18n.h"

namespace tollvane {
namespace {

// Deeper JSON is refused: copying or printing a parsed value recurses once per level.
constexpr int JSON_MAX_DEPTH = 512;

const char* const NOT_JSON_MESSAGE = TV_NOOP("net", "伺服器回應不是合法 JSON。");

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

// A server that echoes the key (in an error object, a "whoami" member) must not get it shown, logged or
// stored.
void hide_sent_key(ordered_json& value, std::string_view key) {
    std::vector<ordered_json*> todo{&value};
    while (!todo.empty()) {
        ordered_json* node = todo.back();
        todo.pop_back();
        if (node->is_string()) {
            std::string& text = node->get_ref<std::string&>();
            if (text.find(key) != std::string::npos) text = hide_key(text, key);
        } else if (node->is_array()) {
            for (ordered_json& child : node->get_ref<ordered_json::array_t&>()) todo.push_back(&child);
        } else if (node->is_object()) {
            ordered_json::object_t& members = node->get_ref<ordered_json::object_t&>();
            const bool renamed = std::any_of(members.begin(), members.end(), [&](const auto& member) {
                return member.first.find(key) != std::string::npos;
            });
            if (renamed) {
                // Names are constant in place. Of two names that mask alike the first stays; the set keeps
                // this linear, where the object's own emplace would search every name.
                ordered_json::object_t masked;
                std::unordered_set<std::string> names;
                for (auto& [name, child] : members) {
                    std::string shown = hide_key(name, key);
                    if (names.insert(shown).second) masked.Container::emplace_back(std::move(shown), std::move(child));
                }
                members = std::move(masked);
            }
            for (auto& member : members) todo.push_back(&member.second);
        }
    }
}

}  // namespace

JsonFetch read_json_reply(std::string_view text, std::string_view sent_key) {
    JsonFetch result;
    if (nesting_depth(text, JSON_MAX_DEPTH) > JSON_MAX_DEPTH) {
        result.error =
            "ValueError: " + arg(tv_tr("net", "JSON 的巢狀超過 %1 層，不予讀取。"), {std::to_string(JSON_MAX_DEPTH)});
        return result;
    }
    // Not the library's own reader: its ordered objects look up every new key linearly, so a few MB of
    // one flat object take minutes of CPU that the shutdown cannot cut short.
    try {
        result.value = parse_json(text);
    } catch (const JSONDecodeError&) {
        result.error = tv_tr("net", NOT_JSON_MESSAGE);
        return result;
    }
    if (!sent_key.empty()) hide_sent_key(*result.value, sent_key);
    return result;
}

}  // namespace tollvane
