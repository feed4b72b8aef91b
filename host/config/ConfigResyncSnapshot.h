#pragma once

#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"

#include <optional>

namespace corvane {

// What a phone resynchronises against: the manifest last built for a delivery and the first
// visible page of the deck served now.
struct ConfigResyncSnapshot {
    ConfigManifest manifest;
    std::optional<ConfigPage> page0;

    bool operator==(const ConfigResyncSnapshot&) const = default;
};

}  // namespace corvane
