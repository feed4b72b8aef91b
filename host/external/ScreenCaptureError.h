#pragma once

#include <string>
#include <variant>

namespace corvane {

// Why a screenshot of the front window could not be taken. Its user-facing text is
// describe().
struct ScreenCaptureError {
    struct CaptureFailed {
        std::string message;
        bool operator==(const CaptureFailed&) const = default;
    };
    struct NoActiveWindow {
        bool operator==(const NoActiveWindow&) const = default;
    };

    std::variant<CaptureFailed, NoActiveWindow> value;

    static ScreenCaptureError captureFailed(std::string message) { return {CaptureFailed{std::move(message)}}; }
    static ScreenCaptureError noActiveWindow() { return {NoActiveWindow{}}; }

    bool operator==(const ScreenCaptureError&) const = default;

    std::string describe() const;
};

}  // namespace corvane
