#pragma once

#include "core/model/MacContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class KeptNameSource;
class NetworkInterfaceSource;
class Observation;
class ScreenSource;
class WindowApplications;
class WindowLayer;
struct DesktopWindow;
struct InterfaceAddress;

// The desktop's context as the user sees it: the front application, the current desktop, the
// Wi-Fi network, the front terminal window (title, working folder, git branch, running
// program), whether a second screen is attached, whether a VPN is up and the default audio
// output. It is built again when another window becomes active, the desktop changes, the
// screens change or the default output changes, and published only when it differs from the
// last one. Building reads only what is kept in this process or on the local disk: the Wi-Fi
// and output names are the ones their sources last announced.
class ContextMonitorService {
public:
    struct Sources {
        WindowLayer& windows;
        WindowApplications& applications;
        ScreenSource& screens;
        // The Wi-Fi network's name.
        KeptNameSource& wifiNetwork;
        // The default audio output's name.
        KeptNameSource& audioOutput;
        NetworkInterfaceSource& interfaces;
    };

    explicit ContextMonitorService(Sources sources);
    ~ContextMonitorService();

    // Follows the changes and builds the first context; called once.
    void startMonitoring();

    // The last published context; absent until the first one is built.
    const std::optional<MacContext>& currentContext() const { return currentContext_; }
    // Called with each newly published context.
    std::function<void(const MacContext&)> onContextChanged;
    // Where the current desktop's Space number comes from.
    std::function<std::optional<std::int64_t>()> getActiveSpaceNumber;

    // Whether an interface of the list is a tunnel: its name starts with "utun" (but is not
    // "utun0"), "tun", "tap", "ppp", "ipsec" or "wg". False when the list could not be read.
    static bool checkVPNActive(const std::optional<std::vector<InterfaceAddress>>& interfaces);

private:
    void refreshContext();
    void handleAppActivation(const DesktopWindow& window);

    Sources sources_;
    std::optional<MacContext> currentContext_;
    std::vector<std::unique_ptr<Observation>> observations_;
};

}  // namespace corvane
