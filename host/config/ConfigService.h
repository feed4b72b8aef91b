#pragma once

#include "core/model/Config.h"
#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigError.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/config/StarterDeck.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <optional>
#include <variant>

namespace corvane {

class HttpClient;
class SecretResolver;

// The host's owner of the deck. At start it applies the "--config" launch argument, creates
// the ".corvane" folder and, when the deck file is missing, the starter deck, then loads and
// validates the deck. Its readiness and last error are observable; readiness comes once,
// whatever the outcome.
class ConfigService final : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        HttpClient& http;
        const SecretResolver& secrets;
        // Where a first run downloads its starter deck; empty for the built-in one.
        QUrl starterEndpoint;
    };

    // `configPath` replaces the default deck file, `homeDirectory` the user's home folder.
    explicit ConfigService(Collaborators collaborators, std::optional<QString> configPath = std::nullopt,
                           std::optional<QString> homeDirectory = std::nullopt, QObject* parent = nullptr);
    ~ConfigService() override;

    // Runs the setup with the process's full argument list; returns at once, readyChanged()
    // follows when it has finished.
    void start(QStringList launchArguments);

    bool isReady() const { return ready_; }
    // The last setup or load failure; absent after every successful load.
    const std::optional<ConfigError>& error() const { return error_; }
    // The deck in use, absent until a load succeeded.
    const std::optional<Config>& config() const { return config_; }

    ConfigDocumentStore& store() { return store_; }
    const ConfigDocumentStore& store() const { return store_; }
    const ConfigLoadValidator& configLoadValidator() const { return configLoadValidator_; }

Q_SIGNALS:
    void readyChanged();

private:
    // A setup step fails with the deck's own error or with a file-system error.
    using Failure = std::variant<ConfigError, FileError>;

    QCoro::Task<> setupConfig(QStringList launchArguments);
    std::expected<void, Failure> prepareConfigDirectory();
    std::expected<void, Failure> loadConfig();
    void reportSetupFailure(const Failure& failure);
    void logInvalidIcons(const Config& config) const;

    ConfigDocumentStore store_;
    ConfigLoadValidator configLoadValidator_;
    StarterDeck starterDeck_;
    std::optional<Config> config_;
    std::optional<ConfigError> error_;
    bool ready_ = false;
};

}  // namespace corvane
