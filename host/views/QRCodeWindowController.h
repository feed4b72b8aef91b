#pragma once

#include "host/views/FloatingWindowController.h"

#include <QtGui/QImage>

namespace corvane {

// The pairing window, one per application. The tray menu opens it with the pairing QR code
// and what it carries.
class QRCodeWindowController final : public FloatingWindowController {
    Q_OBJECT
public:
    static constexpr QSize windowSize{340, 480};

    using FloatingWindowController::FloatingWindowController;

    // Shows the pairing window with the QR code, the pairing code as shown to the user, and
    // the address and port the code carries; raises it unchanged when it is already open.
    void showWindow(const QImage& qrImage, const QString& pin, const QString& host, int port);
};

}  // namespace corvane
