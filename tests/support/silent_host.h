#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "switching/host.h"
#include "switching/session.h"

namespace tollvane::test {

// Shows nothing and answers every question with no or cancel; `refresh` refreshes `session` when one is
// set. For programs that run the workflows with nobody at the screen: benchmarks and the crash child.
class SilentHost : public Host {
public:
    Session* session = nullptr;
    void log(const std::string&) override {}
    void info(const std::string&) override {}
    void warning(const std::string&) override {}
    void error(const std::string&) override {}
    bool ask_yes_no(const std::string&, YesNoStyle) override { return false; }
    bool ask_ok_cancel(const std::string&) override { return false; }
    std::optional<std::string> ask_secret(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::filesystem::path> choose_folder(const std::string&, const std::filesystem::path&) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_account(const ordered_json&) override { return std::nullopt; }
    void set_busy(bool) override {}
    void refresh() override {
        if (session) session->refresh();
    }
    void open_url(const std::string&) override {}
};

}  // namespace tollvane::test
