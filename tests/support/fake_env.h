#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "environment/env.h"

namespace tollvane::test {

// An Env whose every answer is set by the test. Unset variables are unset; the probe succeeds unless
// `probe_error` is set.
class FakeEnv : public Env {
public:
    std::map<std::string, std::string> vars;
    std::filesystem::path home_path;
    std::filesystem::path temp_path;
    std::filesystem::path exe_path;
    std::string host = "pc1";
    bool case_insensitive = false;
    // When set, write_probe throws this kind (a PermissionError stands for a read-only folder).
    bool probe_denied = false;
    // Replaces %LOCALAPPDATA% the way Windows would; empty leaves the text alone.
    bool expand_percent = false;

    std::optional<std::string> get(const std::string& name) const override;
    std::filesystem::path home() const override { return home_path; }
    std::filesystem::path temp_dir() const override { return temp_path; }
    std::filesystem::path executable() const override { return exe_path; }
    std::string host_name() const override { return host; }
    std::string expand_vars(const std::string& text) const override;
    void write_probe(const std::filesystem::path& file) const override;
    bool case_insensitive_paths() const override { return case_insensitive; }
};

}  // namespace tollvane::test
