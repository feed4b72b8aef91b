/*
 * Checks that the computer's display name follows the pretty host name published on D-Bus and
 * falls back to the machine host name. A fake adaptor on the fixture's plain QObject serves the
 * property on a private bus, where the object under test looks for it. Answers and signals come in
 * through the event loop, so the expectations poll with waitUntil instead of comparing at once.
 */
#include "host/platform/network/SystemComputerName.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/PrivateDBus.h"

#include <gtest/gtest.h>
#include <QtCore/QSysInfo>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusMessage>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// systemd's hostname1 service as far as the pretty host name goes.
class FakeHostname1 final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)

public:
    FakeHostname1(QObject* object, QDBusConnection bus) : QDBusAbstractAdaptor(object), bus_(std::move(bus)) {
        // The object goes up before the service name is claimed, so a client that sees the name
        // can already read the property.
        bus_.registerObject(QStringLiteral("/org/freedesktop/hostname1"), object, QDBusConnection::ExportAdaptors);
        bus_.registerService(QStringLiteral("org.freedesktop.hostname1"));
    }

    QString prettyHostname() const { return pretty_; }
    void setPrettyHostname(const QString& name, bool announce) {
        pretty_ = name;
        if (!announce) return;
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/hostname1"),
                                                 QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        // QtDBus does not emit PropertiesChanged for adaptor properties by itself, so it is built
        // by hand: interface, changed values, then an empty list of invalidated names because the
        // new value travels along.
        signal << QStringLiteral("org.freedesktop.hostname1") << QVariantMap{{QStringLiteral("PrettyHostname"), name}}
               << QStringList{};
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
    QString pretty_;
};

std::optional<std::string> hostName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? std::nullopt : std::optional(name.toStdString());
}

class SystemComputerNameTest : public testing::Test {
protected:
    // Declared before hostnameObject, so the object and its adaptor are destroyed while the bus
    // still exists.
    host_test::PrivateDBus bus;
    QObject hostnameObject;
};

TEST_F(SystemComputerNameTest, PrettyHostNameWinsAndFollowsChanges) {
    // hostnameObject is the adaptor's parent and deletes it.
    auto* hostname1 = new FakeHostname1(&hostnameObject, bus.connect());
    hostname1->setPrettyHostname(QStringLiteral("Ada's Laptop"), false);

    const SystemComputerName name(bus.connect());
    EXPECT_TRUE(host_test::waitUntil([&] { return name.localizedName() == "Ada's Laptop"; }));

    hostname1->setPrettyHostname(QStringLiteral("Studio Mac"), true);
    EXPECT_TRUE(host_test::waitUntil([&] { return name.localizedName() == "Studio Mac"; }));

    // A name of blanks alone counts as none, so the host name takes over again.
    hostname1->setPrettyHostname(QStringLiteral("  "), true);
    EXPECT_TRUE(host_test::waitUntil([&] { return name.localizedName() == hostName(); }));
}

TEST_F(SystemComputerNameTest, WithoutHostname1TheHostNameStands) {
    const SystemComputerName name(bus.connect());
    host_test::processEventsFor(100ms);
    EXPECT_EQ(name.localizedName(), hostName());
}

}  // namespace
}  // namespace corvane

#include "SystemComputerNameTest.moc"
