#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tollvane {

// What the start-up and folder logic asks of its surroundings. The default answers come from the
// system; tests override single answers to drive every branch without touching the real user's
// folders (root ignores permission bits, so an unwritable program folder can only be faked here).
class Env {
public:
    virtual ~Env() = default;

    virtual std::optional<std::string> get(const std::string& name) const;
    virtual std::filesystem::path home() const;
    virtual std::filesystem::path temp_dir() const;
    virtual std::filesystem::path executable() const;
    // Where shipped read-only files are. A build and an installed copy both read them from the
    // program folder; only a self-unpacking package would differ.
    virtual std::filesystem::path resource_root() const;
    virtual std::string host_name() const;
    virtual std::string expand_vars(const std::string& text) const;
    // Creates the empty file and deletes it again; throws when either step fails.
    virtual void write_probe(const std::filesystem::path& file) const;
    // Windows compares paths without regard to letter case.
    virtual bool case_insensitive_paths() const;

    // The value of a variable when it is set and not empty.
    std::optional<std::string> get_nonempty(const std::string& name) const;

    static const Env& system();
};

}  // namespace tollvane
