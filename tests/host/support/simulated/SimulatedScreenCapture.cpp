/*
 * Notes the arguments of each capture, then answers with a copy of the stored result, so it stays
 * intact for later captures.
 */
#include "tests/host/support/simulated/SimulatedScreenCapture.h"

namespace corvane {

QCoro::Task<std::expected<Screenshot, ScreenCaptureError>> SimulatedScreenCapture::captureActiveWindow(
    double maxDimension, double jpegQuality) {
    requests_.push_back({maxDimension, jpegQuality});
    const std::expected<Screenshot, ScreenCaptureError> result = result_;
    co_return result;
}

}  // namespace corvane
