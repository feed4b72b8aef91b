#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/GroupUpdate.h"
#include "host/config/ConfigError.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <string>

namespace corvane {

// What the configuration service forwards to the deck editor's mutation service: a phone's
// change of one button's or one group's state, written into the deck text.
class ConfigMutating {
public:
    virtual ~ConfigMutating() = default;

    // Writes the update and gives the button as it now stands.
    virtual QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButton(std::string buttonId,
                                                                               ButtonUpdate updates) = 0;
    virtual QCoro::Task<std::expected<void, ConfigError>> updateGroup(std::string groupId, GroupUpdate updates) = 0;
};

}  // namespace corvane
