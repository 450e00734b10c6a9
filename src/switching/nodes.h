#pragma once

// What the accounts-and-nodes page lists and what its row buttons do: every saved ChatGPT account, the
// account signed in but not remembered, the stored OpenAI key and every endpoint record, each with its
// lines and buttons. The page draws the rows; the operations run over the session, so every text and
// every rule runs headless.

#include <optional>
#include <string>
#include <vector>

#include "codex/codex_state.h"
#include "store/store.h"
#include "switching/session.h"
#include "util/i18n.h"

namespace tollvane {

inline constexpr std::string_view NO_ENTITIES = TV_NOOP("switching", "還沒有記住任何帳號或節點。");

// What a row's button does; `arg` of the button says with which account or endpoint.
enum class EntityAction { forget_account, remember_current_account, forget_openai_key, edit_endpoint, delete_endpoint };

struct EntityButton {
    std::string caption;
    EntityAction action;
    std::string arg;  // e-mail address or endpoint id; empty for the others
    bool primary = false;
};

struct EntityLine {
    std::string text;
    bool mono = false;
};

struct EntityRow {
    std::string title;
    std::optional<Mode> badge_mode;  // the mode whose colours the " 使用中 " badge takes; none: no badge
    std::vector<EntityLine> lines;
    std::vector<EntityButton> buttons;
};

// The rows in order: saved accounts, the account signed in but not remembered, the OpenAI key, the
// endpoints. `state` is the current state or null; `quota_for` tells a rejected key.
std::vector<EntityRow> entity_rows(const Store& store, const CodexState* state, const QuotaLookup& quota_for);

// Forgets a saved account after the user confirms; Codex's own login stays.
void forget_account(Session& session, const std::string& email);

// Saves the account signed in now (also one on the forgotten list), then refreshes.
void remember_current_account(Session& session);

// Clears the stored OpenAI key after the user confirms; auth.json stays.
void forget_openai_key(Session& session);

}  // namespace tollvane
