#include "util/command_line.h"

#include <algorithm>
#include <string_view>

namespace tollvane {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a leading "/name," switch, or 0. The file explorer finds its switches only outside quotes.
std::size_t switch_length(std::string_view arg) {
    if (arg.size() < 3 || arg[0] != '/') return 0;
    const std::size_t comma = arg.find(',');
    if (comma == std::string_view::npos || comma < 2) return 0;
    return std::all_of(arg.begin() + 1, arg.begin() + static_cast<std::ptrdiff_t>(comma), is_ascii_letter) ? comma + 1
                                                                                                           : 0;
}

void append_quoted(std::string& out, std::string_view text, bool quote) {
    if (quote) out += '"';
    std::size_t backslashes = 0;
    for (char c : text) {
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

}  // namespace

std::string windows_command_line(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& arg : args) {
        if (!out.empty()) out += ' ';
        const std::size_t head = switch_length(arg);
        out.append(arg, 0, head);
        const std::string_view value = std::string_view(arg).substr(head);
        // The explorer also splits at commas; the C runtime reads a quoted comma the same as a bare one.
        const bool quote = value.find_first_of(" \t,") != std::string_view::npos || arg.empty();
        append_quoted(out, value, quote);
    }
    return out;
}

}  // namespace tollvane
