#pragma once

#include "core/protocol/EditPickerDataResult.h"

#include <qcoro/qcorotask.h>

namespace corvane {

// The lists the phone's deck editor offers in its pickers.
class EditPickerDataProviding {
public:
    virtual ~EditPickerDataProviding() = default;

    // Never fails: what cannot be read gives empty lists.
    virtual QCoro::Task<EditPickerDataResult> pickerData() = 0;
};

}  // namespace corvane
