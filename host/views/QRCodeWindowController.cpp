/*
 * Opens the pairing window through the base class. The content builder captures the arguments by
 * reference, so it must run before showWindow returns.
 */
#include "host/views/QRCodeWindowController.h"

#include "host/views/QRCodeWindowContent.h"

namespace corvane {

void QRCodeWindowController::showWindow(const QImage& qrImage, const QString& pin, const QString& host, int port) {
    showFloatingWindow(QStringLiteral("Pairing"), windowSize, [&](std::function<void()> onClose) {
        return new QRCodeWindowContent(qrImage, pin, host, port, std::move(onClose));
    });
}

}  // namespace corvane
