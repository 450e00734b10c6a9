// decode_jwt_payload on arbitrary text: must never throw, crash or give anything but an object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codex/codex_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view token(reinterpret_cast<const char*>(data), size);
    const tollvane::ordered_json claims = tollvane::decode_jwt_payload(token);
    if (!claims.is_object()) std::abort();
    // The payload alone, as a token with an empty header, exercises the Base64 decoder directly.
    const tollvane::ordered_json again = tollvane::decode_jwt_payload(std::string(".") + std::string(token));
    if (!again.is_object()) std::abort();
    return 0;
}
