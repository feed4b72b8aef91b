#pragma once

#include "core/model/ButtonEnums.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <string>

namespace corvane {

// Performs the desktop's system actions (show the desktop, close the front window, …). The
// error text says why an action could not be performed.
class SystemActions {
public:
    virtual ~SystemActions() = default;

    virtual QCoro::Task<std::expected<void, std::string>> perform(SystemAction action) = 0;
};

}  // namespace corvane
