#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Why a secret store operation failed. "No such item" is never a failure: reads answer it
// with an empty optional and removals count it as done.
struct SecretStoreFailure {
    // The platform's error code, for log lines.
    int code = 0;
    std::string message;

    // The failure as log lines name it: the platform's message, or its code when it gave none.
    std::string describe() const { return message.empty() ? "error " + std::to_string(code) : message; }

    bool operator==(const SecretStoreFailure&) const = default;
};

// The user's store of password items, each keyed by a service and an account name and
// holding a value of bytes. On Linux it is the Secret Service (the desktop keyring); tests
// use SimulatedSecretStore. Operations are synchronous.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The value of the item, or an empty optional when there is none. Values are returned
    // as stored, whatever their encoding.
    virtual std::expected<std::optional<std::string>, SecretStoreFailure> read(std::string_view service,
                                                                               std::string_view account) = 0;
    // The account names of the service's items, in no particular order, each once; empty
    // when there are none.
    virtual std::expected<std::vector<std::string>, SecretStoreFailure> accounts(std::string_view service) = 0;
    // Stores the value under the service and account in one step: an item already there is
    // replaced, and a failed write leaves it as it was.
    virtual std::expected<void, SecretStoreFailure> write(std::string_view service, std::string_view account,
                                                          std::string_view value) = 0;
    // Removes the item; succeeds too when there is none.
    virtual std::expected<void, SecretStoreFailure> remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace corvane
