#pragma once

#include "host/external/ScreenCapturing.h"

#include <QtCore/QSize>

namespace corvane {

class WindowGrabber;
class WindowLayer;

// Screenshots of the front application's main window: the largest of its standard windows
// (shown, of the normal type, not hidden), grabbed from the display, scaled down to the
// longest side asked for and encoded as JPEG on Qt's global pool. Nothing is kept between
// captures. Used from the main thread.
class ScreenCaptureService final : public ScreenCapturing {
public:
    static constexpr const char* mediaType = "image/jpeg";

    ScreenCaptureService(WindowLayer& windows, WindowGrabber& grabber);

    QCoro::Task<std::expected<Screenshot, ScreenCaptureError>> captureActiveWindow(double maxDimension,
                                                                                   double jpegQuality) override;

    // The pixel size of a capture: the point size times the scale factor, scaled down (never
    // up) so that the longer side is at most `maxDimension`, each side rounded to the nearest
    // pixel (halves away from zero) and at least 1.
    static QSize capturePixelSize(QSizeF pointSize, double scaleFactor, double maxDimension);

private:
    WindowLayer& windows_;
    WindowGrabber& grabber_;
};

}  // namespace corvane
