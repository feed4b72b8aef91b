/*
 * Asks firewalld for its state with blocking D-Bus calls and turns the replies into the three
 * firewall answers. applicationAccess first finds the zone that covers the listener's interface,
 * then looks through that zone's port entries. An error reply, a timeout or a value of an
 * unexpected type becomes unknown rather than a guess. The methods keep no state between calls, so
 * they can be used in any order.
 */
#include "host/platform/firewall/FirewalldFirewall.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>

#include <charconv>

namespace corvane {

namespace {

const QString objectPath = QStringLiteral("/org/fedoraproject/FirewallD1");
const QString mainInterface = QStringLiteral("org.fedoraproject.FirewallD1");
const QString zoneInterface = QStringLiteral("org.fedoraproject.FirewallD1.zone");

// The whole text must be a number: from_chars stops at the first character it cannot use, so "80a"
// would give 80 if the end were not compared too.
std::optional<int> portNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The first argument of a reply; absent for an error or a reply without arguments.
std::optional<QVariant> firstArgument(const QDBusMessage& reply) {
    // A timed-out call also comes back as an error message, so this one check covers late answers
    // as well.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().constFirst();
}

}  // namespace

FirewalldFirewall::FirewalldFirewall(QDBusConnection bus, std::chrono::milliseconds callTimeout)
    : bus_(std::move(bus)), callTimeout_(callTimeout) {}

ApplicationFirewall::Status FirewalldFirewall::status() const {
    // Without a bus connection firewalld counts as not running, not as unknown, which lets
    // DesktopFirewall end with a plain disabled.
    if (!bus_.isConnected()) return Status::disabled;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    // The question goes to the bus itself, not to firewalld, so asking does not start the service.
    call.setArguments({QString::fromLatin1(serviceName.data(), serviceName.size())});
    const auto owned = firstArgument(bus_.call(call, QDBus::Block, static_cast<int>(callTimeout_.count())));
    if (!owned || owned->typeId() != QMetaType::Bool) return Status::unknown;
    return owned->toBool() ? Status::enabled : Status::disabled;
}

ApplicationFirewall::BlockAllStatus FirewalldFirewall::blockAllStatus() const {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName.data(), serviceName.size()),
                                                       objectPath, mainInterface, QStringLiteral("queryPanicMode"));
    const auto panic = firstArgument(bus_.call(call, QDBus::Block, static_cast<int>(callTimeout_.count())));
    // The type is checked first because toBool would turn many other values into an answer.
    if (!panic || panic->typeId() != QMetaType::Bool) return BlockAllStatus::unknown;
    return panic->toBool() ? BlockAllStatus::blockingAll : BlockAllStatus::notBlockingAll;
}

std::optional<std::string> FirewalldFirewall::zoneOf(const std::string& interfaceName) const {
    const QString service = QString::fromLatin1(serviceName.data(), serviceName.size());
    const int timeout = static_cast<int>(callTimeout_.count());
    if (!interfaceName.empty()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, objectPath, zoneInterface, QStringLiteral("getZoneOfInterface"));
        call.setArguments({QString::fromStdString(interfaceName)});
        const auto zone = firstArgument(bus_.call(call, QDBus::Block, timeout));
        // A failed call ends the search here. Falling through to the default zone would give an
        // answer for a zone the interface may not be in.
        if (!zone || zone->typeId() != QMetaType::QString) return std::nullopt;
        // An empty name is a valid reply meaning no zone, and goes on to the default zone below.
        if (!zone->toString().isEmpty()) return zone->toString().toStdString();
    }
    // An interface in no zone is in the default zone.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, mainInterface, QStringLiteral("getDefaultZone"));
    const auto zone = firstArgument(bus_.call(call, QDBus::Block, timeout));
    if (!zone || zone->typeId() != QMetaType::QString || zone->toString().isEmpty()) return std::nullopt;
    return zone->toString().toStdString();
}

ApplicationFirewall::ApplicationAccess FirewalldFirewall::applicationAccess(const Listener& listener) const {
    const std::optional<std::string> zone = zoneOf(listener.interfaceName);
    if (!zone) return ApplicationAccess::unknown;
    // The trusted zone accepts all connections, so its port list does not matter and is not
    // fetched.
    if (*zone == "trusted") return ApplicationAccess::permitted;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName.data(), serviceName.size()),
                                                       objectPath, zoneInterface, QStringLiteral("getPorts"));
    call.setArguments({QString::fromStdString(*zone)});
    const auto ports = firstArgument(bus_.call(call, QDBus::Block, static_cast<int>(callTimeout_.count())));
    // QtDBus leaves nested arrays undecoded inside a QDBusArgument, so they have to be read step
    // by step.
    if (!ports || !ports->canConvert<QDBusArgument>()) return ApplicationAccess::unknown;
    // An array of [port, protocol] pairs, each an array of two strings.
    const QDBusArgument argument = ports->value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType) return ApplicationAccess::unknown;
    argument.beginArray();
    bool open = false;
    // The loop reads on after a match, so that the array is used up when endArray closes it.
    while (!argument.atEnd()) {
        QStringList pair;
        argument >> pair;
        // The size is checked before either element is read. An entry for another protocol, such
        // as udp, does not count even when its port matches.
        if (pair.size() == 2 && pair[1] == QLatin1String("tcp") && portEntryHolds(pair[0].toStdString(), listener.port))
            open = true;
    }
    argument.endArray();
    // Blocked means that the list was read and no tcp entry held the port; a list that could not
    // be read has already returned unknown.
    return open ? ApplicationAccess::permitted : ApplicationAccess::blocked;
}

// Both ends count as inside. "8000-9000" splits at index 4 into 8000 and 9000, which hold 8765;
// "8765" has no dash, so substr takes it whole and it serves as both ends. A missing or malformed
// end, as in "8000-", holds nothing.
bool FirewalldFirewall::portEntryHolds(std::string_view entry, int port) {
    const std::size_t dash = entry.find('-');
    const auto first = portNumber(entry.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : portNumber(entry.substr(dash + 1));
    return first && last && *first <= port && port <= *last;
}

}  // namespace corvane
