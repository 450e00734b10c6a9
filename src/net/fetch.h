#pragma once

#include <string>

namespace tollvane {

// A page fetched without credentials.
struct TextFetch {
    std::string text;   // empty on failure
    std::string error;  // empty on success; written for the user, first line fit for the log
};

}  // namespace tollvane
