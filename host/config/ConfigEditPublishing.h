#pragma once

#include "core/model/Config.h"

#include <QtCore/QUuid>

#include <optional>

namespace corvane {

// Publishing the outcome of a phone's edit to the other phones; how the deck editor reaches
// the publication coordinator.
class ConfigEditPublishing {
public:
    virtual ~ConfigEditPublishing() = default;

    // `previous` and `current` are the effective decks before and after the edit; `excluding`
    // is the editing phone, which gets the outcome in its edit response instead.
    virtual void publishEdit(const std::optional<Config>& previous, const Config& current,
                             const std::optional<QUuid>& excluding) = 0;
};

}  // namespace corvane
