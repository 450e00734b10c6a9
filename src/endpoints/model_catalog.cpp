/*
 * Works out which models and reasoning efforts can be offered, and which to pick when a wish
 * cannot be met. codex_model_catalog supplies the catalog from the local cache or a built-in list,
 * and model_choices, efforts_for and fit_effort look things up in it. chat_models separately
 * filters and sorts a server's model list, whose order preferred_model depends on for a sensible
 * pick. Apart from one compiled pattern, no state is kept between calls.
 */
#include "endpoints/model_catalog.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "endpoints/endpoints.h"
#include "environment/text_file.h"
#include "util/json_text.h"
#include "util/utf8.h"

namespace tollvane {
namespace {

bool contains_effort(const std::vector<std::string>& options, std::string_view effort) {
    return std::find(options.begin(), options.end(), effort) != options.end();
}

// An exception while reading or parsing, a wrong shape and a cache without listed models all end
// in an empty catalog, which codex_model_catalog takes as the sign to use the fallback.
ModelCatalog read_model_cache(const std::filesystem::path& codex_home) {
    ModelCatalog catalog;
    ordered_json doc;
    try {
        const std::string bytes = read_bytes(codex_home / "models_cache.json");
        // Codex writes the cache without a byte-order mark; one there means the file is not Codex's.
        if (bytes.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(bytes)) return catalog;
        doc = parse_json(bytes);
    } catch (const std::exception&) {
        return catalog;
    }
    const ordered_json* models = json_member(doc, "models");
    if (!models || !models->is_array()) return catalog;
    for (const auto& model : *models) {
        if (!model.is_object()) continue;
        const ordered_json* visibility = json_member(model, "visibility");
        if (!visibility || *visibility != "list") continue;
        std::string slug = member_text(model, "slug");
        if (slug.empty()) continue;
        CatalogEntry entry{std::move(slug), {}, member_text(model, "default_reasoning_level")};
        if (const ordered_json* levels = json_member(model, "supported_reasoning_levels"); levels && levels->is_array())
            for (const auto& level : *levels)
                if (std::string effort = member_text(level, "effort"); !effort.empty())
                    entry.efforts.push_back(std::move(effort));
        if (entry.efforts.empty()) entry.efforts = general_efforts();
        // This default need not be among the entry's efforts, which is why fit_effort checks for
        // membership before using it.
        if (entry.default_effort.empty()) entry.default_effort = "medium";
        catalog.push_back(std::move(entry));
    }
    return catalog;
}

// A version number of any length, compared by value.
struct Number {
    std::string digits;  // without leading zeros; empty for 0
    bool operator<(const Number& other) const {
        // Without leading zeros, more digits means a larger number, so length decides first and
        // the text breaks ties: "10" beats "9", which a plain text comparison would get wrong. No
        // conversion means no overflow.
        return std::make_tuple(digits.size(), std::string_view(digits)) <
               std::make_tuple(other.digits.size(), std::string_view(other.digits));
    }
    bool operator==(const Number&) const = default;
};

// Reads a run of digits at `pos`; nullopt when there is none.
std::optional<Number> read_number(std::string_view text, size_t& pos) {
    const size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
    std::string_view digits = text.substr(start, pos - start);
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    return Number{std::string(digits)};
}

// "gpt-" or "o", a major version and optionally "." and a minor one; 0.0 for other ids.
std::pair<Number, Number> model_version(std::string_view id) {
    size_t pos = 0;
    if (id.starts_with("gpt-"))
        pos = 4;
    else if (id.starts_with("o"))
        pos = 1;
    else
        return {};
    const std::optional<Number> major = read_number(id, pos);
    if (!major) return {};
    Number minor;
    if (pos < id.size() && id[pos] == '.') {
        // A copy of the position, since read_number moves it. "gpt-5.6-luna" gives 5 and 6;
        // "gpt-4o" has no dot after the 4 and gives 4 and 0, as does a dot without digits.
        size_t after_dot = pos + 1;
        if (std::optional<Number> m = read_number(id, after_dot)) minor = *m;
    }
    return {*major, minor};
}

int model_group(std::string_view id) {
    // The lower group sorts first in chat_models, so the default model leads whatever its version.
    if (id == NODE_DEFAULT_MODEL) return 0;
    if (id.find("codex") != std::string_view::npos) return 1;
    return 2;
}

}  // namespace

std::vector<std::string> general_efforts() { return {EFFORTS.begin(), EFFORTS.end()}; }

ModelCatalog FALLBACK_MODEL_CATALOG() {
    // These entries all list "high", the default effort, so with this catalog fit_effort settles
    // on it when a listed model lacks the wanted effort.
    return {
        {"gpt-5.6-luna", {"low", "medium", "high", "xhigh", "max"}, "medium"},
        {"gpt-5.6-sol", {"low", "medium", "high", "xhigh", "max", "ultra"}, "low"},
        {"gpt-5.6-terra", {"low", "medium", "high", "xhigh", "max", "ultra"}, "medium"},
        {"gpt-6-astra", {"low", "medium", "high", "xhigh", "max", "ultra"}, "low"},
    };
}

const std::regex& NON_CHAT_MODEL_RE() {
    static const std::regex re(
        "embedding|tts|whisper|transcribe|image|realtime|ocr|bge-|translategemma|diarize|moderation|dall-e|davinci|"
        "babbage|sora|audio|search-preview",
        std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
    return re;
}

bool is_non_chat_model(const std::string& model_id) { return std::regex_search(model_id, NON_CHAT_MODEL_RE()); }

ModelCatalog codex_model_catalog(const std::filesystem::path& codex_home) {
    ModelCatalog catalog = read_model_cache(codex_home);
    if (catalog.empty()) catalog = FALLBACK_MODEL_CATALOG();
    // Moves the default model to the front and keeps the others in their order; a catalog without
    // it is unchanged.
    std::stable_partition(catalog.begin(), catalog.end(),
                          [](const CatalogEntry& e) { return e.slug == NODE_DEFAULT_MODEL; });
    return catalog;
}

std::vector<std::string> model_choices(const ModelCatalog& catalog,
                                       const std::optional<std::vector<std::string>>& fetched,
                                       std::string_view current) {
    std::vector<std::string> out;
    std::set<std::string, std::less<>> seen;
    // The first appearance fixes the place, so catalog models precede fetched ones. The current
    // model is taken last and thus stays selectable even when neither list has it.
    auto take = [&](std::string_view value) {
        if (value.empty() || seen.contains(value)) return;
        seen.emplace(value);
        out.emplace_back(value);
    };
    for (const auto& entry : catalog) take(entry.slug);
    if (fetched)
        for (const auto& model : *fetched) take(model);
    take(current);
    return out;
}

std::vector<std::string> efforts_for(const ModelCatalog& catalog, std::string_view slug) {
    for (const auto& entry : catalog)
        if (entry.slug == slug) return entry.efforts;
    return general_efforts();
}

// Tries the wanted effort, the general default, the model's own default and then the first option.
// With the fallback catalog, going from gpt-5.6-sol at "ultra" to gpt-5.6-luna gives "high". Only
// an empty option list lets an unsupported wish through.
std::string fit_effort(const ModelCatalog& catalog, std::string_view slug, std::string_view wanted) {
    const std::vector<std::string> options = efforts_for(catalog, slug);
    if (contains_effort(options, wanted)) return std::string(wanted);
    if (contains_effort(options, NODE_DEFAULT_EFFORT)) return std::string(NODE_DEFAULT_EFFORT);
    for (const auto& entry : catalog)
        if (entry.slug == slug && contains_effort(options, entry.default_effort)) return entry.default_effort;
    return options.empty() ? std::string(wanted) : options.front();
}

std::vector<std::string> chat_models(const ordered_json& reply) {
    std::vector<std::string> ids;
    const ordered_json* data = json_member(reply, "data");
    if (!data || !data->is_array()) return ids;
    for (const auto& item : *data) {
        const ordered_json* id = json_member(item, "id");
        if (!id || !id->is_string()) continue;
        const std::string& text = id->get_ref<const std::string&>();
        if (text.empty() || is_non_chat_model(text)) continue;
        ids.push_back(text);
    }
    struct Keyed {
        int group;
        std::pair<Number, Number> version;
        std::string id;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(ids.size());
    // Braced initialisers are evaluated left to right, so group and version are read from the id
    // before it is moved away. Reordering the members of Keyed would break this.
    for (auto& id : ids) keyed.push_back({model_group(id), model_version(id), std::move(id)});
    // Orders by group, then version, then name: "gpt-5-codex" comes before "gpt-5.10", which comes
    // before "gpt-5.9". Repeated ids are kept here.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.group != b.group) return a.group < b.group;
        if (!(a.version == b.version)) return b.version < a.version;  // newest first
        return a.id < b.id;
    });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.id));
    return out;
}

std::string preferred_model(const std::vector<std::string>& models, std::string_view fallback) {
    if (std::find(models.begin(), models.end(), NODE_DEFAULT_MODEL) != models.end())
        return std::string(NODE_DEFAULT_MODEL);
    // Takes the first match, so with a list from chat_models this is the codex model with the
    // highest version whose id contains neither "max" nor "pro".
    for (const auto& id : models)
        if (id.find("codex") != std::string::npos && id.find("max") == std::string::npos &&
            id.find("pro") == std::string::npos)
            return id;
    return models.empty() ? std::string(fallback) : models.front();
}

}  // namespace tollvane
