#pragma once

#include "host/actions/VSCodeError.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <string>

namespace corvane {

// What a press needs of the VS Code service: bringing one of its windows to the front.
class VSCodeWindowFocusing {
public:
    virtual ~VSCodeWindowFocusing() = default;

    virtual QCoro::Task<std::expected<void, VSCodeError>> focusWindow(std::optional<std::string> folderPath,
                                                                      std::string projectName) = 0;
};

}  // namespace corvane
