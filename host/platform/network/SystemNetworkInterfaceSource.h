#pragma once

#include "host/platform/network/NetworkInterfaceSource.h"

namespace corvane {

// The list from getifaddrs.
class SystemNetworkInterfaceSource final : public NetworkInterfaceSource {
public:
    std::optional<std::vector<InterfaceAddress>> addresses() const override;
};

}  // namespace corvane
