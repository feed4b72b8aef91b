#pragma once

#include "host/views/PhoneLinkStatus.h"

namespace corvane {

class WebSocketServer;

// The windows' view of the phone link server (which must outlive it).
class ServerPhoneLinkStatus final : public PhoneLinkStatus {
    Q_OBJECT
public:
    explicit ServerPhoneLinkStatus(WebSocketServer& server, QObject* parent = nullptr);

    std::string pairingCode() const override;
    bool isRunning() const override;
    int port() const override;
    int connectedClientCount() const override;
    std::optional<PhoneLinkError> error() const override;
    void restartFromHealthCheck() override;

private:
    WebSocketServer& server_;
};

}  // namespace corvane
