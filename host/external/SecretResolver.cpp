/*
 * Replaces placeholders in text in two passes over the same machinery. A scanner finds the
 * well-formed placeholders of one form, and a template looks up their values and splices them in,
 * stopping at the first value that cannot be had. Resolving runs this for secrets and then, on the
 * result, for environment variables; headers are resolved value by value through the same path.
 * The store is optional, so the calls that go to it first check the pointer and fall back to an
 * empty answer.
 */
#include "host/external/SecretResolver.h"

#include "host/external/SecretsStore.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QtGlobal>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcSecretResolver, "corvane.SecretResolver")

struct PlaceholderForm {
    std::string_view opening;
    bool (*isNameCharacter)(char);
};

bool isAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isSecretNameCharacter(char c) { return isAlphanumeric(c) || c == '_' || c == '.' || c == '-'; }
bool isVariableNameCharacter(char c) { return isAlphanumeric(c) || c == '_'; }

constexpr PlaceholderForm secretForm{"$secret{", isSecretNameCharacter};
constexpr PlaceholderForm environmentForm{"$env{", isVariableNameCharacter};

struct Placeholder {
    std::size_t start = 0;
    std::size_t end = 0;  // one past the closing brace
    std::string name;
};

// The placeholders of one form in the text, first to last, as a regular-expression search
// finds them: the leftmost match, then the next one after its end.
std::vector<Placeholder> placeholdersIn(std::string_view text, const PlaceholderForm& form) {
    // A failed match moves on by one character, not past the scanned span. In "$env{$env{A}" the
    // opening at 0 is followed by "$", which no name may hold, so the search resumes at 1 and
    // finds the opening at 5, with the name "A" and the end at 12.
    std::vector<Placeholder> found;
    std::size_t from = 0;
    while ((from = text.find(form.opening, from)) != std::string_view::npos) {
        const std::size_t nameStart = from + form.opening.size();
        std::size_t nameEnd = nameStart;
        while (nameEnd < text.size() && form.isNameCharacter(text[nameEnd])) ++nameEnd;
        // The first test turns down an empty name such as "$env{}"; the second keeps the index
        // inside the text when it ends before a closing brace.
        if (nameEnd > nameStart && nameEnd < text.size() && text[nameEnd] == '}') {
            found.push_back({from, nameEnd + 1, std::string(text.substr(nameStart, nameEnd - nameStart))});
            from = nameEnd + 1;
        } else {
            // No placeholder here; a later opening inside the scanned span still counts.
            from += 1;
        }
    }
    return found;
}

// Replaces each placeholder by what `valueOf` gives for it. Values are looked up from the last
// placeholder to the first, so the first missing one met, which the error names, is the last
// in the text.
template <class ValueOf>
std::expected<std::string, SecretResolutionError> replaced(std::string_view text, const PlaceholderForm& form,
                                                           ValueOf&& valueOf) {
    const std::vector<Placeholder> placeholders = placeholdersIn(text, form);
    // Nothing to replace means valueOf is not called at all.
    if (placeholders.empty()) return std::string(text);
    std::vector<std::string> values(placeholders.size());
    // The index is unsigned: it is compared with 0 before it is decremented, so the body sees size
    // - 1 down to 0 and the loop ends without using a wrapped value.
    for (std::size_t i = placeholders.size(); i-- > 0;) {
        auto value = valueOf(placeholders[i].name);
        if (!value) return std::unexpected(std::move(value.error()));
        values[i] = std::move(*value);
    }
    std::string result;
    std::size_t copied = 0;
    // Copies the text between placeholders and puts the values in the gaps. For "a$env{X}b" with X
    // set to 1, the placeholder spans 1 to 8, so "a", "1" and then the rest from 8, "b", are
    // appended. Inserted values are not scanned again in this pass.
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        result.append(text.substr(copied, placeholders[i].start - copied)).append(values[i]);
        copied = placeholders[i].end;
    }
    // When the last placeholder ends the text, copied equals its size, and substr gives an empty
    // view there instead of throwing.
    result.append(text.substr(copied));
    return result;
}

}  // namespace

std::string SecretResolutionError::describe() const {
    switch (kind) {
        case Kind::missingSecret:
            return "Secret '" + name + "' not found in the keyring. Add it via the tray menu → Manage Secrets, or: " +
                   "secret-tool store --label=\"" + name + "\" service \"" + secretsService + "\" account \"" + name +
                   "\"";
        case Kind::missingEnvVar:
            return "Environment variable '" + name + "' is not set. Set it via: systemctl --user set-environment " +
                   name + "=<value>";
    }
    // Reached only when kind holds none of its enumerators. Without a default case, a compiler can
    // warn here about a kind added later.
    return {};
}

std::vector<std::string> SecretResolver::extractSecretNames(std::string_view text) {
    std::vector<std::string> names;
    for (auto& placeholder : placeholdersIn(text, secretForm)) names.push_back(std::move(placeholder.name));
    return names;
}

std::vector<std::string> SecretResolver::listStoredSecretNames() const {
    return store_ ? store_->listStoredSecretNames() : std::vector<std::string>{};
}

std::uint64_t SecretResolver::storeChanges() const { return store_ ? store_->changes() : 0; }

std::optional<std::string> SecretResolver::loadSecret(const std::string& name) const {
    return store_ ? store_->loadSecret(name) : std::nullopt;
}

// Has an answer without a store too, so that the command in the error text still names a service.
std::string SecretResolver::secretsService() const {
    return store_ ? store_->service() : SecretsStore::defaultService();
}

std::expected<std::string, SecretResolutionError> SecretResolver::resolve(std::string_view text) const {
    auto withSecrets =
        replaced(text, secretForm, [&](const std::string& name) -> std::expected<std::string, SecretResolutionError> {
            // A stored empty value counts as found, since the test is for presence. A secret that
            // loadSecret cannot read is reported as missing just the same.
            if (auto value = loadSecret(name)) return std::move(*value);
            qCCritical(lcSecretResolver, "Secret '%s' not found in the keyring", name.c_str());
            return std::unexpected(
                SecretResolutionError{SecretResolutionError::Kind::missingSecret, name, secretsService()});
        });
    // A missing secret ends the work before any variable is read, so it hides missing variables.
    if (!withSecrets) return withSecrets;
    return replaced(
        *withSecrets, environmentForm,
        [](const std::string& name) -> std::expected<std::string, SecretResolutionError> {
            // Read afresh for every placeholder; a variable set to the empty text counts as set.
            if (qEnvironmentVariableIsSet(name.c_str())) return qgetenv(name.c_str()).toStdString();
            qCCritical(lcSecretResolver, "Environment variable '%s' not set", name.c_str());
            return std::unexpected(SecretResolutionError{SecretResolutionError::Kind::missingEnvVar, name, {}});
        });
}

std::expected<std::optional<SecretResolver::Headers>, SecretResolutionError> SecretResolver::resolveHeaders(
    const std::optional<Headers>& headers) const {
    // This is a success that holds no headers, not an error.
    if (!headers) return std::nullopt;
    Headers resolved;
    // The map is walked in order of header name; the first header that fails ends the loop, and
    // the headers resolved so far are dropped.
    for (const auto& [name, value] : *headers) {
        auto resolvedValue = resolve(value);
        if (!resolvedValue) return std::unexpected(std::move(resolvedValue.error()));
        resolved.emplace(name, std::move(*resolvedValue));
    }
    return resolved;
}

}  // namespace corvane
