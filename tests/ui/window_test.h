#pragma once

#include <QLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "endpoints/endpoints.h"
#include "store/store.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/nodes_page.h"
#include "ui/settings_page.h"
#include "ui/skill_page.h"
#include "ui/switch_page.h"
#include "ui/ui_test_util.h"

namespace tollvane::test {

// The Switch page's mode cards, in grid order.
inline std::vector<ModeCard*> mode_cards_of(QWidget& switch_page) {
    std::vector<ModeCard*> out;
    QLayout* grid = child(switch_page, QStringLiteral("btn_grid"))->layout();
    for (int i = 0; i < grid->count(); ++i) {
        if (auto* card = qobject_cast<ModeCard*>(grid->itemAt(i)->widget())) out.push_back(card);
    }
    return out;
}

// The window as tests open it. The first-run sequence would look for the real user's Codex home and
// open boxes: tests choose the home themselves. The update check runs only where a test serves its page.
inline const AppOptions TEST_WINDOW{.first_run = false, .check_update = false};

// The main window at its usual size, shown, over a store and a Codex home in a fresh temporary folder;
// Codex counts as not running.
class WindowTest : public ::testing::Test {
protected:
    explicit WindowTest(AppOptions options = TEST_WINDOW)
        : app(std::make_unique<Store>(dir / "store/profiles.json", "pc|me"), std::move(options)) {}

    void SetUp() override {
        app.resize(900, 1000);
        app.show();
        process_until([&] { return app.isVisible(); });
        app.session().process_probe = ProcessProbe{};
    }
    // Points the window at the Codex home and lets what the refresh scheduled run.
    void open_home() {
        app.session().set_home(codex, "手動選取");
        settle();
    }
    // Moves the built-in relay to a server on this machine and returns its address, so that the
    // quota requests a relay in use sets off never leave it (a lookup of the real host name can
    // outlive the test, and under Wine it keeps the process from ending).
    std::string local_qervo() {
        if (!relay_) {
            relay_ = std::make_unique<LoopbackServer>(
                [](const HttpRequest&) { return HttpReply::make(200, "OK", "{}", "application/json"); });
        }
        EndpointList list = DEFAULT_ENDPOINTS();
        list.at(0).base_url = relay_->url("/qervollmapi/v1");
        app.store().save_endpoints(list);
        return list.at(0).base_url;
    }
    static void settle() {
        process_until([] { return false; }, 50);
    }
    SwitchPage* switch_page() { return child<SwitchPage>(app, QStringLiteral("switch_page")); }
    NodesPage* nodes_page() { return child<NodesPage>(app, QStringLiteral("nodes_page")); }
    SkillPage* skill_page() { return child<SkillPage>(app, QStringLiteral("skill_page")); }
    SettingsPage* settings_page() { return child<SettingsPage>(app, QStringLiteral("settings_page")); }
    std::vector<ModeCard*> cards() { return mode_cards_of(*switch_page()); }

    std::unique_ptr<LoopbackServer> relay_;  // before the window, so that it outlives its requests
    TempDir dir;
    std::filesystem::path codex = dir / ".codex";
    App app;
};

}  // namespace tollvane::test
