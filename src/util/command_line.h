#pragma once

#include <string>
#include <vector>

namespace tollvane {

// Joins arguments into one Windows command line that the C runtime's parser splits back into the same
// arguments: an argument with a blank or a tab, or an empty one, is quoted; a quote is escaped with a
// backslash, and backslashes before a quote are doubled. Programs that parse their own command line
// (the file explorer) read the same text.
std::string windows_command_line(const std::vector<std::string>& args);

}  // namespace tollvane
