#pragma once

#include <string>

#include "environment/constants.h"

namespace tollvane {

// True when this process may run as the single instance of this Windows user. Two windows would
// each keep the profile store in memory and the last one to save would silently drop the other's
// keys. The mutex is kept until the process ends. Always true off Windows.
bool acquire_single_instance(const std::string& mutex_name = SINGLE_INSTANCE_MUTEX);

// Brings the running instance's main window to the front: the window of the process that holds the
// mutex, else the first window whose title begins with APP_NAME.
bool focus_existing_window(const std::string& mutex_name = SINGLE_INSTANCE_MUTEX);

}  // namespace tollvane
