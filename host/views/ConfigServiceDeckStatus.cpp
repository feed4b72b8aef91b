/*
 * Presents the configuration service as the deck status the health check reads. The service's
 * ready, error and configuration signals all become the one changed(), so a listener rereads both
 * getters whichever of them fired. Each getter asks the service afresh and returns nothing when it
 * holds no error or no configuration.
 */
#include "host/views/ConfigServiceDeckStatus.h"

#include "host/config/ConfigService.h"

namespace corvane {

ConfigServiceDeckStatus::ConfigServiceDeckStatus(const ConfigService& service, QObject* parent)
    : DeckStatus(parent), service_(service) {
    connect(&service, &ConfigService::readyChanged, this, &DeckStatus::changed);
    connect(&service, &ConfigService::errorChanged, this, &DeckStatus::changed);
    connect(&service, &ConfigService::configChanged, this, &DeckStatus::changed);
}

std::optional<std::string> ConfigServiceDeckStatus::errorDescription() const {
    if (const auto& error = service_.error()) return error->errorDescription();
    return std::nullopt;
}

std::optional<std::size_t> ConfigServiceDeckStatus::buttonCount() const {
    if (const auto& config = service_.config()) return config->shownButtonCount();
    return std::nullopt;
}

}  // namespace corvane
