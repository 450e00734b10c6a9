/*
 * Supplies http_get_text as the page fetcher and passes the other arguments through unchanged.
 */
#include "net_qt/http.h"

namespace tollvane {

UpdateResult check_for_update(std::string_view current, const std::string& page, double timeout_seconds) {
    return check_for_update_with(http_get_text, current, page, timeout_seconds);
}

}  // namespace tollvane
