/*
 * Supplies advertising state, name and last error, which tests replace as one set. The values are
 * independent: an error can be set while advertising is on.
 */
#pragma once

#include "host/views/DiscoveryStatus.h"

#include <optional>
#include <string>
#include <utility>

namespace corvane {

// Values set by tests.
class SimulatedDiscoveryStatus final : public DiscoveryStatus {
    Q_OBJECT
public:
    using DiscoveryStatus::DiscoveryStatus;

    bool isAdvertising() const override { return advertising_; }
    std::optional<std::string> advertisedName() const override { return name_; }
    std::optional<std::string> lastError() const override { return error_; }

    void set(bool advertising, std::optional<std::string> name, std::optional<std::string> error) {
        advertising_ = advertising;
        name_ = std::move(name);
        error_ = std::move(error);
        // Comes after all three assignments, so a directly connected slot never sees a
        // half-updated set; it fires for unchanged values too.
        Q_EMIT changed();
    }

private:
    bool advertising_ = false;
    std::optional<std::string> name_;
    std::optional<std::string> error_;
};

}  // namespace corvane
