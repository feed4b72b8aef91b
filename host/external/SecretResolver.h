#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class SecretsStore;

// Why a placeholder could not be replaced: its secret is not stored, or its environment
// variable is not set.
struct SecretResolutionError {
    enum class Kind { missingSecret, missingEnvVar };

    Kind kind = Kind::missingSecret;
    // The secret's or the variable's name.
    std::string name;
    // missingSecret: the keyring service the secret was looked for under.
    std::string secretsService;

    // The sentence shown to the user, with a command that adds the secret or sets the variable.
    std::string describe() const;

    bool operator==(const SecretResolutionError&) const = default;
};

// Secret placeholders in deck strings: "$secret{name}" refers to a secret the user keeps in
// the host's secrets store, so a deck can use an API key without holding it.
//
// The name is one or more ASCII letters, digits, "_", "." or "-", case-sensitive; anything
// else (an empty name, a blank in it, "$Secret{…}") is no placeholder and stays as written.
//
// "$env{NAME}" refers to a variable of the host's environment; its name is one or more ASCII
// letters, digits or "_".
class SecretResolver {
public:
    using Headers = std::map<std::string, std::string>;

    // A resolver without a store: it lists no secrets, and every secret placeholder is missing.
    SecretResolver() = default;
    // A resolver over the user's secrets store, which must outlive it.
    explicit SecretResolver(const SecretsStore& store) : store_(&store) {}
    virtual ~SecretResolver() = default;

    // The names of every secret placeholder in `text`, in order of appearance, repeats kept.
    static std::vector<std::string> extractSecretNames(std::string_view text);

    // The names of the secrets in the store, sorted ascending by code point. A resolver
    // without a store reports none; an empty list also stands for a store that cannot be read.
    virtual std::vector<std::string> listStoredSecretNames() const;
    // Counts the secrets saved or deleted through the store (SecretsStore::changes); always 0
    // without a store.
    virtual std::uint64_t storeChanges() const;

    // The text with every secret placeholder replaced by its stored value, then every
    // environment placeholder by its variable's value (so a secret's value may use "$env{…}",
    // while a variable's value stays as it is). When placeholders are missing, the error names
    // the last missing secret, or, when every secret was found, the last missing variable. A
    // text without placeholders comes back unchanged without touching the store.
    std::expected<std::string, SecretResolutionError> resolve(std::string_view text) const;

    // The headers with every value resolved (names stay as written); absent stays absent.
    std::expected<std::optional<Headers>, SecretResolutionError> resolveHeaders(
        const std::optional<Headers>& headers) const;

private:
    std::optional<std::string> loadSecret(const std::string& name) const;
    std::string secretsService() const;

    const SecretsStore* store_ = nullptr;
};

}  // namespace corvane
