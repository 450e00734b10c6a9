#include "util/toml_read.h"

#include <sstream>

// toml++ 3.3 asserts assumptions about its input that invalid text such as "[!]" or "[.]" breaks,
// then reports the error properly: a debug build must not abort there, and a clang build must not
// take the broken assumption as a promise to the optimiser (GCC has no such builtin).
#ifndef NDEBUG
#define TOML_ASSERT(expr) static_cast<void>(0)
#endif
#ifdef __clang__
#define __builtin_assume(...) static_cast<void>(0)
#endif
#include <toml++/toml.h>

#include "util/i18n.h"
#ifdef __clang__
#undef __builtin_assume
#endif

namespace tollvane {
namespace {

using json = nlohmann::ordered_json;

template <typename T>
std::string toml_text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

json convert(const toml::node& node) {
    if (auto* t = node.as_table()) {
        json obj = json::object();
        auto& members = obj.get_ref<json::object_t&>();
        members.reserve(t->size());
        // A table's keys are unique: appending skips ordered_map's linear search for an earlier one,
        // which made a config.toml with many [projects.…] tables quadratic to read.
        for (const auto& [k, v] : *t) members.emplace_back(std::string(k.str()), convert(v));
        return obj;
    }
    if (auto* a = node.as_array()) {
        json arr = json::array();
        auto& items = arr.get_ref<json::array_t&>();
        items.reserve(a->size());
        for (const auto& v : *a) items.push_back(convert(v));
        return arr;
    }
    if (auto* s = node.as_string()) return json(s->get());
    if (auto* i = node.as_integer()) return json(i->get());
    if (auto* f = node.as_floating_point()) return json(f->get());
    if (auto* b = node.as_boolean()) return json(b->get());
    if (auto* d = node.as_date()) return json(toml_text(d->get()));
    if (auto* tm = node.as_time()) return json(toml_text(tm->get()));
    if (auto* dt = node.as_date_time()) return json(toml_text(dt->get()));
    return json(nullptr);
}

}  // namespace

json parse_toml(std::string_view text) {
    try {
        const toml::table table = toml::parse(text);
        return convert(table);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        throw TomlDecodeError(
            std::string(e.description()) +
            arg(tv_tr("util", "（第 %1 行第 %2 欄）"), {std::to_string(where.line), std::to_string(where.column)}));
    }
}

bool toml_parses(std::string_view text) {
    try {
        (void)toml::parse(text);
        return true;
    } catch (const toml::parse_error&) {
        return false;
    }
}

}  // namespace tollvane
