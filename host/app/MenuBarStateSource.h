#pragma once

#include "host/views/MenuBarState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace corvane {

class BonjourAdvertiser;
class ConfigService;
class QRCodeGenerator;
class TextInjectionService;
class WebSocketServer;

// Reads what the tray menu shows from the services (which must outlive it) and says when any
// of it changed.
class MenuBarStateSource final : public QObject {
    Q_OBJECT
public:
    struct Services {
        const ConfigService& configService;
        const WebSocketServer& server;
        const BonjourAdvertiser& bonjour;
        const QRCodeGenerator& addresses;
    };

    explicit MenuBarStateSource(Services services, QObject* parent = nullptr);

    // The service whose last button run's failure the menu shows; none shows no such failure.
    void setActionService(TextInjectionService* service);

    MenuBarState state() const;

Q_SIGNALS:
    void changed();

private:
    Services services_;
    QPointer<TextInjectionService> actionService_;
};

}  // namespace corvane
