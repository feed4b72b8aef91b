#pragma once

#include "host/platform/network/ComputerName.h"
#include "host/platform/network/NetworkInterfaceSource.h"

#include <QtGui/QImage>

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Tells a phone where the host is: the one local IPv4 address a phone on the same network
// should use, and the pairing QR code that carries it with the server port. Nothing is cached:
// every call reads the interface list again.
class QRCodeGenerator {
public:
    static constexpr int modulePixels = 10;

    QRCodeGenerator(const NetworkInterfaceSource& interfaces, const ComputerName& computerName)
        : interfaces_(interfaces), computerName_(computerName) {}

    // The chosen address in dotted-decimal text; absent when no interface is usable.
    std::optional<std::string> getLocalIPAddress() const;
    // The interface that carries that address; absent with it.
    std::optional<std::string> getLocalInterfaceName() const;

    // The pairing URL for the address and port, named after this computer.
    std::optional<std::string> pairingURL(std::string_view host, int port) const;

    // The pairing URL's QR code (level M), each module 10 × 10 pixels, in a white quiet zone.
    std::optional<QImage> generatePairingQR(std::string_view host, int port) const;

private:
    const NetworkInterfaceSource& interfaces_;
    const ComputerName& computerName_;
};

}  // namespace corvane
