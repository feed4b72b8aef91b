#pragma once

#include <QtCore/QString>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::host_test {

// A service as avahi-browse resolves it on the test's private mDNS responder.
struct BrowsedService {
    std::string name;
    std::string type;
    std::string domain;
    std::string address;
    int port = 0;
    std::map<std::string, std::string> txtRecord;
};

// Every resolved service of `type` that avahi-browse lists now.
std::vector<BrowsedService> browseServices(const QString& type);

// Browses until a service named `name` satisfies `accept`, for at most `timeout`.
template <class Accept>
std::optional<BrowsedService> browseUntil(const QString& type, const std::string& name, Accept accept,
                                          std::chrono::milliseconds timeout = std::chrono::seconds{20}) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        for (auto& service : browseServices(type)) {
            if (service.name == name && accept(service)) return service;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

}  // namespace corvane::host_test
