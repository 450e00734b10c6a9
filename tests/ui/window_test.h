#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/ui_test_util.h"

namespace tollvane::test {

// The main window at its usual size, shown, over a store and a Codex home in a fresh temporary folder;
// Codex counts as not running.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() : app(std::make_unique<Store>(dir / "store/profiles.json", "pc|me")) {}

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
    static void settle() {
        process_until([] { return false; }, 50);
    }

    TempDir dir;
    std::filesystem::path codex = dir / ".codex";
    App app;
};

}  // namespace tollvane::test
