// The config.toml byte reader: any bytes give either an error and nothing else, or the valid UTF-8
// text of the input without its byte-order mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codex/codex_state.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tollvane::ConfigFileRead read = tollvane::decode_config_bytes(bytes);
    if (!read.error.empty()) {
        if (!read.text.empty() || read.bom) std::abort();
        return 0;
    }
    if (!tollvane::is_valid_utf8(read.text)) std::abort();
    if (std::string_view(bytes).substr(read.bom ? 3 : 0) != read.text) std::abort();
    return 0;
}
