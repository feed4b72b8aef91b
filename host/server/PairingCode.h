#pragma once

#include "host/server/PairingCodeStore.h"

#include <QtCore/QObject>

#include <optional>
#include <string>

namespace corvane {

// The pairing code in force: restored from the keyring or made at start, replaced on demand,
// and saved each time. In test mode it is the fixed test code and nothing is read or saved.
// Says why the keyring refused the code while it does. Main thread only.
class PairingCode final : public QObject {
    Q_OBJECT
public:
    struct Storage {
        KeychainHelper& keychain;
        // The user settings that may hold an older copy.
        QSettings& userDefaults;
        RandomSource& random;
    };

    // `testModeCode` is the code of test mode, absent outside it.
    PairingCode(Storage storage, std::optional<std::string> testModeCode, QObject* parent = nullptr);

    const std::string& code() const { return code_; }
    // A new code, saved (outside test mode).
    void regenerate();
    // Why the current code could not be saved in the keyring; absent while it is saved (and in
    // test mode, where nothing is saved).
    const std::optional<std::string>& storageError() const { return storageError_; }

Q_SIGNALS:
    void codeChanged();
    void storageErrorChanged();

private:
    void setCode(std::string code);
    void setStored(bool stored);

    PairingCodeStore store_;
    RandomSource& random_;
    bool testMode_;
    std::string code_;
    std::optional<std::string> storageError_;
};

}  // namespace corvane
