#pragma once

#include "core/editing/EditRejection.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ApplyEditsResult.h"
#include "core/protocol/EditPickerDataResult.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QUuid>

#include <expected>
#include <functional>

namespace corvane {

// The deck editor's end of a phone's edit requests.
class EditRequestHandling {
public:
    virtual ~EditRequestHandling() = default;
    using Outcome = std::expected<ApplyEditsResult, EditRejection>;
    // What the phone that sent the edit hears: `answer` is told the outcome in the edit's turn
    // at the deck file, once its write is lasting and before the other phones hear of the
    // change, so that nothing of a later change reaches that phone first. It is told the recorded
    // outcome of a repeated edit id, "editing_unavailable" when editing is not allowed,
    // otherwise the outcome of the checked edit pipeline; not at all when the host ends meanwhile.
    using Answer = std::function<void(const Outcome& outcome)>;
    virtual QCoro::Task<> applyEdits(ApplyEditsParams params, QUuid origin, Answer answer) = 0;
    // Ends once no other program holds the deck file open for writing (it is in the middle of a
    // save), or after a bounded wait; at once in the usual case. An edit waits here first, so
    // that it neither takes a save half done nor is refused for a save that ends in a moment.
    virtual QCoro::Task<> untilDeckSaved() { co_return; }
    // The lists the phone's pickers offer, or "editing_unavailable".
    virtual QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData() = 0;
};

}  // namespace corvane
