#pragma once

#include <string>
#include <vector>

namespace tollvane {

// Joins arguments into one Windows command line that the C runtime's parser splits back into the same
// arguments: an argument with a blank, a tab or a comma, or an empty one, is quoted; a quote is escaped
// with a backslash, and backslashes before a quote are doubled. The file explorer parses its own command
// line and splits at commas too: a leading switch such as "/select," stays outside the quotes, so that
// {"/select,C:\a, b\file"} becomes /select,"C:\a, b\file", which both parsers read as meant.
std::string windows_command_line(const std::vector<std::string>& args);

}  // namespace tollvane
