// The credential scanner on arbitrary bytes fed in arbitrary pieces: the pieces never change the
// answer, and on short inputs the answer is the one the pattern gives as a regular expression.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>

#include "maintenance/secret_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the piece sizes, the rest is the file.
    const std::size_t step = static_cast<std::size_t>(data[0] % 64) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool whole = tollvane::contains_secret(bytes);

    tollvane::SecretScanner scanner;
    std::size_t at = 0;
    for (std::size_t n = step; at < bytes.size(); n = n % 97 + step) {
        scanner.feed(bytes.substr(at, n));
        at += n;
    }
    if (scanner.found() != whole) std::abort();

    if (bytes.size() <= 512) {
        static const std::regex re(R"(sk-[A-Za-z0-9_-]{16,}|eyJ[A-Za-z0-9_-]{20,}\.[A-Za-z0-9_-]{20,})");
        const std::string text(bytes);
        if (std::regex_search(text, re) != whole) std::abort();
    }
    return 0;
}
