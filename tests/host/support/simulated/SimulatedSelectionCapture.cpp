/*
 * Counts the capture, then returns a copy so the stored selection survives repeated captures.
 */
#include "tests/host/support/simulated/SimulatedSelectionCapture.h"

namespace corvane {

QCoro::Task<std::optional<std::string>> SimulatedSelectionCapture::captureSelectedText() {
    ++captures_;
    const std::optional<std::string> selection = selection_;
    co_return selection;
}

}  // namespace corvane
