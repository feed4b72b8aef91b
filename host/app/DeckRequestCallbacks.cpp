/*
 * Answers the phones' requests to change a button, a group or the loaded deck by passing them to
 * the configuration service. install() puts one callback for each on the server; a callback hands
 * its arguments and a weak pointer to a coroutine, which checks the pointer, awaits the service
 * and returns its result. A missing service or a thrown std::exception becomes a ConfigError in
 * that result, so the awaiting side has one kind of failure to handle.
 */
#include "host/app/DeckRequestCallbacks.h"

#include "host/config/ConfigService.h"

#include <QtCore/QPointer>

#include <exception>

namespace corvane {

namespace {

ConfigError unavailable() { return ConfigError::parseError(DeckRequestCallbacks::unavailableText); }

ConfigError thrown(const std::exception& error) { return ConfigError::parseError(error.what()); }

// Takes its arguments by value so that they live in the coroutine's frame: the lambda that calls
// it returns at the first suspension, and references to its parameters would then dangle.
QCoro::Task<std::expected<ButtonConfig, ConfigError>> answerUpdateButton(
    QPointer<ConfigService> service, std::string buttonId, ButtonUpdate updates,
    ChangeReply<std::expected<ButtonConfig, ConfigError>> reply) {
    if (!service) co_return std::unexpected(unavailable());
    try {
        // Awaited inside the try: handing the service's task back without co_await would let its
        // exception pass this catch by.
        co_return co_await service->updateButton(std::move(buttonId), std::move(updates), std::move(reply));
    } catch (const std::exception& error) {
        co_return std::unexpected(thrown(error));
    }
}

QCoro::Task<std::expected<void, ConfigError>> answerUpdateGroup(QPointer<ConfigService> service, std::string groupId,
                                                                GroupUpdate updates,
                                                                ChangeReply<std::expected<void, ConfigError>> reply) {
    if (!service) co_return std::unexpected(unavailable());
    try {
        co_return co_await service->updateGroup(std::move(groupId), std::move(updates), std::move(reply));
    } catch (const std::exception& error) {
        co_return std::unexpected(thrown(error));
    }
}

QCoro::Task<std::expected<void, ConfigError>> answerLoadTestConfig(QPointer<ConfigService> service, std::string path) {
    if (!service) co_return std::unexpected(unavailable());
    try {
        // fromStdString reads the path as UTF-8. There is no ChangeReply here, so the outcome
        // travels only in the returned result.
        co_return co_await service->switchConfig(QString::fromStdString(path));
    } catch (const std::exception& error) {
        co_return std::unexpected(thrown(error));
    }
}

}  // namespace

// The callbacks are plain functions of their arguments: a coroutine lambda would keep its
// captures in the std::function, which the server may replace while a request runs.
UpdateButton DeckRequestCallbacks::updateButton(ConfigService& service) {
    return [service = QPointer(&service)](std::string buttonId, ButtonUpdate updates,
                                          ChangeReply<std::expected<ButtonConfig, ConfigError>> reply) {
        return answerUpdateButton(service, std::move(buttonId), std::move(updates), std::move(reply));
    };
}

UpdateGroup DeckRequestCallbacks::updateGroup(ConfigService& service) {
    return [service = QPointer(&service)](std::string groupId, GroupUpdate updates,
                                          ChangeReply<std::expected<void, ConfigError>> reply) {
        return answerUpdateGroup(service, std::move(groupId), std::move(updates), std::move(reply));
    };
}

PhoneRequestServices::LoadTestConfig DeckRequestCallbacks::loadTestConfig(ConfigService& service) {
    return [service = QPointer(&service)](std::string path) { return answerLoadTestConfig(service, std::move(path)); };
}

// Assigning replaces callbacks installed earlier. The callbacks keep the service only as a
// QPointer, so it may be destroyed before the server.
void DeckRequestCallbacks::install(WebSocketServer& server, ConfigService& service) {
    server.requestServices().onUpdateButton = updateButton(service);
    server.requestServices().onUpdateGroup = updateGroup(service);
    server.requestServices().onLoadTestConfig = loadTestConfig(service);
}

}  // namespace corvane
