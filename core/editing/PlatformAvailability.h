#pragma once

#include <cstdint>
#include <optional>

namespace corvane {

// On which phone OS versions the editor offers a field or a choice: everywhere, or from a
// major version of iOS on.
class PlatformAvailability {
public:
    static constexpr PlatformAvailability allPlatforms() { return PlatformAvailability(std::nullopt); }
    static constexpr PlatformAvailability iOS(std::int64_t minimumMajor) { return PlatformAvailability(minimumMajor); }

    constexpr bool isAllPlatforms() const { return !minimumMajor_.has_value(); }
    // The first iOS major version that offers it; nothing for `allPlatforms`.
    constexpr std::optional<std::int64_t> minimumIOSMajor() const { return minimumMajor_; }

    constexpr bool isAvailable(std::int64_t onIOSMajor) const { return !minimumMajor_ || onIOSMajor >= *minimumMajor_; }

    constexpr bool operator==(const PlatformAvailability&) const = default;

private:
    constexpr explicit PlatformAvailability(std::optional<std::int64_t> minimumMajor) : minimumMajor_(minimumMajor) {}

    std::optional<std::int64_t> minimumMajor_;
};

}  // namespace corvane
