/*
 * Builds interface address entries from text and gives IPv4 entries back as text. Both address
 * families go through one parser, which throws on text that is no address instead of returning a
 * zeroed entry.
 */
#include "host/platform/network/NetworkInterfaceSource.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <stdexcept>

namespace corvane {

namespace {

InterfaceAddress parsed(std::string name, int family, std::string_view address, unsigned int flags) {
    InterfaceAddress entry{.name = std::move(name), .flags = flags, .family = family, .bytes = {}};
    const std::string text(address);
    if (inet_pton(family, text.c_str(), entry.bytes.data()) != 1)
        throw std::invalid_argument("not an address: " + text);
    return entry;
}

}  // namespace

InterfaceAddress InterfaceAddress::ipv4(std::string name, std::string_view address, unsigned int flags) {
    return parsed(std::move(name), AF_INET, address, flags);
}

InterfaceAddress InterfaceAddress::ipv6(std::string name, std::string_view address, unsigned int flags) {
    return parsed(std::move(name), AF_INET6, address, flags);
}

InterfaceAddress InterfaceAddress::withoutAddress(std::string name, unsigned int flags) {
    return InterfaceAddress{.name = std::move(name), .flags = flags, .family = AF_UNSPEC, .bytes = {}};
}

bool InterfaceAddress::isIPv4() const { return family == AF_INET; }

std::optional<std::string> InterfaceAddress::ipv4Text() const {
    if (!isIPv4()) return std::nullopt;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, bytes.data(), text, sizeof text)) return std::nullopt;
    return std::string(text);
}

}  // namespace corvane
