/*
 * Takes the place of a service publisher by logging calls without acting on them. Publishing
 * triggers no handler by itself: the test calls a report method to play the responder, after
 * setHandlers has supplied the callbacks.
 */
#pragma once

#include "host/platform/network/ServicePublisher.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Records what is published; tests report the responder's events themselves.
class SimulatedServicePublisher final : public ServicePublisher {
public:
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    // Withdrawing leaves this list alone, so it holds every registration since the start.
    void publish(const ServiceRegistration& service) override { published.push_back(service); }
    void withdraw() override { ++withdrawals; }

    void reportReady() const { handlers_.ready(); }
    void reportRegistered(const std::string& name) const { handlers_.registered(name); }
    void reportRemoved(const std::string& name) const { handlers_.removed(name); }
    void reportFailed(const std::string& error) const { handlers_.failed(error); }

    std::vector<ServiceRegistration> published;
    int withdrawals = 0;

private:
    Handlers handlers_;
};

}  // namespace corvane
