#pragma once

#include "core/model/Config.h"

#include <optional>

namespace corvane {

// Read access to the deck the host loaded and the deck it serves, for the services that must
// never change them (the phone link server, the action service, the publication coordinator).
class HostConfigReading {
public:
    virtual ~HostConfigReading() = default;

    // The deck as loaded; absent until the first successful load.
    virtual const std::optional<Config>& configured() const = 0;
    // The deck as served to phones and run by the action service; absent until start-up has
    // composed it.
    virtual const std::optional<Config>& effective() const = 0;
};

}  // namespace corvane
