#pragma once

#include "host/platform/network/NetworkInterfaceSource.h"

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// A fixed list for tests; absent stands for a failing system call.
class SimulatedNetworkInterfaceSource final : public NetworkInterfaceSource {
public:
    explicit SimulatedNetworkInterfaceSource(
        std::optional<std::vector<InterfaceAddress>> list = std::vector<InterfaceAddress>{})
        : list_(std::move(list)) {}
    void setAddresses(std::optional<std::vector<InterfaceAddress>> list) { list_ = std::move(list); }
    std::optional<std::vector<InterfaceAddress>> addresses() const override { return list_; }

private:
    std::optional<std::vector<InterfaceAddress>> list_;
};

}  // namespace corvane
