/*
 * Gathers the state of the desktop into one MacContext and publishes it when it changed. Observers
 * on windows, screens and audio output lead to handleAppActivation, directly or through
 * refreshContext, and it builds the whole context anew each time. The result is compared with
 * currentContext_, which drops repeated notices. The Wi-Fi name and the network interfaces are not
 * observed here, so a change in them shows at the next rebuild.
 */
#include "host/actions/ContextMonitorService.h"

#include "host/actions/TerminalContextReader.h"
#include "host/platform/base/KeptNameSource.h"
#include "host/platform/keyboard/PasteShortcut.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/platform/screen/ScreenSource.h"
#include "host/platform/windows/WindowApplications.h"
#include "host/platform/windows/WindowLayer.h"

#include <QtCore/QLoggingCategory>

#include <array>
#include <string_view>

Q_LOGGING_CATEGORY(lcContextMonitor, "corvane.ContextMonitor")

namespace corvane {

namespace {

constexpr std::array<std::string_view, 6> tunnelPrefixes = {"utun", "tun", "tap", "ppp", "ipsec", "wg"};

bool isTunnel(std::string_view name) {
    // Compared as a whole name, so "utun0" is left out while "utun1" and "utun10" still match the
    // prefix.
    if (name == "utun0") return false;
    for (const std::string_view prefix : tunnelPrefixes)
        if (name.starts_with(prefix)) return true;
    return false;
}

}  // namespace

ContextMonitorService::ContextMonitorService(Sources sources) : sources_(sources) {}

// Defined here because the header only declares Observation, and deleting the kept observations
// needs the full type.
ContextMonitorService::~ContextMonitorService() = default;

void ContextMonitorService::startMonitoring() {
    // The callbacks capture this, so their observations are kept in the service. observations_ is
    // its last member and is therefore destroyed before the others.
    observations_.push_back(sources_.windows.observe([this](WindowLayerChange change) {
        if (change == WindowLayerChange::activeWindow) {
            if (const auto active = sources_.windows.activeWindow()) handleAppActivation(*active);
        } else if (change == WindowLayerChange::currentDesktop) {
            refreshContext();
        }
    }));
    observations_.push_back(sources_.screens.observe([this] { refreshContext(); }));
    observations_.push_back(sources_.audioOutput.observe([this] { refreshContext(); }));
    refreshContext();
    qCInfo(lcContextMonitor, "Started context monitoring (terminal, workspaces, display, VPN, audio, WiFi)");
}

bool ContextMonitorService::checkVPNActive(const std::optional<std::vector<InterfaceAddress>>& interfaces) {
    if (!interfaces) return false;
    for (const InterfaceAddress& entry : *interfaces)
        if (isTunnel(entry.name)) return true;
    return false;
}

void ContextMonitorService::refreshContext() {
    // With no active window nothing is rebuilt, and the last context stays as it was.
    if (const auto active = sources_.windows.activeWindow()) handleAppActivation(*active);
}

void ContextMonitorService::handleAppActivation(const DesktopWindow& window) {
    const WindowApplication application = sources_.applications.applicationOf(window);
    MacContext context;
    context.frontmostApp = application.id;
    context.frontmostAppName = application.name;
    if (getActiveSpaceNumber) context.activeSpace = getActiveSpaceNumber();
    context.networkSSID = sources_.wifiNetwork.name();
    if (PasteShortcut::isTerminal(window)) {
        // An empty title is passed on as absent, not as an empty string.
        const auto title = window.title.empty() ? std::nullopt : std::optional<std::string>(window.title);
        context.terminalContext = TerminalContextReader::buildTerminalContext(title);
    }
    context.hasExternalDisplay = sources_.screens.screenCount() > 1;
    context.vpnActive = checkVPNActive(sources_.interfaces.addresses());
    context.audioOutputDevice = sources_.audioOutput.name();

    // Before the first build currentContext_ is empty and equals no context, so the first one is
    // always published.
    if (currentContext_ == context) return;
    // Stored before the callback runs, so a listener that asks currentContext() gets the new
    // context.
    currentContext_ = context;
    if (onContextChanged) onContextChanged(context);
    qCDebug(lcContextMonitor, "Context changed: %s (%s)", application.name.value_or("unknown").c_str(),
            application.id.value_or("?").c_str());
}

}  // namespace corvane
