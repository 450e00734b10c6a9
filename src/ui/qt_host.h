#pragma once

#include "switching/host.h"

class QWidget;

namespace tollvane {

class App;

// The Host of the real program: standard message boxes, a masked input box and the folder chooser,
// each titled with the program's name and placed over the open modal dialog, or over the main window
// when none is open. Log, busy state, refresh and URLs go to the main window.
class QtHost : public Host {
public:
    explicit QtHost(App& app) : app_(app) {}

    // The parent every box gets now.
    QWidget* box_parent() const;

    using Host::ask_yes_no;
    void log(const std::string& message) override;
    void info(const std::string& text) override;
    void warning(const std::string& text) override;
    void error(const std::string& text) override;
    bool ask_yes_no(const std::string& text, YesNoStyle style) override;
    bool ask_ok_cancel(const std::string& text) override;
    std::optional<std::string> ask_secret(const std::string& prompt, const std::string& initial) override;
    std::optional<std::filesystem::path> choose_folder(const std::string& title,
                                                       const std::filesystem::path& start) override;
    // The account chooser dialog over the main window.
    std::optional<std::string> choose_account(const ordered_json& accounts) override;
    void set_busy(bool busy) override;
    void refresh() override;
    void open_url(const std::string& url) override;

private:
    App& app_;
};

}  // namespace tollvane
