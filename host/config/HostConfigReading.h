#pragma once

#include "core/model/Config.h"
#include "host/config/DeckButtonIndex.h"

#include <cstddef>
#include <optional>
#include <string_view>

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

    // The position in the effective deck's pages of the first page that holds a button of
    // that id (group members and hidden buttons included); absent when none does or no deck
    // is served. Readers that can tell when the deck changes answer from an index.
    virtual std::optional<std::size_t> effectivePageHoldingButton(std::string_view buttonId) const {
        return effective() ? DeckButtonIndex::scan(*effective(), buttonId) : std::nullopt;
    }
};

}  // namespace corvane
