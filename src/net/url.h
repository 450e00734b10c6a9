#pragma once

#include <string>
#include <string_view>

namespace tollvane {

// Resolves a URI reference against an absolute base URI with the standard URI resolution algorithm
// (strict form: a reference with its own scheme keeps it). Used for the archive name found
// on the download page. Texts are taken as they are: no percent-decoding and no case changes.
std::string resolve_url(std::string_view base, std::string_view reference);

}  // namespace tollvane
