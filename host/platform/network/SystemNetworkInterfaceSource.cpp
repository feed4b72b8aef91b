/*
 * Copies the system's linked list of interface addresses into a vector of plain entries, one for
 * each list item, so an interface with several addresses appears several times.
 */
#include "host/platform/network/SystemNetworkInterfaceSource.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace corvane {

namespace {

InterfaceAddress entryFrom(const ifaddrs& item) {
    InterfaceAddress entry{
        .name = item.ifa_name ? item.ifa_name : "", .flags = item.ifa_flags, .family = AF_UNSPEC, .bytes = {}};
    // An interface may have no address; its name and flags are still reported, with the family
    // left at AF_UNSPEC.
    if (!item.ifa_addr) return entry;
    entry.family = item.ifa_addr->sa_family;
    // IPv4 fills the first 4 bytes and IPv6 16, in network byte order; another family is recorded
    // with no bytes copied.
    if (entry.family == AF_INET) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(item.ifa_addr);
        std::memcpy(entry.bytes.data(), &address->sin_addr, sizeof address->sin_addr);
    } else if (entry.family == AF_INET6) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(item.ifa_addr);
        std::memcpy(entry.bytes.data(), &address->sin6_addr, sizeof address->sin6_addr);
    }
    return entry;
}

}  // namespace

std::optional<std::vector<InterfaceAddress>> SystemNetworkInterfaceSource::addresses() const {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) return std::nullopt;
    // Frees the list on every way out, including an exception while the vector grows.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> list(first, &freeifaddrs);
    std::vector<InterfaceAddress> entries;
    for (const ifaddrs* item = first; item; item = item->ifa_next) entries.push_back(entryFrom(*item));
    return entries;
}

}  // namespace corvane
