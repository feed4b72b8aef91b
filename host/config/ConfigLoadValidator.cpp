#include "host/config/ConfigLoadValidator.h"

#include "core/codec/Coding.h"
#include "core/model/ConfigLimits.h"
#include "core/model/GraphemeText.h"
#include "core/services/ConfigValidator.h"
#include "core/yaml/Parser.h"
#include "host/config/ConfigLoadMessages.h"
#include "host/config/ConfigLogging.h"
#include "host/external/SecretResolver.h"

#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr std::int64_t lowestPort = 1024;
constexpr std::int64_t highestPort = 65535;

// The section kinds in the order the deck's top-level keys name them, "buttons" last unless
// placed.
std::vector<SectionType> sectionOrderOf(const yaml::Node& root) {
    std::vector<SectionType> order;
    for (const yaml::Pair& pair : root.pairs()) {
        const yaml::Node& key = pair.key->resolved();
        if (!key.isScalar()) continue;
        if (auto section = codec::enumFromRawText<SectionType>(key.scalar())) order.push_back(*section);
    }
    if (std::ranges::find(order, SectionType::buttons) == order.end()) order.push_back(SectionType::buttons);
    return order;
}

std::string joinedNames(const std::vector<SectionType>& order) {
    std::string text;
    for (SectionType section : order) {
        if (!text.empty()) text += ", ";
        text += codec::rawText(section);
    }
    return text;
}

// Secret names referenced by a REST button's address, header values and body.
std::vector<std::string> referencedSecrets(const ButtonConfig& button) {
    std::vector<std::string> names;
    auto collect = [&names](const std::string& text) {
        for (std::string& name : SecretResolver::extractSecretNames(text)) names.push_back(std::move(name));
    };
    if (button.httpURL) collect(*button.httpURL);
    if (button.httpHeaders) {
        for (const auto& [name, value] : *button.httpHeaders) collect(value);
    }
    if (button.httpBody) collect(*button.httpBody);
    return names;
}

// Calls `visit` with every button the phone shows (those Config::allButtons lists, group
// members in deck order) in place: listing them would copy every button of the deck.
template <class Visit>
void forEachShownButton(const Config& config, Visit visit) {
    for (const ConfigPage& page : config.pages) {
        for (const ButtonItem& item : page.buttons) {
            if (const ButtonConfig* button = item.button()) {
                if (button->isVisible()) visit(*button);
            } else if (const ButtonGroup* group = item.group(); group->isVisible()) {
                for (const ButtonConfig& member : group->buttons) {
                    if (member.isVisible()) visit(member);
                }
            }
        }
    }
}

// What refers to one secret the store does not hold: the first button in deck order and how
// many there are, and the first setting of the "ai" block.
struct SecretReferences {
    std::string firstButtonId;
    std::size_t buttons = 0;
    std::string setting;
};

// One line per missing secret, in the order of the names, however many buttons refer to it: a
// deck whose every button calls one service would otherwise log a line per button.
class MissingSecrets {
public:
    using StoredNames = std::function<const std::vector<std::string>&()>;
    explicit MissingSecrets(StoredNames stored) : storedNames_(std::move(stored)) {}

    // A REST button whose secrets count.
    void add(const ButtonConfig& button) {
        for (const std::string& name : missingOf(referencedSecrets(button))) {
            SecretReferences& references = missing_[name];
            if (references.buttons++ == 0) references.firstButtonId = button.id;
        }
    }

    // The access keys of the language model and of the speech service, which AI buttons use.
    void add(const AIConfig& ai) {
        const std::pair<const char*, const std::optional<std::string>*> settings[] = {
            {"ai.llm.apiKey", &ai.llm.apiKey},
            {"ai.llm.baseURL", &ai.llm.baseURL},
            {"ai.tts.apiKey", ai.tts ? &ai.tts->apiKey : nullptr},
        };
        for (const auto& [setting, value] : settings) {
            if (!value || !*value) continue;
            for (const std::string& name : missingOf(SecretResolver::extractSecretNames(**value))) {
                SecretReferences& references = missing_[name];
                if (references.setting.empty()) references.setting = setting;
            }
        }
    }

    // Once per secret: by the buttons that refer to it, or else by the setting.
    void log() const {
        for (const auto& [name, references] : missing_) {
            if (references.buttons == 0) {
                qCCritical(lcConfigService,
                           "The setting %s references $secret{%s} but it is not in the keyring. Add it via the tray "
                           "menu → Manage Secrets.",
                           references.setting.c_str(), name.c_str());
            } else if (references.buttons == 1) {
                qCCritical(lcConfigService,
                           "Button '%s' references $secret{%s} but it is not in the keyring. Add it via the tray "
                           "menu → Manage Secrets.",
                           references.firstButtonId.c_str(), name.c_str());
            } else {
                qCCritical(lcConfigService,
                           "Button '%s' and %ld other buttons reference $secret{%s} but it is not in the keyring. "
                           "Add it via the tray menu → Manage Secrets.",
                           references.firstButtonId.c_str(), static_cast<long>(references.buttons - 1), name.c_str());
            }
        }
    }

private:
    // The names the store does not hold, each once.
    std::set<std::string> missingOf(std::vector<std::string> referenced) {
        std::set<std::string> names(std::make_move_iterator(referenced.begin()),
                                    std::make_move_iterator(referenced.end()));
        if (names.empty()) return names;
        // The store is asked once, and only when something refers to a secret.
        if (!stored_) stored_ = &storedNames_();
        for (const std::string& stored : *stored_) names.erase(stored);
        return names;
    }

    StoredNames storedNames_;
    const std::vector<std::string>* stored_ = nullptr;
    std::map<std::string, SecretReferences> missing_;
};

void logLongPrompt(const ButtonConfig& button) {
    // A prompt has no more characters than bytes, so only long ones need counting.
    if (!button.prompt || button.prompt->size() <= ConfigLimits::maxPromptLength) return;
    const std::size_t length = GraphemeText::characterCount(*button.prompt);
    if (length > ConfigLimits::maxPromptLength) {
        qCCritical(lcConfigService,
                   "Button '%s' has prompt of %ld chars (max: %ld). iOS clients will reject this config. Shorten "
                   "the prompt in buttons.yaml.",
                   button.id.c_str(), static_cast<long>(length), static_cast<long>(ConfigLimits::maxPromptLength));
    }
}

void logToggleProblems(const ButtonConfig& button) {
    if (button.prompt) {
        qCCritical(lcConfigService, "Button '%s' has action:toggle but also has prompt. Prompt ignored.",
                   button.id.c_str());
    }
    if (!button.metadata || button.metadata->empty()) {
        qCDebug(lcConfigService, "Toggle button '%s' has no metadata (optional)", button.id.c_str());
    }
}

template <class List>
void logOversized(const std::optional<List>& list, std::size_t limit, const char* message) {
    if (list && list->size() > limit) {
        qCCritical(lcConfigService, message, static_cast<long>(list->size()), static_cast<long>(limit));
    }
}

}  // namespace

std::expected<DecodedConfigDocument, ConfigError> ConfigLoadValidator::decodeDocument(std::string_view text) const {
    return decodeParsed(yaml::parse(text));
}

std::expected<DecodedConfigDocument, ConfigError> ConfigLoadValidator::decodeDocument(
    std::shared_ptr<const std::string> text) const {
    return decodeParsed(yaml::parse(std::move(text)));
}

std::expected<DecodedConfigDocument, ConfigError> ConfigLoadValidator::decodeDocument(
    std::shared_ptr<const std::string> text, const std::function<void(const yaml::DocumentPtr&)>& parsed) const {
    auto document = yaml::parse(std::move(text));
    if (document && parsed) parsed(*document);
    return decodeParsed(std::move(document));
}

std::expected<DecodedConfigDocument, ConfigError> ConfigLoadValidator::decodeParsed(
    std::expected<yaml::DocumentPtr, yaml::YAMLError> document) const {
    if (!document) {
        std::string message = ConfigLoadMessages::yamlError(document.error());
        // Logged only: the error carries the sentence to whoever tells the user.
        qCInfo(lcConfigService, "YAML parsing error: %s", message.c_str());
        return std::unexpected(ConfigError::parseError(std::move(message)));
    }
    auto config = codec::decodeYAML<Config>((*document)->root());
    if (!config) {
        return std::unexpected(ConfigError::parseError(ConfigLoadMessages::decodingError(config.error(), **document)));
    }
    // Decoding succeeded, so the root is a mapping.
    config->sectionOrder = sectionOrderOf((*document)->root().resolved());
    qCDebug(lcConfigService, "Section order from YAML: %s", joinedNames(*config->sectionOrder).c_str());
    return DecodedConfigDocument{std::move(*config), std::move(*document)};
}

std::expected<Config, ConfigError> ConfigLoadValidator::decode(std::string_view text) const {
    auto decoded = decodeDocument(text);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return std::move(decoded->config);
}

std::expected<void, ConfigError> ConfigLoadValidator::validate(const Config& config) const {
    if (auto checked = check(config); !checked) return checked;
    logToleratedProblems(config, true);
    return {};
}

std::expected<void, ConfigError> ConfigLoadValidator::check(const Config& config) const {
    if (config.version != Config::supportedVersion) {
        return std::unexpected(ConfigError::unsupportedVersion(config.version));
    }
    if (config.pages.empty()) {
        return std::unexpected(ConfigError::parseError("Config must have at least one page in 'pages:' array"));
    }
    if (auto structure = ConfigValidator::validate(config); !structure) {
        return std::unexpected(ConfigLoadMessages::validationError(structure.error(), config));
    }
    if (std::ranges::none_of(config.pages, [](const ConfigPage& page) { return page.isVisible(); })) {
        return std::unexpected(ConfigError::noButtons());
    }
    if (!acceptsPort(config)) return std::unexpected(ConfigError::invalidPort(config.server.port));
    return {};
}

bool ConfigLoadValidator::acceptsPort(const Config& config) {
    return config.server.port >= lowestPort && config.server.port <= highestPort;
}

void ConfigLoadValidator::logToleratedProblems(const Config& config, const Config& before) const {
    std::unordered_set<const ConfigPage*> unchanged;
    for (const ConfigPage& page : before.pages) unchanged.insert(&page);
    Config changed;
    for (std::size_t index = 0; index < config.pages.size(); ++index) {
        if (!unchanged.contains(&config.pages[index]))
            changed.pages.insertShared(changed.pages.end(), config.pages, index);
    }
    if (!changed.pages.empty()) logToleratedProblems(changed, false);
}

const std::vector<std::string>& ConfigLoadValidator::storedSecrets(bool ask) const {
    const std::uint64_t changes = secrets_.storeChanges();
    if (ask || !storedSecrets_ || storedSecrets_->storeChanges != changes) {
        storedSecrets_ = StoredSecrets{secrets_.listStoredSecretNames(), changes};
    }
    return storedSecrets_->names;
}

void ConfigLoadValidator::logToleratedProblems(const Config& config, bool askTheStore) const {
    logOversized(config.browserTabs, ConfigLimits::maxBrowserTabs,
                 "UNEXPECTED: Config has %ld browser tabs after BrowserTabService limiting (max: %ld). This "
                 "indicates a bug in BrowserTabService.");
    logOversized(config.dockApps, ConfigLimits::maxDockApps,
                 "UNEXPECTED: Config has %ld dock apps (max: %ld). This indicates a bug in DockService.");
    logOversized(config.vscodeWindows, ConfigLimits::maxVSCodeWindows,
                 "UNEXPECTED: Config has %ld VS Code windows (max: %ld). This indicates a bug in VSCodeService.");

    // One walk over the buttons: long prompts are logged as they are met, the missing secrets
    // and the toggle buttons' problems after it, in that order.
    MissingSecrets missing([&]() -> const std::vector<std::string>& { return storedSecrets(askTheStore); });
    std::vector<const ButtonConfig*> toggles;
    forEachShownButton(config, [&](const ButtonConfig& button) {
        logLongPrompt(button);
        const ButtonAction action = button.resolvedAction();
        if (action == ButtonAction::restApi) missing.add(button);
        if (action == ButtonAction::toggle) toggles.push_back(&button);
    });
    if (config.ai) missing.add(*config.ai);
    missing.log();
    for (const ButtonConfig* button : toggles) logToggleProblems(*button);
}

}  // namespace corvane
