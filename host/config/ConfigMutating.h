#pragma once

#include "core/editing/EditRejection.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/GroupUpdate.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ApplyEditsResult.h"
#include "host/config/ConfigError.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QUuid>

#include <expected>
#include <optional>
#include <string>

namespace corvane {

// What the configuration service forwards to the deck editor's mutation service: a phone's
// change of one button's or one group's state, written into the deck text, and the checked
// write of a batch of edits (the barcode path adds its grocery buttons through it).
class ConfigMutating {
public:
    virtual ~ConfigMutating() = default;

    // Writes the update and gives the button as it now stands.
    virtual QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButton(std::string buttonId,
                                                                               ButtonUpdate updates) = 0;
    virtual QCoro::Task<std::expected<void, ConfigError>> updateGroup(std::string groupId, GroupUpdate updates) = 0;
    // `origin` is the phone that gets the outcome in its answer; absent, every phone is told.
    // Blocks until the write is lasting.
    virtual std::expected<ApplyEditsResult, EditRejection> applyEdits(const ApplyEditsParams& params,
                                                                      const std::optional<QUuid>& origin) = 0;
    // The same, awaiting the write's being lasting on the event loop where the implementation can.
    virtual QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> applyEditsAwaited(ApplyEditsParams params,
                                                                                          std::optional<QUuid> origin) {
        co_return applyEdits(params, origin);
    }
};

}  // namespace corvane
