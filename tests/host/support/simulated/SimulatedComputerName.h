/*
 * Holds a computer name that tests can replace at any time; having no name is a valid state and
 * the default, and replacing it notifies nobody.
 */
#pragma once

#include "host/platform/network/ComputerName.h"

#include <optional>
#include <string>
#include <utility>

namespace corvane {

class SimulatedComputerName final : public ComputerName {
public:
    explicit SimulatedComputerName(std::optional<std::string> name = std::nullopt) : name_(std::move(name)) {}
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    std::optional<std::string> localizedName() const override { return name_; }

private:
    std::optional<std::string> name_;
};

}  // namespace corvane
