#pragma once

#include "host/actions/SpaceSwitching.h"

#include <optional>
#include <vector>

namespace corvane {

// Records the number of every Space switched to; each succeeds unless the test set a failure.
class SimulatedSpaceSwitching final : public SpaceSwitching {
public:
    QCoro::Task<std::expected<void, SpacesError>> switchToSpace(MacSpace space) override {
        switched_.push_back(space.number);
        if (failure_) co_return std::unexpected(*failure_);
        co_return std::expected<void, SpacesError>{};
    }

    void setFailure(std::optional<SpacesError> failure) { failure_ = std::move(failure); }
    const std::vector<std::int64_t>& switched() const { return switched_; }

private:
    std::optional<SpacesError> failure_;
    std::vector<std::int64_t> switched_;
};

}  // namespace corvane
