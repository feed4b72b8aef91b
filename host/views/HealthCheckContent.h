#pragma once

#include "host/server/NetworkWarning.h"
#include "host/views/CheckStatus.h"

#include <qcoro/qcorotask.h>
#include <QtWidgets/QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class AutomationChecker;
class Clock;
class DeckStatus;
class DiscoveryStatus;
class HealthCheckRow;
class KeyEvents;
class NetworkDiagnostics;
class PhoneLinkStatus;
class QRCodeGenerator;
class ScheduledCall;
class SystemSettingsPanes;

// What the health window reads and drives; everything must outlive the window.
struct HealthCheckServices {
    DeckStatus& deck;
    PhoneLinkStatus& server;
    DiscoveryStatus& discovery;
    const KeyEvents& keyEvents;
    AutomationChecker& automation;
    SystemSettingsPanes& settings;
    const NetworkDiagnostics& diagnostics;
    const QRCodeGenerator& addresses;
    Clock& clock;
    // The host runs from a development build.
    bool debugBuild = false;
};

// The health window's content: the permissions, services and network checks as rows with
// their status, guidance and helping buttons. The rows follow the services as they change;
// the automation check and the network diagnostics run when the window opens and again on
// "Re-check", and two seconds after each restart of the server.
class HealthCheckContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 440;
    static constexpr std::chrono::milliseconds recheckDelayAfterRestart{2000};

    HealthCheckContent(HealthCheckServices services, std::function<void()> onClose, QWidget* parent = nullptr);
    ~HealthCheckContent() override;

    // Sets the automation row back to checking and runs the automation check and then the
    // network diagnostics; a run still going is superseded and its results dropped.
    void runAsyncChecks();

    HealthCheckRow* row(const QString& label) const;

private:
    QCoro::Task<> performAsyncChecks(unsigned int checkId);
    void refresh();
    void restartServer();

    HealthCheckServices services_;
    CheckStatus automationStatus_ = CheckStatus::checking();
    std::vector<NetworkWarning> networkWarnings_;
    unsigned int checkId_ = 0;
    std::vector<std::unique_ptr<ScheduledCall>> restartRechecks_;
    std::vector<std::pair<HealthCheckRow*, std::function<CheckStatus()>>> rows_;
};

}  // namespace corvane
