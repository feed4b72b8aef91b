#pragma once

#include <string_view>

namespace corvane::ProductInfo {

// The host's display name, also used when the computer's own name is not available.
inline constexpr std::string_view displayName = "Corvane Host";
inline constexpr std::string_view bundleIdentifier = "dev.corvane.host";
// The host's release, as "--version" shows it.
inline constexpr std::string_view version = "0.1.0";

}  // namespace corvane::ProductInfo
