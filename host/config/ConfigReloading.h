#pragma once

#include "host/config/ConfigError.h"

#include <expected>

namespace corvane {

// Reloading the deck after the host itself wrote it (a phone's edit): the deck editor calls it
// after each write. The reloaded deck is installed without being announced to the phones; the
// editor publishes the edit itself.
class ConfigReloading {
public:
    virtual ~ConfigReloading() = default;

    // On failure the previous deck stays installed; a file that could not be read is a
    // parse error carrying the reason.
    virtual std::expected<void, ConfigError> reloadSuppressingBroadcast() = 0;
};

}  // namespace corvane
