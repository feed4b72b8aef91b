#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One entry of the system's interface address list: an interface with one of its addresses
// (or none), in the order the system lists them.
struct InterfaceAddress {
    std::string name;
    unsigned int flags = 0;                // the interface's IFF_* flags
    int family = 0;                        // AF_INET, AF_INET6, …; AF_UNSPEC (0) when the entry has no address
    std::array<std::uint8_t, 16> bytes{};  // the address in network order (4 bytes for IPv4)

    bool operator==(const InterfaceAddress&) const = default;

    // For simulated lists; `address` is dotted-decimal IPv4 or textual IPv6 text.
    static InterfaceAddress ipv4(std::string name, std::string_view address, unsigned int flags);
    static InterfaceAddress ipv6(std::string name, std::string_view address, unsigned int flags);
    static InterfaceAddress withoutAddress(std::string name, unsigned int flags);

    bool isIPv4() const;
    // The IPv4 address in dotted-decimal text; absent for any other family.
    std::optional<std::string> ipv4Text() const;
};

// The interface address list of this computer, read afresh on every call.
class NetworkInterfaceSource {
public:
    virtual ~NetworkInterfaceSource() = default;
    // Absent when the system cannot give the list.
    virtual std::optional<std::vector<InterfaceAddress>> addresses() const = 0;
};

}  // namespace corvane
