#pragma once

#include "host/platform/secrets/SecretStore.h"

#include <map>
#include <optional>
#include <utility>

namespace corvane {

// A secret store in memory, for tests: items can be set and inspected directly, and each
// operation can be made to fail.
class SimulatedSecretStore final : public SecretStore {
public:
    enum class Operation { read, accounts, write, remove };

    std::expected<std::optional<std::string>, SecretStoreFailure> read(std::string_view service,
                                                                       std::string_view account) override;
    std::expected<std::vector<std::string>, SecretStoreFailure> accounts(std::string_view service) override;
    std::expected<void, SecretStoreFailure> write(std::string_view service, std::string_view account,
                                                  std::string_view value) override;
    std::expected<void, SecretStoreFailure> remove(std::string_view service, std::string_view account) override;

    // Makes every later call of the operation fail with `failure` (an empty optional heals it).
    void setFailure(Operation operation, std::optional<SecretStoreFailure> failure);

    // Direct access to the items, bypassing failures.
    void setItem(std::string_view service, std::string_view account, std::string value);
    std::optional<std::string> item(std::string_view service, std::string_view account) const;
    std::size_t itemCount() const { return items_.size(); }
    // Calls of each operation so far, failed ones included.
    int calls(Operation operation) const;

private:
    using Key = std::pair<std::string, std::string>;

    std::optional<SecretStoreFailure> failureOf(Operation operation);

    std::map<Key, std::string> items_;
    std::map<Operation, SecretStoreFailure> failures_;
    std::map<Operation, int> calls_;
};

}  // namespace corvane
