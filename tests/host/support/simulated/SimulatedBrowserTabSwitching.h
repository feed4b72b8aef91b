#pragma once

#include "host/actions/BrowserTabSwitching.h"

#include <optional>
#include <vector>

namespace corvane {

// Records every switch; each succeeds unless the test set a failure.
class SimulatedBrowserTabSwitching final : public BrowserTabSwitching {
public:
    QCoro::Task<std::expected<void, BrowserError>> switchToTabByIndex(std::int64_t windowIndex, std::int64_t tabIndex,
                                                                      BrowserType browser) override;
    QCoro::Task<std::expected<void, BrowserError>> switchToTab(std::string urlPattern, URLMatchMode matchMode) override;

    void setFailure(std::optional<BrowserError> failure) { failure_ = std::move(failure); }
    // "index <browser> <window> <tab>" or "pattern <mode> <pattern>", in order.
    const std::vector<std::string>& switches() const { return switches_; }

private:
    std::expected<void, BrowserError> answer();

    std::optional<BrowserError> failure_;
    std::vector<std::string> switches_;
};

}  // namespace corvane
