#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_util.h"

namespace tollvane {

// One model Codex offers, with the reasoning efforts it supports.
struct CatalogEntry {
    std::string slug;
    std::vector<std::string> efforts;
    std::string default_effort;

    bool operator==(const CatalogEntry&) const = default;
};
using ModelCatalog = std::vector<CatalogEntry>;

// The general effort list, for models whose efforts are unknown.
inline constexpr std::array<std::string_view, 4> EFFORTS = {"low", "medium", "high", "xhigh"};
std::vector<std::string> general_efforts();

// Used whenever Codex's model cache yields nothing (fresh copies).
ModelCatalog FALLBACK_MODEL_CATALOG();

// Case-insensitive search for fragments of model ids that are not chat models (embeddings, speech,
// images, moderation, ...). Use with std::regex_search.
const std::regex& NON_CHAT_MODEL_RE();
bool is_non_chat_model(const std::string& model_id);

// The models Codex lists in its menu, from models_cache.json in the Codex home, the default model
// first; the fallback catalogue when the cache gives none. Never throws.
ModelCatalog codex_model_catalog(const std::filesystem::path& codex_home);

// Catalogue slugs, then the fetched models, then the current one; empty values and repeats dropped.
std::vector<std::string> model_choices(const ModelCatalog& catalog,
                                       const std::optional<std::vector<std::string>>& fetched,
                                       std::string_view current);

// The efforts to offer for a model: its own, or the general list when the catalogue does not know it.
std::vector<std::string> efforts_for(const ModelCatalog& catalog, std::string_view slug);

// An effort the model accepts: the wanted one, else "high", else the model's default, else its first.
std::string fit_effort(const ModelCatalog& catalog, std::string_view slug, std::string_view wanted);

// The chat model ids of an endpoint's /models reply: the default model first, then codex models, then
// the rest, each group newest version first.
std::vector<std::string> chat_models(const ordered_json& reply);

// The model to preselect from an ordered list.
std::string preferred_model(const std::vector<std::string>& models, std::string_view fallback);

}  // namespace tollvane
