#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// A DNS-SD service as it is announced on the local network.
struct ServiceRegistration {
    std::string name;
    std::string type;    // such as "_corvane._tcp"
    std::string domain;  // "local"
    std::uint16_t port = 0;
    std::vector<std::pair<std::string, std::string>> txtRecord;  // keys and values, in order

    bool operator==(const ServiceRegistration&) const = default;
};

// Publishes one service by multicast DNS through the system's responder. Its events arrive on
// the main thread, through the handlers, in the order they happened.
class ServicePublisher {
public:
    struct Handlers {
        // The responder can be reached (again).
        std::function<void()> ready;
        // The service is announced under `name`, which differs from the asked-for name after a
        // name collision on the network.
        std::function<void(const std::string& name)> registered;
        // The announced service is gone, for instance because the responder stopped.
        std::function<void(const std::string& name)> removed;
        // The responder cannot be reached or refused the service; `error` says why.
        std::function<void(const std::string& error)> failed;
    };

    virtual ~ServicePublisher() = default;

    virtual void setHandlers(Handlers handlers) = 0;
    // Publishes the service, replacing the one published before. When only the TXT record
    // differs, the record is updated in place under the same name. While the responder cannot
    // be reached, the service is published as soon as it can.
    virtual void publish(const ServiceRegistration& service) = 0;
    // Withdraws the service; no events follow until the next publish.
    virtual void withdraw() = 0;
};

}  // namespace corvane
