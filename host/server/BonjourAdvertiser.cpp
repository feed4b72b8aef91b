/*
 * Opens a listener on a free port, hands that port and a TXT record to the publisher, and learns
 * the outcome through the handlers installed in the constructor. Starting only asks for a
 * registration: isAdvertising_ turns true when the publisher reports the service registered, and
 * false on removal, failure or stop. A TXT update publishes the whole service again and needs
 * listener_ to exist, since the published port is read from it. The setters emit stateChanged only
 * for a value that differs.
 */
#include "host/server/BonjourAdvertiser.h"

#include "core/model/ProductInfo.h"

#include <QtCore/QLoggingCategory>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcBonjourAdvertiser, "corvane.Bonjour")

// The service's full name, as the responder announces it.
std::string endpointText(const std::string& name) {
    return name + "." + std::string(BonjourAdvertiser::serviceType) + "." +
           std::string(BonjourAdvertiser::serviceDomain) + ".";
}

}  // namespace

BonjourAdvertiser::BonjourAdvertiser(ServicePublisher& publisher, const ComputerName& computerName,
                                     const QRCodeGenerator& addresses, QObject* parent)
    : QObject(parent), publisher_(publisher), computerName_(computerName), addresses_(addresses) {
    publisher_.setHandlers({
        .ready = [this] { listenerReady(); },
        .registered = [this](const std::string& name) { serviceRegistered(name); },
        .removed = [this](const std::string& name) { serviceRemoved(name); },
        .failed = [this](const std::string& error) { listenerFailed(error); },
    });
}

BonjourAdvertiser::~BonjourAdvertiser() {
    // The publisher is not owned and may live on, while its handlers capture this object: the
    // service is withdrawn first, then the handlers are cleared so that none can run on a
    // destroyed advertiser.
    if (listener_) publisher_.withdraw();
    publisher_.setHandlers({});
}

std::optional<std::uint16_t> BonjourAdvertiser::listenerPort() const {
    if (!listener_) return std::nullopt;
    return listener_->serverPort();
}

void BonjourAdvertiser::startAdvertising(std::uint16_t port, const std::string& pairingCode) {
    // True only after registration. A call made while the registration is pending goes on below
    // and replaces the listener, so the service is published with a new port.
    if (isAdvertising_) {
        qCDebug(lcBonjourAdvertiser, "Already advertising, updating TXT record instead");
        updateTXTRecord(port, pairingCode);
        return;
    }
    const std::string name = serviceName();
    setAdvertisedName(name);

    auto listener = std::make_unique<QTcpServer>();
    // Port 0 lets the system choose a free port. On failure the local listener is dropped and
    // listener_ stays as it was, so nothing is published.
    if (!listener->listen(QHostAddress::Any, 0)) {
        const std::string error = listener->errorString().toStdString();
        qCWarning(lcBonjourAdvertiser, "Failed to start Bonjour advertising: %s", error.c_str());
        setLastError(error);
        return;
    }
    connect(listener.get(), &QTcpServer::newConnection, this, &BonjourAdvertiser::closeIncomingConnections);
    listener_ = std::move(listener);

    publish(port, name);
    qCInfo(lcBonjourAdvertiser, "Started Bonjour advertising: %s.%s.%s (WebSocket on port %hu)", name.c_str(),
           serviceType.data(), serviceDomain.data(), port);
}

void BonjourAdvertiser::updateTXTRecord(std::uint16_t port, const std::string&) {
    if (!listener_) {
        qCWarning(lcBonjourAdvertiser, "Cannot update TXT record - listener not running");
        return;
    }
    // Keeps the name reported at registration, which may differ from the one asked for, so an
    // update does not rename the service.
    publish(port, advertisedName_.value_or(serviceName()));
    qCInfo(lcBonjourAdvertiser, "Updated Bonjour TXT record with new pairing code");
}

void BonjourAdvertiser::stopAdvertising() {
    if (listener_) {
        listener_.reset();
        publisher_.withdraw();
        qCInfo(lcBonjourAdvertiser, "Bonjour listener cancelled");
    }
    // Each setter may emit its own signal, so an observer can see advertising already false while
    // the name is still set.
    setAdvertising(false);
    setAdvertisedName(std::nullopt);
    setLastError(std::nullopt);
    qCInfo(lcBonjourAdvertiser, "Stopped Bonjour advertising");
}

std::string BonjourAdvertiser::serviceName() const {
    return computerName_.localizedName().value_or(std::string(ProductInfo::displayName));
}

BonjourAdvertiser::TXTRecord BonjourAdvertiser::createTXTRecord(std::uint16_t port, const std::string& name) const {
    TXTRecord record = {{"vers", "1"}, {"port", std::to_string(port)}, {"proto", "ws"}, {"name", name}};
    // The address is looked up at each publish. Without one the record simply lacks "ip"; for port
    // 8080 it still holds vers=1, port=8080, proto=ws and the name.
    if (auto address = addresses_.getLocalIPAddress()) {
        qCInfo(lcBonjourAdvertiser, "Added IP to TXT record: %s", address->c_str());
        record.emplace_back("ip", std::move(*address));
    } else {
        qCWarning(lcBonjourAdvertiser, "Could not get local IP address for TXT record");
    }
    return record;
}

void BonjourAdvertiser::publish(std::uint16_t port, const std::string& name) {
    publisher_.publish({
        .name = name,
        .type = std::string(serviceType),
        .domain = std::string(serviceDomain),
        .port = listener_->serverPort(),
        .txtRecord = createTXTRecord(port, name),
    });
}

void BonjourAdvertiser::closeIncomingConnections() {
    // One signal may stand for several waiting connections, so the queue is emptied until it gives
    // null. Deleting each socket here keeps them from piling up under the server, their parent.
    while (QTcpSocket* connection = listener_->nextPendingConnection()) {
        connection->abort();
        connection->deleteLater();
    }
}

void BonjourAdvertiser::listenerReady() {
    qCInfo(lcBonjourAdvertiser, "Bonjour listener ready");
    setLastError(std::nullopt);
}

void BonjourAdvertiser::listenerFailed(const std::string& error) {
    qCWarning(lcBonjourAdvertiser, "Bonjour listener failed: %s", error.c_str());
    setLastError(error);
    // The listener itself is kept: listenerPort() still gives its port until a stop or a new
    // start.
    setAdvertising(false);
}

void BonjourAdvertiser::serviceRegistered(const std::string& name) {
    qCInfo(lcBonjourAdvertiser, "Registered Bonjour service: %s", endpointText(name).c_str());
    // The name comes from the publisher, so advertisedName() shows what was really registered.
    setAdvertisedName(name);
    setAdvertising(true);
    setLastError(std::nullopt);
}

void BonjourAdvertiser::serviceRemoved(const std::string& name) {
    qCInfo(lcBonjourAdvertiser, "Removed Bonjour service: %s", endpointText(name).c_str());
    setAdvertising(false);
}

void BonjourAdvertiser::setAdvertising(bool advertising) {
    if (isAdvertising_ == advertising) return;
    isAdvertising_ = advertising;
    Q_EMIT stateChanged();
}

void BonjourAdvertiser::setAdvertisedName(std::optional<std::string> name) {
    if (advertisedName_ == name) return;
    advertisedName_ = std::move(name);
    Q_EMIT stateChanged();
}

void BonjourAdvertiser::setLastError(std::optional<std::string> error) {
    if (lastError_ == error) return;
    lastError_ = std::move(error);
    Q_EMIT stateChanged();
}

}  // namespace corvane
