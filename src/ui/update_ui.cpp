// The update check's place in the window: the banner above the tabs. The Settings page holds the "版本"
// card. What the check decides lives in UpdateChecker.

#include <QLabel>

#include "ui/app.h"
#include "ui/widgets.h"

namespace tollvane {

void App::check_update_bg(bool manual) { updater().check_update_bg(manual); }

void App::update_checked(const std::string& version, const std::string& url, const std::string& error, bool manual) {
    updater().update_checked(version, url, error, manual);
}

void App::open_update_page() { updater().open_update_page(); }

void App::dismiss_update() { updater().dismiss_update(); }

void App::show_update_banner(const std::string& message) {
    update_msg_->setText(qs(message));
    update_bar_->show();
}

void App::hide_update_banner() { update_bar_->hide(); }

}  // namespace tollvane
