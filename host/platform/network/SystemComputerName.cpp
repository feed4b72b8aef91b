/*
 * Keeps a copy of the pretty host name and answers name queries from it, falling back to the
 * machine's host name. The copy is filled by an asynchronous Get and then by PropertiesChanged
 * signals, both delivered through the event loop. A query reads just the copy, so it does not wait
 * for the bus.
 */
#include "host/platform/network/SystemComputerName.h"

#include <QtCore/QSysInfo>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

namespace corvane {

namespace {

// Serves as both the service name and the interface that holds the property, in the Get call and
// in the signal filter.
const QString hostnameService = QStringLiteral("org.freedesktop.hostname1");
const QString hostnamePath = QStringLiteral("/org/freedesktop/hostname1");
const QString hostnamePropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString prettyHostnameProperty = QStringLiteral("PrettyHostname");
constexpr int replyTimeoutMs = 5000;

// Trims first, so "  Desk " becomes "Desk" and a name of blanks counts as absent.
std::optional<std::string> nonEmpty(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

}  // namespace

SystemComputerName::SystemComputerName(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    // Without a bus the pretty name stays empty and localizedName() gives the host name.
    if (!bus_.isConnected()) return;
    // Subscribed before the first request, so a change made while the answer is under way is not
    // missed.
    bus_.connect(hostnameService, hostnamePath, hostnamePropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    requestPrettyHostname();
}

std::optional<std::string> SystemComputerName::localizedName() const {
    if (auto pretty = nonEmpty(prettyHostname_)) return pretty;
    return nonEmpty(QSysInfo::machineHostName());
}

void SystemComputerName::requestPrettyHostname() {
    auto call = QDBusMessage::createMethodCall(hostnameService, hostnamePath, hostnamePropertiesInterface,
                                               QStringLiteral("Get"));
    call << hostnameService << prettyHostnameProperty;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, replyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // An error or a timeout leaves the name known so far in place.
        if (reply.isValid()) prettyHostname_ = reply.value().variant().toString();
        finished->deleteLater();
    });
}

void SystemComputerName::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList& invalidated) {
    // The signal's first argument is the interface whose properties changed; other interfaces on
    // the same object are ignored.
    if (interface != hostnameService) return;
    // The signal either carries the new value or just lists the property as invalidated, in which
    // case the value is asked for again.
    if (const auto found = changed.find(prettyHostnameProperty); found != changed.end())
        prettyHostname_ = found->toString();
    else if (invalidated.contains(prettyHostnameProperty)) requestPrettyHostname();
}

}  // namespace corvane
