#pragma once

#include "core/model/ProductInfo.h"
#include "host/platform/secrets/SecretStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Single values of the host kept in the user's keyring by key (the account name), under the
// host's own service identifier. The phone link keeps its pairing code here.
class KeychainHelper {
public:
    explicit KeychainHelper(SecretStore& store, std::string service = std::string(ProductInfo::bundleIdentifier))
        : store_(store), service_(std::move(service)) {}

    // The value stored for the key; nothing when there is none, when it is not UTF-8 text or
    // when the keyring fails.
    std::optional<std::string> load(std::string_view key) const;
    // Stores the value, replacing the key's value in one step; on failure the old value stays,
    // and why it failed is kept (a session without a keyring is no error of the host's: the
    // caller tells the user).
    bool save(std::string_view key, std::string_view value);
    // Why the last save failed, as the keyring said it; nothing once one succeeded.
    const std::optional<std::string>& lastSaveFailure() const { return lastSaveFailure_; }
    // True when the item is gone, also when there was none.
    bool remove(std::string_view key);

    const std::string& service() const { return service_; }

private:
    SecretStore& store_;
    std::string service_;
    std::optional<std::string> lastSaveFailure_;
};

}  // namespace corvane
