/*
 * Narrows the keyring interface to one service and to plain results: failures become an empty
 * list, an absent value or false, with the details left to the log where there is any. Saving and
 * deleting also advance a counter that lets holders of a name list notice that it may be stale.
 */
#include "host/external/SecretsStore.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace corvane {

namespace {

// The same category name as the resolver's, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcSecretsStore, "corvane.SecretResolver")

}  // namespace

std::vector<std::string> SecretsStore::listStoredSecretNames() const {
    auto names = store_.accounts(service_);
    if (!names) {
        qCDebug(lcSecretsStore, "Failed to list keyring secrets: %s", names.error().describe().c_str());
        return {};
    }
    // Byte order of UTF-8 texts is code-point order.
    std::ranges::sort(*names);
    return std::move(*names);
}

std::optional<std::string> SecretsStore::loadSecret(std::string_view name) const {
    auto value = store_.read(service_, name);
    // Tested from the outside in: the read failed, the item is absent, the bytes are not UTF-8.
    // Each test must pass before the next may dereference.
    if (!value || !*value || !QByteArrayView(**value).isValidUtf8()) return std::nullopt;
    return std::move(**value);
}

bool SecretsStore::saveSecret(std::string_view name, std::string_view value) {
    // Counted before the outcome is known, so a failed attempt raises the number too.
    ++changes_;
    // A string_view need not end in a null character, which the %s in the log calls relies on.
    const std::string account(name);
    // The same check as in loadSecret: a value it would refuse to return is not written in the
    // first place.
    if (!QByteArrayView(value).isValidUtf8()) {
        qCCritical(lcSecretsStore, "Failed to encode secret value for: %s", account.c_str());
        return false;
    }
    if (auto written = store_.write(service_, name, value); !written) {
        qCCritical(lcSecretsStore, "Failed to save secret '%s': %d", account.c_str(), written.error().code);
        return false;
    }
    qCInfo(lcSecretsStore, "Saved secret: %s", account.c_str());
    return true;
}

bool SecretsStore::deleteSecret(std::string_view name) {
    ++changes_;
    const std::string account(name);
    if (auto removed = store_.remove(service_, name); !removed) {
        qCCritical(lcSecretsStore, "Failed to delete secret '%s': %d", account.c_str(), removed.error().code);
        return false;
    }
    qCDebug(lcSecretsStore, "Deleted secret: %s", account.c_str());
    return true;
}

}  // namespace corvane
