#pragma once

#include "host/server/NetworkWarning.h"
#include "host/views/CheckStatus.h"
#include "host/views/PhoneLinkError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The statuses of the health-check rows, from what the host's services report.
namespace HealthChecks {

// `unavailableReason`: why the host cannot post key events, empty when it can; `responding`:
// the desktop answers when asked for its focused application; `debugBuild`: the host runs
// from a development build. `route` names the way keys (windows) are reached, shown while it
// works; `missingRoute` says why windows cannot be reached, in place of the general sentence.
CheckStatus accessibility(const std::string& unavailableReason, bool responding, bool debugBuild,
                          const std::string& route = {});
CheckStatus automation(bool permitted, const std::string& route = {}, const std::string& missingRoute = {});
CheckStatus configuration(const std::optional<std::string>& errorDescription, std::optional<std::size_t> buttonCount);

struct ServerState {
    bool running = false;
    int port = 0;
    std::optional<PhoneLinkError> error;
};
CheckStatus server(const ServerState& state);

struct DiscoveryState {
    bool advertising = false;
    std::optional<std::string> advertisedName;
    std::optional<std::string> lastError;
};
CheckStatus discovery(const DiscoveryState& state, bool serverRunning);

CheckStatus network(const std::vector<NetworkWarning>& warnings);
CheckStatus localIP(const std::optional<std::string>& address);
CheckStatus connectedDevices(int count);

}  // namespace HealthChecks

}  // namespace corvane
