#include "app/single_instance.h"

#include "platform/platform.h"

namespace tollvane {

bool acquire_single_instance(const std::string& mutex_name) {
    try {
        return platform::acquire_named_mutex(mutex_name);
    } catch (...) {
        return true;
    }
}

bool focus_existing_window(const std::string& mutex_name) {
    try {
        // A title beginning with the name may as well be an Explorer window of the unzipped folder
        // "Tollvane-v1.6.3": the process holding the mutex knows which window is ours.
        if (const std::optional<std::uint32_t> owner = platform::named_mutex_owner(mutex_name))
            if (platform::focus_process_window(*owner)) return true;
        return platform::focus_window_with_title_prefix(APP_NAME);
    } catch (...) {
        return false;
    }
}

}  // namespace tollvane
