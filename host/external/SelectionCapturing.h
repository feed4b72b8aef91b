#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace corvane {

// Finds the text the user has selected in the front application, for an AI button whose
// context asks for the selection.
class SelectionCapturing {
public:
    virtual ~SelectionCapturing() = default;

    // The selected text (UTF-8) exactly as the application gives it, surrounding blanks
    // included; absent when nothing, or only white space, is selected. The object must
    // outlive the returned task.
    virtual QCoro::Task<std::optional<std::string>> captureSelectedText() = 0;
};

}  // namespace corvane
