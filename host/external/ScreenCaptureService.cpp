/*
 * Takes a screenshot of the application in front and returns it as a JPEG. The active window
 * serves to find the process, and the largest standard window of that process is the one captured,
 * which need not be the active one. The grabbed image is then scaled to the size limit and encoded
 * on a pool thread while the coroutine waits. Failures come back as a ScreenCaptureError:
 * NoActiveWindow when there is nothing suitable to capture, CaptureFailed when the display, the
 * grab or the encoding fails.
 */
#include "host/external/ScreenCaptureService.h"

#include "host/external/ScreenshotEncoder.h"
#include "host/platform/windows/WindowGrabber.h"
#include "host/platform/windows/WindowLayer.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cmath>
#include <ranges>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcScreenCapture, "corvane.ScreenCapture")

struct Candidate {
    DesktopWindow window;
    WindowDetails details;
    // The width is widened first, so the product is computed in 64 bits.
    std::uint64_t area() const { return std::uint64_t{details.width} * details.height; }
};

// The largest standard window of the process behind the front window (of the front window
// alone when the process is unknown). Among equal areas the one nearest the top wins.
std::optional<Candidate> largestStandardWindow(WindowLayer& windows, const DesktopWindow& front,
                                               std::optional<std::int64_t> processId) {
    std::optional<Candidate> largest;
    // The list is walked from its end, and a later window replaces the current one only when
    // strictly larger, so the first one met wins a tie.
    for (const DesktopWindow& window : std::views::reverse(windows.windows())) {
        const std::optional<WindowDetails> details = windows.details(window.id);
        if (!details || !details->isStandard()) continue;
        // With a known process, a window whose own process is unknown does not match.
        const bool ofFrontApplication = processId ? details->processId == processId : window.id == front.id;
        if (!ofFrontApplication) continue;
        Candidate candidate{window, *details};
        if (!largest || candidate.area() > largest->area()) largest = std::move(candidate);
    }
    return largest;
}

std::string applicationName(const DesktopWindow& window) {
    // The first name that is not empty is used, in this order.
    for (const std::string* name : {&window.className, &window.appId, &window.classInstance})
        if (!name->empty()) return *name;
    return "unknown";
}

}  // namespace

ScreenCaptureService::ScreenCaptureService(WindowLayer& windows, WindowGrabber& grabber)
    : windows_(windows), grabber_(grabber) {}

QCoro::Task<std::expected<Screenshot, ScreenCaptureError>> ScreenCaptureService::captureActiveWindow(
    double maxDimension, double jpegQuality) {
    // An unavailable display is reported as a failed capture with its reason, before a missing
    // window could be taken for the cause.
    if (const auto display = grabber_.display(); !display) {
        qCCritical(lcScreenCapture, "Failed to get shareable content: %s", display.error().c_str());
        co_return std::unexpected(ScreenCaptureError::captureFailed(display.error()));
    }
    const std::optional<DesktopWindow> front = windows_.activeWindow();
    if (!front) co_return std::unexpected(ScreenCaptureError::noActiveWindow());
    const std::optional<WindowDetails> frontDetails = windows_.details(front->id);
    // Missing details and details without a process id both end as nullopt, which limits the
    // search to the front window itself.
    const std::optional<std::int64_t> processId = frontDetails ? frontDetails->processId : std::nullopt;

    const std::optional<Candidate> chosen = largestStandardWindow(windows_, *front, processId);
    if (!chosen) {
        qCCritical(lcScreenCapture, "No standard on-screen window for PID %lld (%s)",
                   static_cast<long long>(processId.value_or(-1)), applicationName(*front).c_str());
        co_return std::unexpected(ScreenCaptureError::noActiveWindow());
    }
    const std::string& title = chosen->window.title;
    qCInfo(lcScreenCapture, "Capturing window: %s (PID %lld)", title.empty() ? "untitled" : title.c_str(),
           static_cast<long long>(processId.value_or(-1)));

    const auto grabbed = co_await grabber_.capture(chosen->window.id);
    if (!grabbed) {
        qCCritical(lcScreenCapture, "Screenshot capture failed: %s", grabbed.error().c_str());
        co_return std::unexpected(ScreenCaptureError::captureFailed(grabbed.error()));
    }
    // A ratio of zero or less would break the division below, so it counts as 1.
    const double scale = grabbed->devicePixelRatio > 0 ? grabbed->devicePixelRatio : 1.0;
    const QSize size = capturePixelSize(QSizeF(grabbed->image.size()) / scale, scale, maxDimension);
    // Maps the range 0 to 1 onto whole percent: 0.8 gives 80, and 1.5 is clamped to 100.
    const int quality = static_cast<int>(std::lround(std::clamp(jpegQuality, 0.0, 1.0) * 100));
    QFuture<std::vector<std::uint8_t>> encoding =
        QtConcurrent::run(QThreadPool::globalInstance(), &ScreenshotEncoder::scaledJpeg, grabbed->image, size, quality);
    std::vector<std::uint8_t> jpeg = co_await encoding;
    // An empty result is the encoder's only sign of failure handled here.
    if (jpeg.empty())
        co_return std::unexpected(ScreenCaptureError::captureFailed("Failed to encode screenshot as JPEG"));

    qCInfo(lcScreenCapture, "Captured screenshot: %lld bytes (%dx%d JPEG)", static_cast<long long>(jpeg.size()),
           size.width(), size.height());
    co_return Screenshot{std::move(jpeg), mediaType};
}

// Works in pixels, keeps the proportions and only ever shrinks. 1440 x 900 points at scale 2 are
// 2880 x 1800 pixels; a limit of 1440 gives the factor 0.5 and so 1440 x 900.
QSize ScreenCaptureService::capturePixelSize(QSizeF pointSize, double scaleFactor, double maxDimension) {
    const double width = pointSize.width() * scaleFactor;
    const double height = pointSize.height() * scaleFactor;
    const double longest = std::max(width, height);
    const double factor = maxDimension < longest ? maxDimension / longest : 1.0;
    // A very thin window could round to nothing: 4000 x 1 pixels with a limit of 1000 would give a
    // height of 0.25, which is raised to 1.
    const auto pixels = [factor](double side) { return std::max(1L, std::lround(side * factor)); };
    return {static_cast<int>(pixels(width)), static_cast<int>(pixels(height))};
}

}  // namespace corvane
