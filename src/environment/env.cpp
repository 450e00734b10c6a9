/*
 * Answers Env's questions by passing them to the platform layer. The members call each other
 * through virtual functions, so overriding get also changes get_nonempty, and overriding
 * executable also moves resource_root, which is derived from it by app_dir.
 */
#include "environment/env.h"

#include "environment/app_paths.h"
#include "platform/platform.h"

namespace tollvane {

std::optional<std::string> Env::get(const std::string& name) const { return platform::get_env(name); }
std::filesystem::path Env::home() const { return platform::home_dir(); }
std::filesystem::path Env::temp_dir() const { return platform::temp_dir(); }
std::filesystem::path Env::executable() const { return platform::executable_path(); }
std::filesystem::path Env::resource_root() const { return app_dir(*this); }
std::string Env::host_name() const { return platform::host_name(); }
std::string Env::expand_vars(const std::string& text) const { return platform::expand_env_vars(text); }
bool Env::case_insensitive_paths() const { return platform::is_windows(); }

void Env::write_probe(const std::filesystem::path& file) const {
    platform::write_file(file, {}, false, false);
    platform::remove_file(file);
}

std::optional<std::string> Env::get_nonempty(const std::string& name) const {
    auto v = get(name);
    if (!v || v->empty()) return std::nullopt;
    return v;
}

const Env& Env::system() {
    // Built on the first call and shared from then on, so returned references stay valid until the
    // program's static objects are destroyed.
    static const Env env;
    return env;
}

}  // namespace tollvane
