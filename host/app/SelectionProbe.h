#pragma once

#include "host/external/SelectionCaptureService.h"
#include "host/platform/windows/WindowApplications.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <expected>
#include <functional>

namespace corvane {

// The test mode's selection probe: each time the session bus carries the signal
// "<app id>.probeSelection" (from any sender and path), it finds the selection both ways the
// selection capture knows and writes a JSON report of what each found, for an outside test
// script. Runs may overlap; each writes the whole report. Main thread only.
class SelectionProbe final : public QObject {
    Q_OBJECT
public:
    using Probing = std::function<QCoro::Task<SelectionProbeResult>()>;
    using FrontApplication = std::function<WindowApplication()>;

    static constexpr const char* defaultReportPath = "/tmp/corvane-selection-probe.json";

    SelectionProbe(Probing probe, FrontApplication frontApplication, QString reportPath = defaultReportPath,
                   QObject* parent = nullptr);

    // "dev.corvane.host.probeSelection": the signal's interface and member, as dbus-send names it.
    static QString signalName();

    // Listens for the signal on the bus from now on; false when the bus refused.
    bool arm(QDBusConnection bus);
    // One probe run: finds the selection, then writes the report and logs what it found.
    QCoro::Task<> run();

    // Replaces the file at `path` with `bytes` in one step, through a new file of our own in
    // the same folder (created exclusively under a fresh name, private): a file or link someone
    // placed at the path is replaced, never written through.
    static std::expected<void, QString> replaceFile(const QString& path, const QByteArray& bytes);

Q_SIGNALS:
    // A run has ended, with its report written or not.
    void finished();

private Q_SLOTS:
    void probeRequested();

private:
    Probing probe_;
    FrontApplication frontApplication_;
    QString reportPath_;
};

}  // namespace corvane
