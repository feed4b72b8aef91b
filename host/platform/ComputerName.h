#pragma once

#include <optional>
#include <string>

namespace corvane {

// The name people know this computer by, as shown to phones (pairing URL, Bonjour, Bluetooth
// LE): the pretty host name where one is set, else the host name. Absent when the system
// gives neither; each caller then uses its own fixed name.
class ComputerName {
public:
    virtual ~ComputerName() = default;
    virtual std::optional<std::string> localizedName() const = 0;
};

class SimulatedComputerName final : public ComputerName {
public:
    explicit SimulatedComputerName(std::optional<std::string> name = std::nullopt) : name_(std::move(name)) {}
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    std::optional<std::string> localizedName() const override { return name_; }

private:
    std::optional<std::string> name_;
};

}  // namespace corvane
