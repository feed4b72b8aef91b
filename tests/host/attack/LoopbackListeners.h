/*
 * Joins two QtTcpListener objects, one for each loopback address, into a single TcpListener with
 * one set of handlers. Both report to shared flags, and the owner hears ready or failed at most
 * once. New connections from either are passed on unchanged. The callbacks capture this, so the
 * object must stay where it was built.
 */
#pragma once

#include "host/platform/network/QtTcpListener.h"
#include "host/platform/network/TcpListener.h"

#include <QtNetwork/QHostAddress>

#include <cstdint>
#include <memory>
#include <utility>

namespace corvane::host_test {

// Listeners on 127.0.0.1 and, where the machine has it, ::1, on the same port; ready once
// both have answered, failed when 127.0.0.1 fails.
class LoopbackListeners final : public TcpListener {
public:
    LoopbackListeners(std::uint16_t port, Handlers handlers) : handlers_(std::move(handlers)) {
        ipv4_ = std::make_unique<QtTcpListener>(
            QHostAddress(QHostAddress::LocalHost), port,
            Handlers{.ready = [this] { answered(true, true); },
                     .failed =
                         [this](const ListenerFailure& failure) {
                             // Marking the outcome as reported also keeps a later answer from ::1
                             // from calling ready.
                             if (!reported_) handlers_.failed(failure);
                             reported_ = true;
                         },
                     .newConnection = [this](qintptr descriptor) { handlers_.newConnection(descriptor); }});
        ipv6_ = std::make_unique<QtTcpListener>(
            QHostAddress(QHostAddress::LocalHostIPv6), port,
            Handlers{.ready = [this] { answered(false, true); },
                     .failed = [this](const ListenerFailure&) { answered(false, false); },
                     .newConnection = [this](qintptr descriptor) { handlers_.newConnection(descriptor); }});
    }
    void start() override {
        ipv4_->start();
        ipv6_->start();
    }
    // Whether ::1 is listened on (known once ready).
    static bool& ipv6Listening() {
        // One flag for the whole process: the listener whose ::1 answered last sets it.
        static bool listening = false;
        return listening;
    }
    static Factory factory() {
        return [](std::uint16_t port, Handlers handlers) {
            return std::make_unique<LoopbackListeners>(port, std::move(handlers));
        };
    }

private:
    void answered(bool ipv4, bool listening) {
        (ipv4 ? ipv4Answered_ : ipv6Answered_) = true;
        if (!ipv4) ipv6Listening() = listening;
        // A failed ::1 counts as an answer too, so a machine without IPv6 still becomes ready,
        // with ipv6Listening() false.
        if (ipv4Answered_ && ipv6Answered_ && !reported_) {
            reported_ = true;
            handlers_.ready();
        }
    }

    Handlers handlers_;
    std::unique_ptr<QtTcpListener> ipv4_;
    std::unique_ptr<QtTcpListener> ipv6_;
    bool ipv4Answered_ = false;
    bool ipv6Answered_ = false;
    bool reported_ = false;
};

}  // namespace corvane::host_test
