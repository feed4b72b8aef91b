#pragma once

#include "host/platform/base/ObserverList.h"
#include "host/platform/windows/WindowLayer.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>

#include <map>
#include <memory>
#include <vector>

class QDBusServiceWatcher;

namespace corvane {

// The windows of a KDE Plasma session through KWin's scripting interface on the session bus.
// KWin lets no other program list its windows, but it runs scripts it is handed: the layer
// loads one that reports the windows, the focused one and the desktops to this object
// whenever they change (only KWin's own reports are taken), and hands KWin a one-off script
// for each request (activate, close, minimise, maximise). Loaded again whenever KWin starts.
// Used from the main thread, where observers are called.
class KWinScriptWindowLayer final : public QObject, protected QDBusContext, public WindowLayer {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.corvane.KWinWindows")
public:
    static constexpr const char* service = "org.kde.KWin";
    static constexpr const char* objectPath = "/org/corvane/KWinWindows";

    explicit KWinScriptWindowLayer(QDBusConnection bus);
    ~KWinScriptWindowLayer() override;

    // Whether KWin runs and has reported its windows.
    bool available() const { return reported_; }

    std::optional<DesktopWindow> activeWindow() override;
    std::vector<DesktopWindow> windows() override { return windows_; }
    std::optional<WindowDetails> details(std::uint32_t windowId) override;
    bool activate(std::uint32_t windowId) override;
    bool close(std::uint32_t windowId) override;
    bool minimize(std::uint32_t windowId) override;
    bool toggleMaximized(std::uint32_t windowId) override;
    bool showingDesktop() override { return showingDesktop_; }
    bool setShowingDesktop(bool showing) override;
    DesktopList desktops() override { return desktops_; }
    bool switchToDesktop(std::uint32_t index) override;
    [[nodiscard]] std::unique_ptr<Observation> observe(std::function<void(WindowLayerChange)> observer) override;

public Q_SLOTS:
    // Called by the reporting script with the state as JSON text.
    Q_SCRIPTABLE void Report(const QString& state);
    // Called by a request's script once it ran.
    Q_SCRIPTABLE void Done(const QString& name);

private Q_SLOTS:
    void showingDesktopChanged(bool showing);

private:
    QString prelude() const;
    QCoro::Task<> loadReporter();
    QCoro::Task<bool> runScript(QString source, QString name);
    bool request(std::uint32_t windowId, const QString& action);
    void forget();
    void apply(const QJsonObject& state);
    std::uint32_t idOf(const QString& internalId);

    QDBusConnection bus_;
    QTemporaryDir scripts_;
    QDBusServiceWatcher* watcher_ = nullptr;
    // KWin's unique name on the bus while it runs: the only sender whose reports count.
    QString kwinOwner_;
    bool reported_ = false;
    std::vector<DesktopWindow> windows_;
    std::map<std::uint32_t, WindowDetails> details_;
    std::map<QString, std::uint32_t> ids_;
    std::optional<std::uint32_t> active_;
    DesktopList desktops_;
    bool showingDesktop_ = false;
    std::uint32_t nextId_ = 1;
    int requests_ = 0;
    ObserverList<WindowLayerChange> observers_;
};

}  // namespace corvane
