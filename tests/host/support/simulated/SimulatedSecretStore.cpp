/*
 * Keeps secrets in a map keyed by service and account. The four store operations first pass
 * through failureOf, which counts the call and may supply a failure that ends it before the items
 * are touched. The test's direct access skips that step, so it neither fails nor counts.
 */
#include "tests/host/support/simulated/SimulatedSecretStore.h"

namespace corvane {

// Call this once per operation, since each call adds to the count. The failure is returned as a
// copy, so it stays in force until setFailure clears it.
std::optional<SecretStoreFailure> SimulatedSecretStore::failureOf(Operation operation) {
    ++calls_[operation];
    const auto found = failures_.find(operation);
    if (found == failures_.end()) return std::nullopt;
    return found->second;
}

std::expected<std::optional<std::string>, SecretStoreFailure> SimulatedSecretStore::read(std::string_view service,
                                                                                         std::string_view account) {
    if (auto failure = failureOf(Operation::read)) return std::unexpected(std::move(*failure));
    // An absent item is a success holding an empty optional, distinct from a failure.
    return item(service, account);
}

std::expected<std::vector<std::string>, SecretStoreFailure> SimulatedSecretStore::accounts(std::string_view service) {
    if (auto failure = failureOf(Operation::accounts)) return std::unexpected(std::move(*failure));
    std::vector<std::string> names;
    // The map is ordered by service, then account, so the names come out sorted; an unknown
    // service gives an empty list.
    for (const auto& [key, value] : items_) {
        if (key.first == service) names.push_back(key.second);
    }
    return names;
}

std::expected<void, SecretStoreFailure> SimulatedSecretStore::write(std::string_view service, std::string_view account,
                                                                    std::string_view value) {
    if (auto failure = failureOf(Operation::write)) return std::unexpected(std::move(*failure));
    // Overwrites the value already stored under the same key.
    setItem(service, account, std::string(value));
    return {};
}

std::expected<void, SecretStoreFailure> SimulatedSecretStore::remove(std::string_view service,
                                                                     std::string_view account) {
    if (auto failure = failureOf(Operation::remove)) return std::unexpected(std::move(*failure));
    // Removing an absent item also succeeds.
    items_.erase(Key(service, account));
    return {};
}

void SimulatedSecretStore::setFailure(Operation operation, std::optional<SecretStoreFailure> failure) {
    if (failure) {
        failures_[operation] = std::move(*failure);
    } else {
        failures_.erase(operation);
    }
}

void SimulatedSecretStore::setItem(std::string_view service, std::string_view account, std::string value) {
    items_[Key(service, account)] = std::move(value);
}

std::optional<std::string> SimulatedSecretStore::item(std::string_view service, std::string_view account) const {
    const auto found = items_.find(Key(service, account));
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

int SimulatedSecretStore::calls(Operation operation) const {
    // Uses find because operator[] would insert an entry and cannot be used in a const method.
    const auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
}

}  // namespace corvane
