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

}  // namespace corvane
