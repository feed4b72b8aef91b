/*
 * Reads, writes and deletes text values in the secret store under one service name, with the key
 * as the account. Store errors are logged and reduced to an empty result or `false`; a failed
 * write also leaves its reason in `lastSaveFailure_`. The log calls are given keys and error
 * descriptions, not the values.
 */
#include "host/external/KeychainHelper.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcKeychainHelper, "corvane.Keychain")

}  // namespace

std::optional<std::string> KeychainHelper::load(std::string_view key) const {
    auto value = store_.read(service_, key);
    if (!value) {
        qCDebug(lcKeychainHelper, "Keyring load failed for key %s: %s", std::string(key).c_str(),
                value.error().describe().c_str());
        return std::nullopt;
    }
    // There are two layers: the outer result says whether the read worked, the inner optional
    // whether an item exists.
    if (!*value || !QByteArrayView(**value).isValidUtf8()) return std::nullopt;
    return std::move(**value);
}

bool KeychainHelper::save(std::string_view key, std::string_view value) {
    // Copied because `%s` needs a terminated string, which a `string_view` does not promise.
    const std::string account(key);
    // Tested before the store is touched, so that a text `load` would refuse is not written.
    if (!QByteArrayView(value).isValidUtf8()) {
        qCCritical(lcKeychainHelper, "Failed to encode value for key: %s", account.c_str());
        return false;
    }
    if (auto written = store_.write(service_, key, value); !written) {
        lastSaveFailure_ = written.error().describe();
        qCInfo(lcKeychainHelper, "Failed to save to the keyring: %s", lastSaveFailure_->c_str());
        return false;
    }
    lastSaveFailure_.reset();
    qCDebug(lcKeychainHelper, "Saved value to the keyring for key: %s", account.c_str());
    return true;
}

bool KeychainHelper::remove(std::string_view key) {
    if (auto removed = store_.remove(service_, key); !removed) {
        qCCritical(lcKeychainHelper, "Failed to delete from the keyring: %s", removed.error().describe().c_str());
        return false;
    }
    qCDebug(lcKeychainHelper, "Deleted keyring item for key: %s", std::string(key).c_str());
    return true;
}

}  // namespace corvane
