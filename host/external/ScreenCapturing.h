#pragma once

#include "host/external/ScreenCaptureError.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace corvane {

// An encoded picture of a window, with the MIME type of its bytes.
struct Screenshot {
    std::vector<std::uint8_t> data;
    std::string mediaType;

    bool operator==(const Screenshot&) const = default;
};

// Takes a screenshot of the front application's main window, for an AI button whose
// context asks for the screen.
class ScreenCapturing {
public:
    virtual ~ScreenCapturing() = default;

    // The window scaled so that its longer side is at most `maxDimension` pixels (never
    // enlarged), as JPEG of the given quality (0.1 to 1.0, kept so by the caller). The
    // object must outlive the returned task.
    virtual QCoro::Task<std::expected<Screenshot, ScreenCaptureError>> captureActiveWindow(double maxDimension,
                                                                                           double jpegQuality) = 0;
};

}  // namespace corvane
