#pragma once

#include <string_view>

// Hosts are build settings (see the top-level CMakeLists.txt); every address is derived from them so
// that a fork or a test build can point the whole program elsewhere.

namespace tollvane {

inline constexpr std::string_view OPERATOR_HOST = TOLLVANE_OPERATOR_HOST;
inline constexpr std::string_view OPENAI_API_HOST = TOLLVANE_OPENAI_API_HOST;
inline constexpr std::string_view OPENAI_PLATFORM_HOST = TOLLVANE_OPENAI_PLATFORM_HOST;

// The operator's web root; its root page is also where releases are announced.
inline constexpr std::string_view OPERATOR_ROOT_URL = "https://" TOLLVANE_OPERATOR_HOST "/";

inline constexpr std::string_view QERVO_BASE_URL = "https://" TOLLVANE_OPERATOR_HOST "/qervollmapi/v1";
inline constexpr std::string_view QERVO_KEY_PAGE = "https://" TOLLVANE_OPERATOR_HOST "/workspace4/LLMAPI/index.php";
inline constexpr std::string_view QERVO_GUIDE_PAGE = "https://" TOLLVANE_OPERATOR_HOST "/workspace4/LLMAPI/api_call.html";
inline constexpr std::string_view BRISOLT_BASE_URL = "https://" TOLLVANE_OPERATOR_HOST "/brisoltapi/v1";
inline constexpr std::string_view BRISOLT_KEY_PAGE = "https://" TOLLVANE_OPERATOR_HOST "/brisoltapi/";

inline constexpr std::string_view OPENAI_OFFICIAL_URL = "https://" TOLLVANE_OPENAI_API_HOST "/v1";
inline constexpr std::string_view OPENAI_KEYS_PAGE = "https://" TOLLVANE_OPENAI_PLATFORM_HOST "/api-keys";

// The ID-token claim that holds ChatGPT account data (plan type and more).
inline constexpr std::string_view OPENAI_AUTH_CLAIM = "https://" TOLLVANE_OPENAI_API_HOST "/auth";

}  // namespace tollvane
