#pragma once

#include "core/editing/EditRejection.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/GroupUpdate.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ApplyEditsResult.h"
#include "host/config/ChangeReply.h"
#include "host/config/ConfigError.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QUuid>

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

// What the configuration service forwards to the deck editor's mutation service: a phone's
// change of one button's or one group's state, written into the deck text, and the checked
// write of a batch of edits (the barcode path adds its grocery buttons through it). Each is a
// change of the deck file in its turn (DeckFile::change()).
class ConfigMutating {
public:
    using ButtonUpdated = std::expected<ButtonConfig, ConfigError>;
    using GroupUpdated = std::expected<void, ConfigError>;
    using EditOutcome = std::expected<ApplyEditsResult, EditRejection>;

    virtual ~ConfigMutating() = default;

    // Writes the update and gives the button as it now stands; `reply` is told the same in the
    // update's turn.
    virtual QCoro::Task<ButtonUpdated> updateButton(std::string buttonId, ButtonUpdate updates,
                                                    ChangeReply<ButtonUpdated> reply = {}) = 0;
    virtual QCoro::Task<GroupUpdated> updateGroup(std::string groupId, GroupUpdate updates,
                                                  ChangeReply<GroupUpdated> reply = {}) = 0;
    // `origin` is the phone that gets the outcome in its answer; absent, every phone is told.
    // `answer` is told the outcome in the edit's turn, once the write is lasting and right
    // before the other phones hear of the change. Ends once every phone has heard of it.
    virtual QCoro::Task<EditOutcome> applyEditsAwaited(ApplyEditsParams params, std::optional<QUuid> origin,
                                                       ChangeReply<EditOutcome> answer = {}) = 0;
};

}  // namespace corvane
