#pragma once

#include "host/external/ScreenCapturing.h"

#include <vector>

namespace corvane {

// Screen capture set by the test: every capture gives the same result, and the arguments of
// each are recorded.
class SimulatedScreenCapture final : public ScreenCapturing {
public:
    struct Request {
        double maxDimension = 0;
        double jpegQuality = 0;
        bool operator==(const Request&) const = default;
    };

    QCoro::Task<std::expected<Screenshot, ScreenCaptureError>> captureActiveWindow(double maxDimension,
                                                                                   double jpegQuality) override;

    void setResult(std::expected<Screenshot, ScreenCaptureError> result) { result_ = std::move(result); }
    const std::vector<Request>& requests() const { return requests_; }

private:
    std::expected<Screenshot, ScreenCaptureError> result_ = Screenshot{{0xFF, 0xD8, 0xFF, 0xD9}, "image/jpeg"};
    std::vector<Request> requests_;
};

}  // namespace corvane
