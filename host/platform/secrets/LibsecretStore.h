#pragma once

#include "host/platform/secrets/SecretStore.h"

namespace corvane {

// The desktop keyring through the Secret Service (libsecret), on the session bus. Items
// carry exactly the attributes "service" and "account" and no schema name, and are searched
// by those two alone, so `secret-tool store --label=… service S account A` and this store
// see the same items. Writes go to the default collection and replace in one call.
class LibsecretStore final : public SecretStore {
public:
    std::expected<std::optional<std::string>, SecretStoreFailure> read(std::string_view service,
                                                                       std::string_view account) override;
    std::expected<std::vector<std::string>, SecretStoreFailure> accounts(std::string_view service) override;
    std::expected<void, SecretStoreFailure> write(std::string_view service, std::string_view account,
                                                  std::string_view value) override;
    std::expected<void, SecretStoreFailure> remove(std::string_view service, std::string_view account) override;
};

}  // namespace corvane
