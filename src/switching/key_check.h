#pragma once

// A pasted key checked against the slot it goes into. The warnings never block on their own; the
// caller asks the user whether to use the key anyway.

#include <string>
#include <string_view>

namespace tollvane {

class Store;

// The warning for a key that does not look like it belongs in the slot; empty when it fits.
// `for_openai`: the OpenAI-key slot, whose key goes to OpenAI's own API. Otherwise the key is for the
// endpoint named `endpoint_name`.
std::string key_mismatch(std::string_view key, bool for_openai, std::string_view endpoint_name, const Store& store);

// The yes/no question made from a warning.
std::string key_ok_question(std::string_view warning);

}  // namespace tollvane
