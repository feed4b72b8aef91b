#pragma once

#include "core/model/SectionType.h"
#include "host/config/ConfigRecipient.h"

#include <QtCore/QUuid>

#include <set>
#include <vector>

namespace corvane {

struct ServerMessage;

// The phone link server as the publication coordinator sends through it. Main thread only;
// nothing here fails or reports back.
class ConfigDeliveryTransport {
public:
    virtual ~ConfigDeliveryTransport() = default;

    // True while the server's listener runs.
    virtual bool isRunning() const = 0;
    // A fresh snapshot of every open connection, one entry each, in no particular order.
    virtual std::vector<ConfigRecipient> configRecipients() const = 0;
    // Sends the message to that connection as the notification "event.<type>"; nothing when
    // no such connection is open.
    virtual void deliver(const ServerMessage& message, const QUuid& connection) = 0;
    // Adds the kinds to that connection's record of section kinds sent; nothing when no such
    // connection is open.
    virtual void markSectionDataSent(const std::set<SectionType>& kinds, const QUuid& connection) = 0;
};

}  // namespace corvane
