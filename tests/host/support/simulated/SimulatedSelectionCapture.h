#pragma once

#include "host/external/SelectionCapturing.h"

namespace corvane {

// Selection capture set by the test: every capture gives the same text (none by default),
// and captures are counted.
class SimulatedSelectionCapture final : public SelectionCapturing {
public:
    QCoro::Task<std::optional<std::string>> captureSelectedText() override;

    void setSelection(std::optional<std::string> text) { selection_ = std::move(text); }
    int captures() const { return captures_; }

private:
    std::optional<std::string> selection_;
    int captures_ = 0;
};

}  // namespace corvane
