#pragma once

#include "core/editing/EditRejection.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ApplyEditsResult.h"
#include "core/protocol/EditPickerDataResult.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QUuid>

#include <expected>

namespace corvane {

// The deck editor's end of a phone's edit requests.
class EditRequestHandling {
public:
    virtual ~EditRequestHandling() = default;
    // Returns at once: the recorded outcome of a repeated edit id, "editing_unavailable" when
    // editing is not allowed, otherwise the outcome of the checked edit pipeline.
    virtual std::expected<ApplyEditsResult, EditRejection> applyEdits(const ApplyEditsParams& params,
                                                                      const QUuid& origin) = 0;
    // The lists the phone's pickers offer, or "editing_unavailable".
    virtual QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData() = 0;
};

}  // namespace corvane
