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

bool focus_existing_window() {
    try {
        return platform::focus_window_with_title_prefix(APP_NAME);
    } catch (...) {
        return false;
    }
}

}  // namespace tollvane
