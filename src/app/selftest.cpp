/*
 * Builds the JSON self-test report and writes it to a path, and also describes the compiler and
 * target of this build. Data flows one way: selftest_report gathers the program, skill file,
 * profile store and Codex folder details into one ordered object, selftest_text turns that into
 * ASCII text, and selftest hands the text to the platform's file writer. An exception while the
 * skill section is built becomes an error entry in the report. The functions share no state, so
 * each can be called without the others.
 */
#include "app/selftest.h"

#include "codex/discovery.h"
#include "environment/app_paths.h"
#include "environment/constants.h"
#include "platform/platform.h"
#include "util/errors.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/utf8.h"

namespace tollvane {
namespace fs = std::filesystem;

std::string build_description() {
    // Clang defines __GNUC__ as well, so its test has to come before the GCC one.
    std::string compiler;
#if defined(__clang__)
    compiler = "Clang " __clang_version__;
#elif defined(__GNUC__)
    compiler = "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
               std::to_string(__GNUC_PATCHLEVEL__);
#if defined(__MINGW64__)
    compiler += " (MinGW-w64 " __MINGW64_VERSION_STR ")";
#endif
#elif defined(_MSC_VER)
    compiler = "MSVC " + std::to_string(_MSC_VER);
#else
    compiler = "unknown compiler";
#endif
    // _WIN32 is also defined for 64-bit Windows targets, so _WIN64 has to be tested first.
    std::string target;
#if defined(_WIN64)
    target = "x86_64-windows";
#elif defined(_WIN32)
    target = "x86-windows";
#elif defined(__x86_64__)
    target = "x86_64-linux";
#elif defined(__aarch64__)
    target = "aarch64";
#else
    target = "unknown target";
#endif
    // Takes the two-digit year out of the standard's date: 202002 / 100 is 2020, and 2020 % 100
    // gives 20.
    return compiler + ", C++" + std::to_string(__cplusplus / 100 % 100) + ", " + target;
}

FrontMatter check_front_matter(const std::string& text) {
    FrontMatter fm;
    if (!text.starts_with("---\n")) return fm;
    // The search starts just after the opening four characters. The closing marker needs its own
    // line break before it, so "---\n---\n" counts as having no front matter.
    const size_t close = text.find("\n---\n", 4);
    if (close == std::string::npos) return fm;
    // Neither the opening line's break nor the one before the closing marker is part of this text.
    const std::string inner = text.substr(4, close - 4);
    fm.has_frontmatter = true;
    fm.name_line_ok = inner.find(std::string("name: \"") + SKILL_NAME + "\"") != std::string::npos;
    size_t breaks = 0;
    for (char c : inner) breaks += c == '\n';
    // One break means exactly two lines, the name and the description; a description wrapped onto
    // a second line would make it 2 and fail.
    fm.description_single_line = breaks == 1;
    return fm;
}

std::optional<fs::path> selftest_path_from_args(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--selftest") continue;
        if (i + 1 < args.size()) return path_from_utf8(args[i + 1]);
        return fs::current_path() / "selftest.json";
    }
    return std::nullopt;
}

nlohmann::ordered_json selftest_report(const RuntimeInfo& info, const Env& env) {
    using json = nlohmann::ordered_json;
    // The ordered JSON type keeps keys in insertion order, so the statements below fix the layout
    // of the report.
    json report = json::object();
    report["version"] = APP_VERSION;
    report["packaged"] = info.packaged;
    report["resource_root"] = info.resource_root ? json(*info.resource_root) : json(nullptr);
    report["runtime"] = info.runtime;

    json skill = json::object();
    try {
        const std::string text = bundled_skill_text(env);
        const FrontMatter fm = check_front_matter(text);
        skill["path"] = native_path_text(resource_path(SKILL_BUNDLED, env));
        skill["chars"] = utf8_length(text);
        skill["has_frontmatter"] = fm.has_frontmatter;
        skill["name_line_ok"] = fm.name_line_ok;
        skill["description_single_line"] = fm.description_single_line;
    } catch (const std::exception& e) {
        // Drops fields filled in before the exception, so that a failed section holds the error
        // alone.
        skill = json::object();
        skill["error"] = error_text(e);
    }
    report["skill"] = skill;

    json store = json::object();
    const fs::path program = app_dir(env);
    store["app_dir"] = native_path_text(program);
    const fs::path folder = store_dir(env);
    store["path"] = native_path_text(folder / STORE_FILE_NAME);
    store["portable"] = path_compare_key(folder, env.case_insensitive_paths()) ==
                        path_compare_key(program, env.case_insensitive_paths());
    store["fallback_reason"] = STORE_FALLBACK_REASON;
    json former = json::array();
    for (const auto& f : former_store_files(env)) former.push_back(native_path_text(f));
    store["former_files"] = former;
    report["store"] = store;

    auto [best, candidates] = autodetect_codex_home(env);
    json home = json::object();
    home["best"] = best ? json(native_path_text(*best)) : json(nullptr);
    json list = json::array();
    for (const auto& c : candidates) list.push_back(native_path_text(c));
    home["candidates"] = list;
    report["codex_home"] = home;

    // Without a detected folder the "skill_installed" key is absent, not null.
    if (best) {
        auto [word, description] = skill_status(*best, env);
        report["skill_installed"] = json::array({word, description});
    }
    return report;
}

std::string selftest_text(const nlohmann::ordered_json& report) {
    // The third argument escapes non-ASCII characters. The replace handler substitutes invalid
    // UTF-8, where the default handler would throw and lose the whole report.
    const std::string text = report.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    return platform::is_windows() ? crlf_line_ends(text) : text;
}

void selftest(const fs::path& out, const RuntimeInfo& info, const Env& env) {
    platform::write_file(out, selftest_text(selftest_report(info, env)), false, false);
}

}  // namespace tollvane
