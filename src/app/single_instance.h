#pragma once

#include <string>

#include "app/constants.h"

namespace tollvane {

// True when this process may run as the single instance of this Windows user. Two windows would
// each keep the profile store in memory and the last one to save would silently drop the other's
// keys. The mutex is kept until the process ends. Always true off Windows.
bool acquire_single_instance(const std::string& mutex_name = SINGLE_INSTANCE_MUTEX);

// Restores and raises the running instance's window (title beginning with APP_NAME).
bool focus_existing_window();

}  // namespace tollvane
