/*
 * Builds the text that tells a user how to connect a phone, adding lines as far as the data
 * allows: address, then pairing URL, then QR code. Without a local address the first line says so,
 * and the pairing code is still appended.
 */
#include "host/app/PairingCard.h"

#include "host/platform/qrcode/QRCode.h"
#include "host/platform/qrcode/QRCodeGenerator.h"

#include <QtCore/QStringList>

namespace corvane {

QString PairingCard::text(const QRCodeGenerator& addresses, std::uint16_t port,
                          const std::optional<std::string>& pairingCode, bool onTerminal) {
    QStringList lines;
    const auto address = addresses.getLocalIPAddress();
    if (!address) {
        lines << QStringLiteral("Phones: listening on port %1, but this computer has no local network address yet.")
                     .arg(port);
    } else {
        lines << QStringLiteral("Phones: connect to %1:%2").arg(QString::fromStdString(*address)).arg(port);
        if (const auto url = addresses.pairingURL(*address, port)) {
            lines << QStringLiteral("Pairing URL: %1").arg(QString::fromStdString(*url));
            // Off a terminal, or when the URL cannot be encoded, the URL line stands alone.
            if (const auto code = onTerminal ? QRCode::encode(*url) : std::nullopt) {
                QString grid = QString::fromStdString(code->textGrid(true));
                // join() adds the line break itself; keeping the grid's own would leave a blank
                // line.
                if (grid.endsWith('\n')) grid.chop(1);
                lines << grid;
            }
        }
    }
    if (pairingCode) lines << QStringLiteral("Pairing code: %1").arg(QString::fromStdString(*pairingCode));
    return lines.join('\n');
}

}  // namespace corvane
