#pragma once

#include "host/platform/ObserverList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// The name of the default audio output device. The name is the last one the sound server
// announced, kept here, so reading it never waits for another process. Used from the main
// thread.
class AudioOutputSource {
public:
    virtual ~AudioOutputSource() = default;

    // Absent without a sound server or default output, or before the server has answered.
    virtual std::optional<std::string> defaultOutputName() const = 0;
    // Called when the kept name changed.
    [[nodiscard]] virtual std::unique_ptr<Observation> observe(std::function<void()> observer) = 0;
};

}  // namespace corvane
