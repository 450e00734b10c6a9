#pragma once

// Small Codex homes for tests and pictures: auth.json and config.toml the way Codex writes them.
// Header-only, so that the core tests, the UI tests and the screenshot program can all use it.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "endpoints/web_addresses.h"
#include "util/base64.h"
#include "util/json_util.h"
#include "util/paths.h"

namespace tollvane::test {

// An identity token with the given claims and a dummy signature (nothing checks signatures).
inline std::string fake_jwt(const ordered_json& claims) {
    std::string payload = base64url_encode(claims.dump());
    while (!payload.empty() && payload.back() == '=') payload.pop_back();
    return "eyJhbGciOiJub25lIn0." + payload + ".c2ln";
}

inline void write_codex_file(const std::filesystem::path& home, const char* name, const std::string& text) {
    std::filesystem::create_directories(home);
    std::ofstream out(home / name, std::ios::binary | std::ios::trunc);
    out << text;
}

// auth.json of a ChatGPT login; `refresh` stands for the token Codex renews.
inline ordered_json chatgpt_auth(const std::string& email, const std::string& plan,
                                 const std::string& refresh = "rt-1") {
    ordered_json claims = {{"email", email}, {"exp", 4102444800}};
    claims[std::string(OPENAI_AUTH_CLAIM)] = {{"chatgpt_plan_type", plan}};
    ordered_json auth = ordered_json::object();
    auth["auth_mode"] = "chatgpt";
    auth["OPENAI_API_KEY"] = nullptr;
    auth["tokens"] = {{"id_token", fake_jwt(claims)},
                      {"access_token", "at-" + refresh},
                      {"refresh_token", refresh},
                      {"account_id", "acct-1"}};
    auth["last_refresh"] = "2025-01-01T00:00:00Z";
    return auth;
}

// A ChatGPT login whose identity token has a header as real ones do ({"alg":"RS256","typ":"JWT"});
// fake_jwt's short test header is below the length the credential scan looks for.
inline ordered_json real_login(const std::string& email) {
    ordered_json auth = chatgpt_auth(email, "plus");
    const std::string token = auth["tokens"]["id_token"];
    auth["tokens"]["id_token"] = "eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9" + token.substr(token.find('.'));
    return auth;
}

inline void write_chatgpt_login(const std::filesystem::path& home, const std::string& email, const std::string& plan,
                                const std::string& refresh = "rt-1") {
    write_codex_file(home, "auth.json", chatgpt_auth(email, plan, refresh).dump(2));
}

inline void write_api_key(const std::filesystem::path& home, const std::string& key) {
    ordered_json auth = ordered_json::object();
    auth["auth_mode"] = "apikey";
    auth["OPENAI_API_KEY"] = key;
    write_codex_file(home, "auth.json", auth.dump(2));
}

// config.toml pointing Codex at `base_url` through provider `provider`.
inline std::string provider_config(const std::string& provider, const std::string& base_url, const std::string& model,
                                   const std::string& effort, const std::string& extra_table_lines = {}) {
    std::string text = "model_provider = \"" + provider + "\"\n";
    if (!model.empty()) text += "model = \"" + model + "\"\n";
    if (!effort.empty()) text += "model_reasoning_effort = \"" + effort + "\"\n";
    text += "\n[model_providers." + provider + "]\n";
    text += extra_table_lines;
    text += "base_url = \"" + base_url + "\"\nwire_api = \"responses\"\n";
    return text;
}

}  // namespace tollvane::test
