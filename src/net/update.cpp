/*
 * Looks for a newer release on the download page and reports it through the banner, message boxes
 * and log. check_for_update_with only computes a result; UpdateChecker keeps the state around it.
 * check_update_bg raises update_checking and hands over to start_, and update_checked has to
 * follow with the outcome, because it lowers the flag again and until then no further check
 * starts.
 */
#include "net/update.h"

#include "net/url.h"
#include "net/versions.h"
#include "util/i18n.h"

namespace tollvane {

UpdateResult check_for_update_with(const PageFetcher& fetch, std::string_view current, const std::string& page,
                                   double timeout_seconds) {
    const TextFetch fetched = fetch(page, timeout_seconds);
    if (!fetched.error.empty()) return {"", "", fetched.error};
    const ZipMatch found = latest_zip_in(fetched.text);
    if (found.version.empty()) return {"", "", tv_tr("net", "下載頁上找不到版本資訊")};
    // An equal or older version gives the all-empty result, which update_checked takes as up to
    // date.
    if (!version_newer(found.version, current)) return {};
    return {found.version, resolve_url(page, found.file_name), ""};
}

UpdateChecker::UpdateChecker(Store& store, Host& host, UpdateBannerView& view, Starter start)
    : store_(store), host_(host), view_(view), start_(std::move(start)) {}

void UpdateChecker::check_update_bg(bool manual) {
    if (!manual && !store_.update_check_enabled()) return;
    if (update_checking) return;
    // Set before start_ runs, so that a starter that reports back at once does not have its
    // update_checked undone here.
    update_checking = true;
    start_(manual);
}

std::string UpdateChecker::banner_text(std::string_view version) {
    // The gap is an ideographic space written as itself: lupdate reads no \u escape.
    return arg(tv_tr("net", "有新版本 v%1（你現在用的是 v%2）　按「前往下載頁」下載，解壓縮後覆蓋舊的 exe 即可"),
               {version, APP_VERSION});
}

void UpdateChecker::update_checked(const std::string& version, const std::string& url, const std::string& error,
                                   bool manual) {
    update_checking = false;
    // Assigned ahead of the early returns, so the button also has an address after a failed check.
    update_url = url.empty() ? std::string(UPDATE_PAGE) : url;
    if (!error.empty()) {
        // Offline, a VPN in the way, the site down: only someone who asked hears about it.
        if (manual)
            host_.warning(arg(tv_tr("net", "查不到新版本：\n%1\n\n可以自己去看看：\n%2"), {error, UPDATE_PAGE}));
        return;
    }
    if (version.empty()) {
        if (manual) host_.info(arg(tv_tr("net", "目前已經是最新版 v%1。"), {APP_VERSION}));
        return;
    }
    // A skipped version keeps quiet only for automatic checks; a manual one shows its banner
    // again.
    if (!manual && version == store_.skipped_update()) return;
    view_.show_update_banner(banner_text(version));
    update_version = version;
    host_.log(arg(tv_tr("net", "發現新版本 v%1"), {version}));
}

void UpdateChecker::open_update_page() { host_.open_url(update_url.value_or(std::string(UPDATE_PAGE))); }

void UpdateChecker::dismiss_update() {
    view_.hide_update_banner();
    if (update_version) store_.skip_update(*update_version);
}

void UpdateChecker::update_check_toggled(bool on) {
    store_.set_update_check_enabled(on);
    host_.log(on ? tv_tr("net", "啟動時檢查新版本：開啟") : tv_tr("net", "啟動時檢查新版本：關閉"));
}

}  // namespace tollvane
