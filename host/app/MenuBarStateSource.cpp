/*
 * Gathers the tray menu's contents from several services into one MenuBarState and folds their
 * many change signals into a single one. The changed() signal carries no data: a listener calls
 * state(), which reads every service afresh, so no copy here can go stale. The action service
 * alone can be exchanged or absent; the others are fixed at construction.
 */
#include "host/app/MenuBarStateSource.h"

#include "host/actions/TextInjectionService.h"
#include "host/config/ConfigService.h"
#include "host/platform/qrcode/QRCodeGenerator.h"
#include "host/server/BonjourAdvertiser.h"
#include "host/server/WebSocketServer.h"

namespace corvane {

namespace {

// Works for each error type that offers these two messages, so the menu need not know the
// services' own types.
template <class Error>
std::optional<MenuBarError> shown(const std::optional<Error>& error) {
    if (!error) return std::nullopt;
    return MenuBarError{error->shortMessage(), error->errorDescription()};
}

}  // namespace

MenuBarStateSource::MenuBarStateSource(Services services, QObject* parent) : QObject(parent), services_(services) {
    const ConfigService* config = &services.configService;
    // The braced list compiles only while its signals share one member pointer type; one with
    // other parameters needs its own connect.
    for (auto signal : {&ConfigService::errorChanged, &ConfigService::configChanged, &ConfigService::readyChanged})
        connect(config, signal, this, &MenuBarStateSource::changed);
    const WebSocketServer* server = &services.server;
    for (auto signal : {&WebSocketServer::errorChanged, &WebSocketServer::networkWarningsChanged,
                        &WebSocketServer::connectedClientCountChanged, &WebSocketServer::portChanged,
                        &WebSocketServer::pairingCodeChanged, &WebSocketServer::runningChanged})
        connect(server, signal, this, &MenuBarStateSource::changed);
    connect(&services.bonjour, &BonjourAdvertiser::stateChanged, this, &MenuBarStateSource::changed);
}

// The old service is disconnected first, or its errors would go on raising changed(), and setting
// the same service twice would raise it twice per error. Null removes the service.
void MenuBarStateSource::setActionService(TextInjectionService* service) {
    if (actionService_) disconnect(actionService_, nullptr, this, nullptr);
    actionService_ = service;
    if (service) connect(service, &TextInjectionService::errorChanged, this, &MenuBarStateSource::changed);
    Q_EMIT changed();
}

MenuBarState MenuBarStateSource::state() const {
    const WebSocketServer& server = services_.server;
    MenuBarState state{
        .configError = shown(services_.configService.error()),
        .serverError = shown(server.error()),
        .connectedClientCount = server.connectedClientCount(),
        .port = server.port(),
        .pairingCode = server.pairingCode(),
        .isAdvertising = services_.bonjour.isAdvertising(),
        .localAddress = services_.addresses.getLocalIPAddress(),
    };
    // The QPointer turns null when the service is destroyed, and the menu then shows no action
    // error. The denied case gets its own flag because shown() keeps only the texts.
    if (actionService_ && actionService_->error()) {
        const InjectionError& error = *actionService_->error();
        state.actionError = shown(actionService_->error());
        state.actionErrorIsAccessibilityDenied = error.kind == InjectionError::Case::accessibilityDenied;
    }
    for (const NetworkWarning& warning : server.networkWarnings())
        state.networkWarnings.push_back({warning.shortMessage(), warning.message()});
    // Without a loaded configuration the deck stays unset. Its port is the configured one, which
    // can differ from the server's port above.
    if (const std::optional<Config>& config = services_.configService.config())
        state.deck = MenuBarState::Deck{config->shownButtonCount(), config->server.port};
    return state;
}

}  // namespace corvane
