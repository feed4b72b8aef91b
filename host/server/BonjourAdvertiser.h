#pragma once

#include "host/platform/network/ComputerName.h"
#include "host/platform/network/ServicePublisher.h"
#include "host/platform/qrcode/QRCodeGenerator.h"

#include <QtCore/QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTcpServer;

namespace corvane {

// Makes the host discoverable by DNS-SD without advertising the phone link itself: a second,
// empty TCP listener on a port the system picks carries the service "_corvane._tcp" in
// "local", and the TXT record tells phones the WebSocket port, the protocol, this computer's
// name and its IPv4 address. Connections to the advertising listener are closed at once. The
// pairing code is never advertised.
class BonjourAdvertiser final : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view serviceType = "_corvane._tcp";
    static constexpr std::string_view serviceDomain = "local";

    using TXTRecord = std::vector<std::pair<std::string, std::string>>;

    BonjourAdvertiser(ServicePublisher& publisher, const ComputerName& computerName, const QRCodeGenerator& addresses,
                      QObject* parent = nullptr);
    ~BonjourAdvertiser() override;

    // `port` is the phone link's WebSocket port. The pairing code is taken and not used.
    void startAdvertising(std::uint16_t port, const std::string& pairingCode);
    void updateTXTRecord(std::uint16_t port, const std::string& pairingCode);
    void stopAdvertising();

    // The service is registered.
    bool isAdvertising() const { return isAdvertising_; }
    // The service name in use.
    const std::optional<std::string>& advertisedName() const { return advertisedName_; }
    // Why the listener or the registration last failed.
    const std::optional<std::string>& lastError() const { return lastError_; }
    // The advertising listener's port while it exists.
    std::optional<std::uint16_t> listenerPort() const;

Q_SIGNALS:
    // Any of the three published values above changed.
    void stateChanged();

private:
    std::string serviceName() const;
    TXTRecord createTXTRecord(std::uint16_t port, const std::string& name) const;
    void publish(std::uint16_t port, const std::string& name);
    void closeIncomingConnections();

    void listenerReady();
    void listenerFailed(const std::string& error);
    void serviceRegistered(const std::string& name);
    void serviceRemoved(const std::string& name);

    void setAdvertising(bool advertising);
    void setAdvertisedName(std::optional<std::string> name);
    void setLastError(std::optional<std::string> error);

    ServicePublisher& publisher_;
    const ComputerName& computerName_;
    const QRCodeGenerator& addresses_;
    std::unique_ptr<QTcpServer> listener_;
    bool isAdvertising_ = false;
    std::optional<std::string> advertisedName_;
    std::optional<std::string> lastError_;
};

}  // namespace corvane
