/*
 * Keeps the current pairing code and the outcome of its last save, and signals a change of either.
 * The setters compare before they assign, so setting an equal value emits nothing.
 */
#include "host/server/PairingCode.h"

#include "host/server/ServerLogging.h"

#include <utility>

namespace corvane {

PairingCode::PairingCode(Storage storage, std::optional<std::string> testModeCode, QObject* parent)
    : QObject(parent),
      store_(storage.keychain, storage.userDefaults),
      random_(storage.random),
      testMode_(testModeCode.has_value()) {
    if (testModeCode) {
        code_ = std::move(*testModeCode);
        qCInfo(lcWebSocketServer, "Running in TEST MODE with the test pairing code");
        // Leaves before the store is touched, so the keyring is neither read nor written.
        return;
    }
    auto restored = store_.restoreOrCreate(random_);
    code_ = std::move(restored.code);
    setStored(restored.stored);
}

void PairingCode::regenerate() {
    // The code changes before it is saved: it takes effect even when the keyring refuses it, and
    // codeChanged comes before storageErrorChanged.
    setCode(PairingCodeStore::newCode(random_));
    if (!testMode_) setStored(store_.save(code_));
    qCInfo(lcWebSocketServer, "Generated new pairing code");
}

void PairingCode::setCode(std::string code) {
    if (code_ == code) return;
    code_ = std::move(code);
    Q_EMIT codeChanged();
}

void PairingCode::setStored(bool stored) {
    std::optional<std::string> error;
    if (!stored) error = "The pairing code could not be saved in the keyring; it stays in force until the host stops.";
    if (storageError_ == error) return;
    storageError_ = std::move(error);
    Q_EMIT storageErrorChanged();
}

}  // namespace corvane
