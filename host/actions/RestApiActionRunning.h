#pragma once

#include "core/model/ButtonConfig.h"
#include "host/actions/InjectionError.h"

#include <qcoro/qcorotask.h>

namespace corvane {

// Runs a "restApi" button's request: its URL, headers and body with their placeholders
// resolved, every failure as the press's error.
class RestApiActionRunning {
public:
    virtual ~RestApiActionRunning() = default;

    virtual QCoro::Task<ActionOutcome> executeRestApi(ButtonConfig button) = 0;
};

}  // namespace corvane
