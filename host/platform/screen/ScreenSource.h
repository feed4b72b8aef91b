#pragma once

#include "host/platform/base/ObserverList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// The screens of the display the host runs on. Used from the main thread.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // 0 without a display.
    virtual int screenCount() = 0;
    // The name of the primary screen (such as "DP-1"), absent without a display.
    virtual std::optional<std::string> primaryScreenName() = 0;
    // Called when a screen is added or removed or another one becomes primary.
    [[nodiscard]] virtual std::unique_ptr<Observation> observe(std::function<void()> observer) = 0;
};

}  // namespace corvane
