/*
 * Keeps open connections in one list and a log of deliveries in another. Opening, closing,
 * authentication changes and marking touch the first; delivering looks the connection up there and
 * appends to the log, which the per-connection queries filter by id. Delivering leaves the record
 * of section kinds alone: markSectionDataSent is what extends it.
 */
#include "tests/host/support/RecordingDeliveryTransport.h"

#include <algorithm>
#include <utility>

namespace corvane::host_test {

std::string RecordingDeliveryTransport::Delivery::text() const { return toJSONText(message.notification()).value(); }

RecordingDeliveryTransport::RecordingDeliveryTransport() = default;

RecordingDeliveryTransport::~RecordingDeliveryTransport() = default;

QUuid RecordingDeliveryTransport::open(bool authenticated, std::set<SectionType> sectionKindsSent) {
    const QUuid id = QUuid::createUuid();
    connections_.push_back({id, authenticated, std::move(sectionKindsSent)});
    return id;
}

void RecordingDeliveryTransport::close(const QUuid& connection) {
    // The log keeps what the closed connection received, so messagesTo and typesTo still answer
    // for its id.
    std::erase_if(connections_, [&](const ConfigRecipient& entry) { return entry.id == connection; });
}

void RecordingDeliveryTransport::setAuthenticated(const QUuid& connection, bool authenticated) {
    if (ConfigRecipient* entry = find(connection)) entry->isAuthenticated = authenticated;
}

void RecordingDeliveryTransport::deliver(const ServerMessage& message, const QUuid& connection) {
    const ConfigRecipient* entry = find(connection);
    // A message to an unknown or closed id leaves no trace in the log; the running and
    // authenticated flags are not consulted.
    if (!entry) return;
    // The set is copied, so kinds marked after this delivery do not show up in its entry.
    deliveries_.push_back({connection, message, entry->sectionKindsSent});
}

void RecordingDeliveryTransport::markSectionDataSent(const std::set<SectionType>& kinds, const QUuid& connection) {
    if (ConfigRecipient* entry = find(connection)) entry->sectionKindsSent.insert(kinds.begin(), kinds.end());
}

std::vector<ServerMessage> RecordingDeliveryTransport::messagesTo(const QUuid& connection) const {
    std::vector<ServerMessage> messages;
    for (const Delivery& delivery : deliveries_) {
        if (delivery.connection == connection) messages.push_back(delivery.message);
    }
    return messages;
}

std::vector<std::string> RecordingDeliveryTransport::typesTo(const QUuid& connection) const {
    std::vector<std::string> types;
    for (const Delivery& delivery : deliveries_) {
        if (delivery.connection == connection) types.emplace_back(delivery.message.tag());
    }
    return types;
}

std::set<SectionType> RecordingDeliveryTransport::sectionKindsSent(const QUuid& connection) const {
    const ConfigRecipient* entry = find(connection);
    return entry ? entry->sectionKindsSent : std::set<SectionType>{};
}

void RecordingDeliveryTransport::clearDeliveries() { deliveries_.clear(); }

ConfigRecipient* RecordingDeliveryTransport::find(const QUuid& connection) {
    return const_cast<ConfigRecipient*>(std::as_const(*this).find(connection));
}

const ConfigRecipient* RecordingDeliveryTransport::find(const QUuid& connection) const {
    const auto entry = std::ranges::find(connections_, connection, &ConfigRecipient::id);
    // Points into the vector, where a later open or close may move or remove the entry, so use it
    // at once.
    return entry == connections_.end() ? nullptr : &*entry;
}

}  // namespace corvane::host_test
