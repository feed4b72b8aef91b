#pragma once

#include <qcoro/qcorotask.h>
#include <QtGui/QImage>

#include <cstdint>
#include <expected>
#include <string>

namespace corvane {

// A window's pixels as the screen shows them.
struct GrabbedWindow {
    // In device pixels. In 32-bit RGB the byte above the colours may hold anything, as X
    // servers leave it (Qt's own window grabs do the same): Qt reads such pixels as opaque
    // where it draws, scales or converts them, and the JPEG encoder never reads that byte.
    QImage image;
    // Device pixels per point on the window's screen.
    double devicePixelRatio = 1.0;
};

// Reads the pixels of a desktop window. Used from the main thread.
class WindowGrabber {
public:
    virtual ~WindowGrabber() = default;

    // Whether there is a display whose windows can be read; absent, why not.
    virtual std::expected<void, std::string> display() const = 0;
    // The window's pixels now, or why they could not be read.
    virtual std::expected<GrabbedWindow, std::string> grab(std::uint32_t windowId) = 0;
    // The same, waiting where the desktop answers only later (a portal that may ask the
    // user). The object must outlive the task.
    virtual QCoro::Task<std::expected<GrabbedWindow, std::string>> capture(std::uint32_t windowId) {
        co_return grab(windowId);
    }
};

}  // namespace corvane
