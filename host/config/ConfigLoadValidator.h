#pragma once

#include "core/model/Config.h"
#include "core/yaml/YAMLError.h"
#include "host/config/ConfigError.h"
#include "host/config/DecodedConfigDocument.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class SecretResolver;

// Turns deck text into a deck and checks a deck against the host's rules before it is used.
// Decoding failures become one sentence that says what is wrong and, where it can, on which
// line; a deck that must not be used fails validation with the first rule it breaks, while
// tolerated problems are only logged ("ConfigService"). Main thread only.
class ConfigLoadValidator {
public:
    // `secrets` tells which secrets the store holds, for the warning about missing ones.
    explicit ConfigLoadValidator(const SecretResolver& secrets) : secrets_(secrets) {}

    // Parses and decodes the text. The deck's section order follows the order of its
    // top-level "dock", "tabs", "vscode", "spaces" and "buttons" keys, with "buttons" last
    // unless the deck places it. Every failure is a ConfigError::ParseError.
    std::expected<DecodedConfigDocument, ConfigError> decodeDocument(std::string_view text) const;
    // As above; the node tree keeps the text and points into it instead of copying its scalars.
    std::expected<DecodedConfigDocument, ConfigError> decodeDocument(std::shared_ptr<const std::string> text) const;
    // As above; `parsed` is given the node tree before it is decoded, for work beside the
    // decoding that reads the same tree.
    std::expected<DecodedConfigDocument, ConfigError> decodeDocument(
        std::shared_ptr<const std::string> text, const std::function<void(const yaml::DocumentPtr&)>& parsed) const;
    std::expected<Config, ConfigError> decode(std::string_view text) const;

    // Version, at least one page, ids and navigation targets, a visible page, the server
    // port; then logs the tolerated problems (oversized live lists and prompts, secrets
    // missing from the store, toggle buttons with a prompt or without metadata).
    std::expected<void, ConfigError> validate(const Config& config) const;
    // The rules of validate() without the logging.
    std::expected<void, ConfigError> check(const Config& config) const;

    // The last rule of validate(): the server port in 1024 … 65535.
    static bool acceptsPort(const Config& config);
    // Logs the tolerated problems of the pages of `config` that `before` does not share, as
    // validate() logs them for a whole deck. The secrets the store held at the last validate()
    // count while no secret was saved or deleted through it since: asking the keyring after
    // every edit took a tenth of the edit's time on the main thread.
    void logToleratedProblems(const Config& config, const Config& before) const;

private:
    std::expected<DecodedConfigDocument, ConfigError> decodeParsed(
        std::expected<yaml::DocumentPtr, yaml::YAMLError> document) const;
    void logToleratedProblems(const Config& config, bool askTheStore) const;
    // The names of the stored secrets, asked of the store when `ask` or when it changed since.
    const std::vector<std::string>& storedSecrets(bool ask) const;

    const SecretResolver& secrets_;
    struct StoredSecrets {
        std::vector<std::string> names;
        std::uint64_t storeChanges = 0;
    };
    mutable std::optional<StoredSecrets> storedSecrets_;
};

}  // namespace corvane
