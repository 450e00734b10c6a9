#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "environment/env.h"

namespace tollvane {

// The parts of the report that only the executable knows (toolkit version, how it was shipped).
struct RuntimeInfo {
    bool packaged = false;
    std::optional<std::string> resource_root;  // only for a self-unpacking package
    std::string runtime;
};

// Compiler, language level and target of this build, e.g. "GCC 12.2.0, C++20, x86_64-linux".
std::string build_description();

// Results of the shipped skill file's front-matter tests.
struct FrontMatter {
    bool has_frontmatter = false;
    bool name_line_ok = false;
    bool description_single_line = false;
};
FrontMatter check_front_matter(const std::string& text);

// Finds "--selftest" among the arguments (first occurrence); the argument after it is the path,
// whatever it looks like; without one, "selftest.json" in the current folder.
std::optional<std::filesystem::path> selftest_path_from_args(const std::vector<std::string>& args);

nlohmann::ordered_json selftest_report(const RuntimeInfo& info, const Env& env = Env::system());

// Pure-ASCII JSON, two blanks of indentation, the platform's line ends, no final line end.
std::string selftest_text(const nlohmann::ordered_json& report);

// Writes the report; every failure except reading the skill file propagates.
void selftest(const std::filesystem::path& out, const RuntimeInfo& info, const Env& env = Env::system());

}  // namespace tollvane
