#pragma once

#include "host/platform/network/ServicePublisher.h"

#include <QtCore/QObject>

#include <cstdint>
#include <optional>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;

namespace corvane {

// Publishes through the Avahi daemon, reached over the system bus. Avahi's client runs on its
// own thread (an AvahiThreadedPoll): every callback from there is handed to the main thread,
// and the main thread holds the poll's lock whenever it calls into the client. When the
// daemon is missing the client waits for it and publishes as soon as it appears; when it goes
// away the service is reported removed and the wait starts again.
class AvahiServicePublisher final : public QObject, public ServicePublisher {
    Q_OBJECT
public:
    explicit AvahiServicePublisher(QObject* parent = nullptr);
    ~AvahiServicePublisher() override;

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void publish(const ServiceRegistration& service) override;
    void withdraw() override;

private:
    struct Callbacks;
    class PollLock;

    void startClient();
    void registerService();
    void dropGroup();
    void dropClient();
    void clientStateChanged(std::uint64_t generation, int state, const std::string& error);
    void groupStateChanged(std::uint64_t generation, int state, const std::string& error);
    void takeAlternativeName();
    void reportRemovedIfRegistered();
    // Reports a failure from the main thread's next turn, unless the client changed meanwhile.
    void reportFailureLater(const std::string& error);

    Handlers handlers_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    // Events of a client or group that has since been freed carry an old generation and are
    // dropped. Changed only under the poll's lock.
    std::uint64_t clientGeneration_ = 0;
    std::uint64_t groupGeneration_ = 0;
    // The service to publish, with the name in use after any collision.
    std::optional<ServiceRegistration> service_;
    bool clientRunning_ = false;
    bool serviceAdded_ = false;
    bool registered_ = false;
};

}  // namespace corvane
