/*
 * Takes a screenshot through the desktop portal on D-Bus. The answer comes later, so capture() is
 * a coroutine that awaits it, loads the file it names and deletes that file, while the synchronous
 * grab() only returns an error. Neither uses the window id: the picture is whatever the portal
 * delivers.
 */
#include "host/platform/windows/ScreenshotPortalGrabber.h"

#include "host/platform/portal/PortalRequest.h"

#include <QtCore/QFile>
#include <QtCore/QUrl>

namespace corvane {

std::expected<void, std::string> ScreenshotPortalGrabber::display() const {
    if (!PortalRequest::reachable(bus_))
        return std::unexpected(
            "The desktop portal (xdg-desktop-portal) is neither running nor installed, so the screen cannot be "
            "captured");
    return {};
}

std::expected<GrabbedWindow, std::string> ScreenshotPortalGrabber::grab(std::uint32_t) {
    return std::unexpected("The Screenshot portal answers only later");
}

QCoro::Task<std::expected<GrabbedWindow, std::string>> ScreenshotPortalGrabber::capture(std::uint32_t) {
    if (auto ready = display(); !ready) co_return std::unexpected(ready.error());
    // The arguments are built apart: GCC 12 cannot keep an initializer list in a coroutine frame.
    QVariantList arguments;
    arguments.append(QString());
    QVariantMap options;
    // Asks for the shot without the portal's own dialog for choosing options.
    options.insert(QString::fromLatin1("interactive"), false);
    const auto taken =
        co_await PortalRequest::call(bus_, QString::fromLatin1("org.freedesktop.portal.Screenshot"),
                                     QString::fromLatin1("Screenshot"), arguments, options, approvalTimeLimit);
    if (!taken) co_return std::unexpected(taken.error());
    // Code 1 is the portal's answer when the user cancels; tested before granted() so that a
    // refusal gets its own message.
    if (taken->code == 1) co_return std::unexpected(std::string("The screenshot was refused in the desktop's dialog"));
    if (!taken->granted()) co_return std::unexpected(std::string("The desktop portal could not take the screenshot"));
    const QUrl uri(taken->results.value(QString::fromLatin1("uri")).toString());
    if (!uri.isLocalFile()) co_return std::unexpected(std::string("The desktop portal gave no screenshot file"));
    QImage image(uri.toLocalFile());
    // The constructor above has already read the pixels. Removing the file before the null check
    // clears away an unreadable one too.
    QFile::remove(uri.toLocalFile());
    if (image.isNull()) co_return std::unexpected(std::string("The desktop portal's screenshot could not be read"));
    co_return GrabbedWindow{.image = std::move(image), .devicePixelRatio = 1.0};
}

}  // namespace corvane
