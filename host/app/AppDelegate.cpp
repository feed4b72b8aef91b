/*
 * Reports at launch whether key events can be posted and, on request, arms the selection probe on
 * the bus connection held here. Neither step returns a result: a failure goes to the log and the
 * launch carries on.
 */
#include "host/app/AppDelegate.h"

#include "host/app/SelectionProbe.h"
#include "host/platform/keyboard/KeyEvents.h"

#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusError>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcAppDelegate, "corvane.AppDelegate")

}  // namespace

// Both references are kept, not copied, so the key events and the probe must outlive this object.
AppDelegate::AppDelegate(const KeyEvents& keyEvents, SelectionProbe& probe, QDBusConnection bus, QObject* parent)
    : QObject(parent), keyEvents_(keyEvents), probe_(probe), bus_(std::move(bus)) {}

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments) {
    qCInfo(lcAppDelegate, "CorvaneHost launching");
    checkAccessibilityPermissions();
    // Matches a whole argument, case included: "--test-mode=1" does not count.
    if (arguments.contains(QStringLiteral("--test-mode"))) registerSelectionProbe();
}

// Linux asks no permission for key events; they work where the display server takes them.
void AppDelegate::checkAccessibilityPermissions() {
    if (keyEvents_.isTrusted()) qCDebug(lcAppDelegate, "Keyboard events available");
    else qCWarning(lcAppDelegate, "%s", keyEvents_.unavailableReason().c_str());
}

void AppDelegate::registerSelectionProbe() {
    const QString name = SelectionProbe::signalName();
    if (!probe_.arm(bus_)) {
        // The reason is read from the connection's last error, so make no other call on bus_ in
        // between.
        qCCritical(lcAppDelegate).noquote()
            << QStringLiteral("Selection probe not armed: %1").arg(bus_.lastError().message());
        return;
    }
    qCInfo(lcAppDelegate).noquote()
        << QStringLiteral("Selection probe armed \u2014 dbus-send --session --type=signal / %1").arg(name);
}

}  // namespace corvane
