#include "util/command_line.h"

namespace tollvane {

std::string windows_command_line(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& arg : args) {
        if (!out.empty()) out += ' ';
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote) out += '"';
        std::size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') {
                out.append(backslashes * 2 + 1, '\\');
            } else {
                out.append(backslashes, '\\');
            }
            backslashes = 0;
            out += c;
        }
        // Before the closing quote the backslashes must not escape it.
        out.append(quote ? backslashes * 2 : backslashes, '\\');
        if (quote) out += '"';
    }
    return out;
}

}  // namespace tollvane
