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
    // Returns at once: the recorded outcome of a repeated edit id, "editing_unavailable" when
    // editing is not allowed, otherwise the outcome of the checked edit pipeline.
    // `prepare` is given the result of a batch that changed the deck while the write is made
    // lasting, so that the answer is made meanwhile; the outcome returns the same result.
    using ResultPreparation = std::function<void(const ApplyEditsResult& result)>;
    virtual std::expected<ApplyEditsResult, EditRejection> applyEdits(const ApplyEditsParams& params,
                                                                      const QUuid& origin,
                                                                      const ResultPreparation& prepare) = 0;
    // The same, awaiting the write's being lasting on the event loop instead of blocking on it;
    // `prepare` is called before the task ends, or not at all.
    virtual QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> applyEditsAwaited(ApplyEditsParams params,
                                                                                          QUuid origin,
                                                                                          ResultPreparation prepare) {
        co_return applyEdits(params, origin, prepare);
    }
    // Ends once no other program holds the deck file open for writing (it is in the middle of a
    // save), or after a bounded wait; at once in the usual case. An edit waits here first, so
    // that it neither takes a save half done nor is refused for a save that ends in a moment.
    virtual QCoro::Task<> untilDeckSaved() { co_return; }
    // The lists the phone's pickers offer, or "editing_unavailable".
    virtual QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData() = 0;
};

}  // namespace corvane
