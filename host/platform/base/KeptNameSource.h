#pragma once

#include "host/platform/base/ObserverList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// A name the system announces, such as the Wi-Fi network's or the default audio output's,
// kept here as it was last announced, so reading it never waits for another process. Used
// from the main thread.
class KeptNameSource {
public:
    virtual ~KeptNameSource() = default;

    // Absent when there is nothing to name, or before the system has answered.
    virtual std::optional<std::string> name() const = 0;
    // Called when the kept name changed.
    [[nodiscard]] virtual std::unique_ptr<Observation> observe(std::function<void()> observer) = 0;
};

}  // namespace corvane
