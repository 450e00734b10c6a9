#pragma once

// What the commands decide and print, as pure functions: which endpoint or account a name means, what
// `status` and `list` show (as text and as JSON), and whether a model choice is one the chooser offers.
// Nothing here prints a key or a token: keys are only said to be stored or not.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codex/codex_state.h"
#include "endpoints/endpoints.h"
#include "store/store.h"
#include "switching/model_change.h"
#include "util/json_util.h"

namespace tollvane::cli {

// The endpoints a name or id from the command line means: the one with exactly that id; else every one
// whose name (or id, for one without a name) equals it, letter case ignored; else every one whose name
// begins with it. One is the target; several are ambiguous; none, no such endpoint.
EndpointList match_endpoints(const EndpointList& endpoints, std::string_view query);

// The remembered account an address names, letter case ignored, as the store spells it.
std::optional<std::string> match_account(const ordered_json& accounts, std::string_view email);

// One line per endpoint for the messages about a name: "  id  name".
std::string endpoint_lines(const EndpointList& endpoints);

// What keeps the files from doing what the tool says, as the status card words it: the profile rows,
// unreadable files, a login kept outside auth.json, and a change of the files left half done
// (`half_switched`, with `journal_problem` when known).
std::vector<std::string> status_problems(const CodexState& state, bool half_switched,
                                         const std::string& journal_problem);

std::string status_text(const CodexState& state, const std::vector<std::string>& problems);
ordered_json status_json(const CodexState& state, const std::vector<std::string>& problems,
                         const std::filesystem::path& store_file);

// `state` is null when no Codex home is known: nothing is marked as in use.
std::string list_text(const Store& store, const CodexState* state);
ordered_json list_json(const Store& store, const CodexState* state);

// Why `model` cannot take this choice, or empty text: a model outside the list where only the list
// may be chosen (a ChatGPT login), or an effort the model does not offer.
std::string model_choice_problem(const ModelChooserSetup& setup, const std::string& model,
                                 const std::optional<std::string>& effort);

// The effort written with `model`: the one given, else the one the chooser's list moves to for the model.
std::string chosen_effort(const ModelChooserSetup& setup, const std::string& model,
                          const std::optional<std::string>& effort);

}  // namespace tollvane::cli
