#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Secret placeholders in deck strings: "$secret{name}" refers to a secret the user keeps in
// the host's secrets store, so a deck can use an API key without holding it.
//
// The name is one or more ASCII letters, digits, "_", "." or "-", case-sensitive; anything
// else (an empty name, a blank in it, "$Secret{…}") is no placeholder and stays as written.
class SecretResolver {
public:
    virtual ~SecretResolver() = default;

    // The names of every secret placeholder in `text`, in order of appearance, repeats kept.
    static std::vector<std::string> extractSecretNames(std::string_view text);

    // The names of the secrets in the store, sorted ascending by code point. This resolver has
    // no store and reports none; an empty list also stands for a store that cannot be read.
    virtual std::vector<std::string> listStoredSecretNames() const;
};

}  // namespace corvane
