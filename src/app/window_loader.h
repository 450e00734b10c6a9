#pragma once

// The executable's side of the window library: found beside the executable by its full path, loaded
// once, and checked to belong to this build.

#include <filesystem>
#include <string>

#include "app/window_library.h"

namespace tollvane {

// The exit code of a start that needs the window library when it is missing, cannot be loaded or
// belongs to another build.
inline constexpr int EXIT_NO_WINDOW_LIBRARY = 5;

// tollvane_window.dll / tollvane_window.so in the folder of the running executable.
std::filesystem::path window_library_path();

// The library at `path`, loaded on the first call and kept; later calls give the same table whatever
// the path. Throws OSError naming the file and why it cannot be used.
const WindowLibrary& load_window_library(const std::filesystem::path& path = window_library_path());

// Whether load_window_library has succeeded in this process.
bool window_library_loaded();

// What the user is told when the library cannot be used.
std::string window_library_problem(const std::exception& e);

}  // namespace tollvane
