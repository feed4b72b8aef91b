#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

class QRCodeGenerator;

// What the terminal shows a user who wants to pair a phone: where the host listens, the
// pairing URL and its QR code, and the pairing code. The code is left out unless the card
// goes to a terminal a person is looking at: it never goes to a file or a log. So is the QR
// code, drawn in coloured blocks for a camera: in a file it is two dozen lines of noise.
namespace PairingCard {

// The card's lines, each without its line end.
QString text(const QRCodeGenerator& addresses, std::uint16_t port, const std::optional<std::string>& pairingCode,
             bool onTerminal);

}  // namespace PairingCard

}  // namespace corvane
