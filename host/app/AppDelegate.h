#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>

namespace corvane {

class KeyEvents;
class SelectionProbe;

// What the host does once it has launched: logs it, tells whether it may post key events,
// and, only when started with "--test-mode", arms the selection probe on the session bus.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    AppDelegate(const KeyEvents& keyEvents, SelectionProbe& probe, QDBusConnection bus, QObject* parent = nullptr);

    void applicationDidFinishLaunching(const QStringList& arguments);

private:
    void checkAccessibilityPermissions();
    void registerSelectionProbe();

    const KeyEvents& keyEvents_;
    SelectionProbe& probe_;
    QDBusConnection bus_;
};

}  // namespace corvane
