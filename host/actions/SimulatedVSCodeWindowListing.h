/*
 * Stands in for the real window listing in tests, answering from a preset list without waiting for
 * anything.
 */
#pragma once

#include "host/actions/VSCodeWindowListing.h"

#include <cstddef>

namespace corvane {

// Lists the windows the test set; counts the listings.
class SimulatedVSCodeWindowListing final : public VSCodeWindowListing {
public:
    QCoro::Task<std::vector<VSCodeWindow>> getVSCodeWindows() override {
        ++listings_;
        // Copied rather than moved, so later calls still find the preset list.
        std::vector<VSCodeWindow> windows = windows_;
        co_return windows;
    }

    void setWindows(std::vector<VSCodeWindow> windows) { windows_ = std::move(windows); }
    std::size_t listings() const { return listings_; }

private:
    std::vector<VSCodeWindow> windows_;
    std::size_t listings_ = 0;
};

}  // namespace corvane
