/*
 * Builds the health window and keeps its rows up to date. Each row is stored in rows_ with a
 * function that works out its status, and refresh() calls them all. Most of these functions read a
 * service directly; the automation and network rows read results kept in members, which
 * performAsyncChecks() fills in before it refreshes. Service signals lead to refresh() alone,
 * while opening the window, "Re-check" and a server restart lead to runAsyncChecks().
 */
#include "host/views/HealthCheckContent.h"

#include "host/platform/desktop/SystemSettingsPanes.h"
#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "host/platform/time/Clock.h"
#include "host/platform/windows/AutomationChecker.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/views/DeckStatus.h"
#include "host/views/DiscoveryStatus.h"
#include "host/views/HealthCheckRow.h"
#include "host/views/HealthChecks.h"
#include "host/views/HealthSection.h"
#include "host/views/PhoneLinkStatus.h"
#include "host/views/WindowBottomBar.h"
#include "host/views/WindowStyle.h"

#include <QtCore/QPointer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace corvane {

using Pane = SystemSettingsPanes::Pane;

HealthCheckContent::HealthCheckContent(HealthCheckServices services, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("healthCheckContent"));
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sections = new QWidget;
    auto* sectionsLayout = new QVBoxLayout(sections);
    sectionsLayout->setContentsMargins(20, 20, 20, 20);
    sectionsLayout->setSpacing(20);

    // The two helpers below share this pointer: beginSection() sets it and addRow() uses it, so a
    // section must be begun before its first row is added.
    HealthSection* section = nullptr;
    const auto beginSection = [&](const char* title) {
        section = new HealthSection(QString::fromUtf8(title), sections);
        sectionsLayout->addWidget(section);
    };
    const auto addRow = [&](const char* label, std::function<CheckStatus()> status) {
        auto* row = new HealthCheckRow(QString::fromUtf8(label), section);
        section->addRow(row);
        // The status function is only stored here. The row shows "checking" until the first
        // refresh(), which the constructor starts at its end.
        rows_.emplace_back(row, std::move(status));
        return row;
    };
    const auto openPane = [this](Pane pane) { return [this, pane] { services_.settings.open(pane); }; };
    // A desktop without the page shows no button for it.
    const auto paneShown = [this](Pane pane) { return [this, pane] { return services_.settings.canOpen(pane); }; };
    const auto restart = [this] { restartServer(); };

    beginSection("Permissions");
    HealthCheckRow* accessibility = addRow("Keyboard Events", [this] {
        // Linux has no separate switch for the accessibility interface: a trusted host is answered.
        const KeyEvents& keys = services_.keyEvents;
        return HealthChecks::accessibility(keys.unavailableReason(), true, services_.debugBuild, keys.route());
    });
    accessibility->addButton(QStringLiteral("Open Settings…"), openPane(Pane::accessibility),
                             paneShown(Pane::accessibility));
    accessibility->addButton(
        QStringLiteral("Reset & Re-request"),
        [this] {
            // Only a reset that reports success starts a new run; otherwise the rows stay as they
            // are.
            if (services_.settings.resetAccessibility()) runAsyncChecks();
        },
        [this] { return services_.settings.canResetAccessibility(); });
    // A status function must answer at once, so this row returns the stored result of the last
    // run, or "checking" while one is under way.
    addRow("Window Manager", [this] {
        return automationStatus_;
    })->addButton(QStringLiteral("Open Settings…"), openPane(Pane::automation), paneShown(Pane::automation));

    beginSection("Services");
    addRow("Configuration", [this] {
        return HealthChecks::configuration(services_.deck.errorDescription(), services_.deck.buttonCount());
    });
    addRow("Server", [this] {
        return HealthChecks::server({services_.server.isRunning(), services_.server.port(), services_.server.error()});
    })->addButton(QStringLiteral("Restart"), restart);
    HealthCheckRow* discovery = addRow("Device Discovery", [this] {
        const DiscoveryStatus& advertiser = services_.discovery;
        return HealthChecks::discovery(
            {advertiser.isAdvertising(), advertiser.advertisedName(), advertiser.lastError()},
            services_.server.isRunning());
    });
    // The firewall matters only to a server that is running. With the server stopped, this button
    // stays hidden and the row offers at most "Restart Server".
    discovery->addButton(QStringLiteral("Open Firewall Settings…"), openPane(Pane::firewall),
                         [this] { return services_.server.isRunning() && services_.settings.canOpen(Pane::firewall); });
    discovery->addButton(QStringLiteral("Restart Server"), restart);

    beginSection("Network");
    addRow("Diagnostics", [this] { return HealthChecks::network(networkWarnings_); });
    addRow("Local IP Address", [this] { return HealthChecks::localIP(services_.addresses.getLocalIPAddress()); });
    addRow("Connected Devices",
           [this] { return HealthChecks::connectedDevices(services_.server.connectedClientCount()); });

    // Takes up spare height, so that the sections stay together at the top when they are shorter
    // than the window.
    sectionsLayout->addStretch();
    layout->addWidget(WindowStyle::verticalScrollArea(sections, this), 1);

    auto* bar = new WindowBottomBar(std::move(onClose), this);
    QPushButton* recheck = bar->addButton(QStringLiteral("Re-check"));
    recheck->setObjectName(QStringLiteral("recheckButton"));
    connect(recheck, &QPushButton::clicked, this, &HealthCheckContent::runAsyncChecks);
    layout->addWidget(bar);

    // These signals only read the rows again, with the last automation and network results; they
    // start no new run.
    connect(&services_.deck, &DeckStatus::changed, this, &HealthCheckContent::refresh);
    connect(&services_.server, &PhoneLinkStatus::changed, this, &HealthCheckContent::refresh);
    connect(&services_.discovery, &DiscoveryStatus::changed, this, &HealthCheckContent::refresh);
    // Must come after all rows are added, as it refreshes them at once.
    runAsyncChecks();
}

HealthCheckContent::~HealthCheckContent() = default;

// Rows are found by object name, which is the label given to addRow(); an unknown label gives
// null.
HealthCheckRow* HealthCheckContent::row(const QString& label) const {
    for (const auto& [row, status] : rows_) {
        if (row->objectName() == label) return row;
    }
    return nullptr;
}

// Setting a status also makes the row ask its buttons' conditions again, so buttons follow the
// services even when the status is unchanged.
void HealthCheckContent::refresh() {
    for (const auto& [row, status] : rows_) row->setStatus(status());
}

void HealthCheckContent::runAsyncChecks() {
    automationStatus_ = CheckStatus::checking();
    refresh();
    // The number identifies the run. If "Re-check" is pressed while run 1 waits, checkId_ becomes
    // 2, and run 1 finds 1 != 2 when it resumes and stops. The returned task is not kept, so the
    // coroutine has to check for itself that the window still exists.
    performAsyncChecks(++checkId_);
}

QCoro::Task<> HealthCheckContent::performAsyncChecks(unsigned int checkId) {
    // The window can be deleted during the wait below, so members are reached through this pointer
    // afterwards, and only once it has been checked.
    QPointer<HealthCheckContent> self(this);
    AutomationChecker& checker = services_.automation;
    const bool permitted = co_await checker.checkSystemEventsPermission();
    // A closed window or a newer run drops this run's results.
    if (!self || self->checkId_ != checkId) co_return;
    self->automationStatus_ = HealthChecks::automation(permitted, checker.route(), checker.missingRoute());
    // Runs without waiting, after the automation answer. Until then the "Diagnostics" row keeps
    // the previous run's warnings, or the empty list on the first run.
    self->networkWarnings_ = self->services_.diagnostics.checkForIssues();
    self->refresh();
}

// Presses at 0 and 1 seconds re-check at 2 and 3 seconds; the later run supersedes the earlier one
// if that is still waiting.
void HealthCheckContent::restartServer() {
    services_.server.restartFromHealthCheck();
    // Each press re-checks once, two seconds after it; closing the window cancels what is due.
    restartRechecks_.push_back(services_.clock.schedule(recheckDelayAfterRestart, [this] { runAsyncChecks(); }));
}

}  // namespace corvane
