#pragma once

// The decisions behind the model chooser: in which modes it opens, what it offers, and what "套用"
// writes into config.toml and remembers for the next switch to the same mode or endpoint.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "endpoints/model_catalog.h"
#include "switching/session.h"

namespace tollvane {

// Everything the chooser shows, fixed when it opens.
struct ModelChooserSetup {
    Mode mode = Mode::unknown;
    std::string endpoint_id;  // mode endpoint with a matched endpoint; else empty
    std::string place;        // the mode's label, or the endpoint's name
    std::string model;        // current model and effort
    std::string effort;
    std::string default_model;  // what "用預設" offers
    std::string default_effort;
    bool typed_ids = true;  // false in mode chatgpt: only Codex's own list can be chosen
    ModelCatalog catalog;
    std::vector<std::string> choices;  // the model drop-down
    std::vector<std::string> efforts;  // the effort drop-down and its value
    std::string effort_value;
};

// The chooser's note under its heading.
std::string chooser_note(const ModelChooserSetup& setup);

// "更換模型…": what the chooser shows, or nullopt after the information box when there is no mode to
// change the model of.
std::optional<ModelChooserSetup> model_chooser_setup(Session& session);

// The effort list and effort a model gets when the model field changes to `model_text`.
std::pair<std::vector<std::string>, std::string> linked_effort(const ModelCatalog& catalog,
                                                               const std::string& model_text,
                                                               const std::string& effort);

// "用預設": the default model and the effort that fits it.
std::pair<std::string, std::string> default_choice(const ModelChooserSetup& setup);

// "套用": writes model and effort (both trimmed) into config.toml and remembers them, logs, closes the
// dialog (`close`), refreshes and confirms. False when the dialog must stay open: an empty model, or a
// config.toml that cannot be written (then nothing is remembered).
bool apply_model_choice(Session& session, const ModelChooserSetup& setup, const std::string& model,
                        const std::string& effort, const std::function<void()>& close);

}  // namespace tollvane
