#include "host/config/ConfigService.h"

#include "host/config/ConfigLogging.h"

#include <QtCore/QPointer>

namespace corvane {

ConfigService::ConfigService(Collaborators collaborators, std::optional<QString> configPath,
                             std::optional<QString> homeDirectory, QObject* parent)
    : QObject(parent),
      store_(std::move(configPath), std::move(homeDirectory)),
      configLoadValidator_(collaborators.secrets),
      starterDeck_(store_, configLoadValidator_, collaborators.http, std::move(collaborators.starterEndpoint)) {}

ConfigService::~ConfigService() = default;

void ConfigService::start(QStringList launchArguments) { setupConfig(std::move(launchArguments)); }

QCoro::Task<> ConfigService::setupConfig(QStringList launchArguments) {
    if (const std::optional<QString> path = store_.applyLaunchOverride(launchArguments)) {
        qCInfo(lcConfigService, "Using config from launch argument: %s", qUtf8Printable(*path));
    }
    QPointer<ConfigService> self(this);
    auto prepared = prepareConfigDirectory();
    if (prepared) {
        auto starter = co_await starterDeck_.ensureConfigFile();
        if (!self) co_return;
        if (!starter) prepared = std::unexpected(Failure(starter.error()));
    }
    if (prepared) prepared = loadConfig();
    if (!prepared) reportSetupFailure(prepared.error());
    ready_ = true;
    Q_EMIT readyChanged();
}

std::expected<void, ConfigService::Failure> ConfigService::prepareConfigDirectory() {
    auto created = store_.ensureConfigDirectory();
    if (!created) return std::unexpected(Failure(created.error()));
    if (*created) qCInfo(lcConfigService, "Created config directory: %s", qUtf8Printable(store_.configDirectory()));
    return {};
}

std::expected<void, ConfigService::Failure> ConfigService::loadConfig() {
    if (!store_.documentExists()) return std::unexpected(Failure(ConfigError::fileNotFound()));
    auto text = store_.read();
    if (!text) return std::unexpected(Failure(text.error()));
    auto decoded = configLoadValidator_.decodeDocument(*text);
    if (!decoded) return std::unexpected(Failure(decoded.error()));
    if (auto valid = configLoadValidator_.validate(decoded->config); !valid) {
        return std::unexpected(Failure(valid.error()));
    }
    store_.recordLoaded(std::move(*text));
    logInvalidIcons(decoded->config);
    config_ = std::move(decoded->config);
    error_.reset();
    qCInfo(lcConfigService, "Loaded config with %ld buttons", static_cast<long>(config_->allButtons().size()));
    return {};
}

void ConfigService::reportSetupFailure(const Failure& failure) {
    if (const auto* configError = std::get_if<ConfigError>(&failure)) {
        error_ = *configError;
        qCCritical(lcConfigService, "Config setup failed: %s", configError->errorDescription().c_str());
        return;
    }
    const std::string description = std::get<FileError>(failure).describe();
    error_ = ConfigError::parseError(description);
    qCCritical(lcConfigService, "Unexpected config error: %s", description.c_str());
}

void ConfigService::logInvalidIcons(const Config& config) const {
    for (const ButtonConfig& button : config.allButtons()) {
        if (button.isValidIcon()) continue;
        qCCritical(lcConfigService, "Button '%s' has invalid SF Symbol icon '%s'. Falling back to %s.",
                   button.id.c_str(), button.icon.c_str(), std::string(ButtonConfig::fallbackIcon).c_str());
    }
}

}  // namespace corvane
