#pragma once

#include "core/model/SectionType.h"
#include "core/protocol/ServerMessage.h"
#include "host/config/ConfigDeliveryTransport.h"
#include "host/config/ConfigRecipient.h"

#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <set>
#include <string>
#include <vector>

namespace corvane::host_test {

// Stands in for the phone link server as the publication coordinator's transport: phone
// connections with ids, authenticated flags and records of section kinds sent, and a log of
// every message delivered, in order. Starts running, without connections.
class RecordingDeliveryTransport final : public QObject, public ConfigDeliveryTransport {
public:
    struct Delivery {
        QUuid connection;
        ServerMessage message;
        // The connection's record of kinds sent when the message was delivered.
        std::set<SectionType> sectionKindsSentBefore;

        // "event.dock_data", as the server names the notification.
        std::string method() const { return message.eventMethod(); }
        // The notification's JSON text, as the server sends it.
        std::string text() const;
    };

    RecordingDeliveryTransport();
    ~RecordingDeliveryTransport() override;

    // Opens a connection with a fresh id, listed after the ones open already.
    QUuid open(bool authenticated = true, std::set<SectionType> sectionKindsSent = {});
    void close(const QUuid& connection);
    void setAuthenticated(const QUuid& connection, bool authenticated);
    void setRunning(bool running) { running_ = running; }

    bool isRunning() const override { return running_; }
    std::vector<ConfigRecipient> configRecipients() const override { return connections_; }
    void deliver(const ServerMessage& message, const QUuid& connection) override;
    void markSectionDataSent(const std::set<SectionType>& kinds, const QUuid& connection) override;

    const std::vector<Delivery>& deliveries() const { return deliveries_; }
    // The messages one connection received, in order.
    std::vector<ServerMessage> messagesTo(const QUuid& connection) const;
    // Their types ("manifest_updated", "page_content", ...), in order.
    std::vector<std::string> typesTo(const QUuid& connection) const;
    // The connection's record of kinds sent; empty once it is closed.
    std::set<SectionType> sectionKindsSent(const QUuid& connection) const;
    void clearDeliveries();

private:
    ConfigRecipient* find(const QUuid& connection);
    const ConfigRecipient* find(const QUuid& connection) const;

    bool running_ = true;
    std::vector<ConfigRecipient> connections_;
    std::vector<Delivery> deliveries_;
};

}  // namespace corvane::host_test
