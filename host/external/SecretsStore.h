#pragma once

#include "core/model/ProductInfo.h"
#include "host/platform/secrets/SecretStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The user's named secrets (API keys, tokens) in the keyring, one item per name under the
// host's service identifier followed by ".secrets". Deck strings refer to them by
// placeholder; the secrets window lists, saves and deletes them.
class SecretsStore {
public:
    static std::string defaultService() { return std::string(ProductInfo::bundleIdentifier) + ".secrets"; }

    explicit SecretsStore(SecretStore& store, std::string service = defaultService())
        : store_(store), service_(std::move(service)) {}

    // The names of all stored secrets, sorted by code point (upper-case letters before
    // lower-case); empty when there are none or the keyring cannot be read.
    std::vector<std::string> listStoredSecretNames() const;
    // The secret's value; nothing when it is missing, unreadable or not UTF-8 text. Logs
    // nothing.
    std::optional<std::string> loadSecret(std::string_view name) const;
    // Stores the secret, replacing its value in one step; on failure the old value stays.
    bool saveSecret(std::string_view name, std::string_view value);
    // True when the secret is gone, also when there was none.
    bool deleteSecret(std::string_view name);

    // The keyring service the secrets are stored under.
    const std::string& service() const { return service_; }

    // How many times a secret was saved or deleted through this store: a list of names taken
    // while this stays the same lacks only what other programs changed in the keyring.
    std::uint64_t changes() const { return changes_; }

private:
    SecretStore& store_;
    std::string service_;
    std::uint64_t changes_ = 0;
};

}  // namespace corvane
