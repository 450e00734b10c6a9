#pragma once

// Reading the body of an authorised JSON request. Apart from the request code so that the benchmarks
// can run it without a network.

#include <optional>
#include <string>
#include <string_view>

#include "util/json_util.h"

namespace tollvane {

struct JsonFetch {
    std::optional<ordered_json> value;  // absent on failure; any JSON kind (null included) on success
    std::string error;
};

// The value of a successful reply's body (UTF-8 text), in time linear in its size, or the message for
// the user: nesting deeper than 512 levels, or text that is not JSON (a number beyond the range of a
// double included). Every copy of `sent_key` in the value's texts and member names is masked.
JsonFetch read_json_reply(std::string_view text, std::string_view sent_key);

}  // namespace tollvane
