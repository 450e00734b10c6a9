#pragma once

// The update check: read the operator's download page, find the newest release archive on it and
// announce it in the window's banner. It only reads one page; it never downloads or installs anything.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "endpoints/web_addresses.h"
#include "environment/constants.h"
#include "net/fetch.h"
#include "store/store.h"
#include "switching/host.h"

namespace tollvane {

// The operator's download page: the root page of its web host, which links the release archives. A
// build for a local stand-in (scripts/mock-relay) names another scheme for it.
#ifdef TOLLVANE_OPERATOR_SCHEME
inline constexpr std::string_view UPDATE_PAGE = TOLLVANE_OPERATOR_SCHEME "://" TOLLVANE_OPERATOR_HOST "/";
#else
inline constexpr std::string_view UPDATE_PAGE = OPERATOR_ROOT_URL;
#endif

// (newer version, its address, error text): all empty when the tool is up to date.
struct UpdateResult {
    std::string version;
    std::string url;
    std::string error;
};

using PageFetcher = std::function<TextFetch(const std::string& url, double timeout_seconds)>;

// The check itself over any page fetcher; check_for_update passes http_get_text.
UpdateResult check_for_update_with(const PageFetcher& fetch, std::string_view current, const std::string& page,
                                   double timeout_seconds);

// The banner between the header and the tabs.
class UpdateBannerView {
public:
    virtual ~UpdateBannerView() = default;
    // Shows the banner with this message, or updates the one already shown.
    virtual void show_update_banner(const std::string& message) = 0;
    virtual void hide_update_banner() = 0;

protected:
    UpdateBannerView() = default;
    UpdateBannerView(const UpdateBannerView&) = default;
    UpdateBannerView& operator=(const UpdateBannerView&) = default;
};

// The window's side of the update check. Lives on the user-interface thread; `start` runs the check
// off that thread and calls update_checked with its result there (or drops it when the window is gone).
class UpdateChecker {
public:
    using Starter = std::function<void(bool manual)>;

    UpdateChecker(Store& store, Host& host, UpdateBannerView& view, Starter start);

    bool update_checking = false;               // a check is running
    std::optional<std::string> update_url;      // what the banner's button opens
    std::optional<std::string> update_version;  // the version the banner announced

    // Starts a check unless one is running; an automatic one (not manual) only when the store's flag
    // allows it.
    void check_update_bg(bool manual = false);
    // Shows the outcome: boxes for a manual check, the banner for a newer version.
    void update_checked(const std::string& version, const std::string& url, const std::string& error, bool manual);
    void open_update_page();
    // Hides the banner and skips the version it announced.
    void dismiss_update();
    // The Settings page's box "啟動時檢查有沒有新版本".
    void update_check_toggled(bool on);

    // The text of the banner for a version.
    static std::string banner_text(std::string_view version);

private:
    Store& store_;
    Host& host_;
    UpdateBannerView& view_;
    Starter start_;
};

}  // namespace tollvane
