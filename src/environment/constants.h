/*
 * Holds the program's name, its version from the build, and its mutex name.
 */
#pragma once

namespace tollvane {

inline constexpr const char* APP_NAME = "Tollvane";
inline constexpr const char* APP_VERSION = TOLLVANE_VERSION;
inline constexpr const char* SINGLE_INSTANCE_MUTEX = "Local\\Tollvane.SingleInstance";

}  // namespace tollvane
