#pragma once

#include <optional>
#include <string>
#include <string_view>

class QSettings;

namespace corvane {

class KeychainHelper;
class RandomSource;

// Where the pairing code lives between runs: the keyring item "savedPairingCode", and an older
// copy under the same key in the user's settings that is moved into the keyring once. A code
// is valid when it has exactly six characters.
class PairingCodeStore {
public:
    static constexpr std::string_view key = "savedPairingCode";
    static constexpr std::size_t codeLength = 6;
    // The fixed code of test mode unless the user's settings name another; never stored.
    static constexpr std::string_view defaultTestModeCode = "907815";

    // The code to use and whether it is stored in the keyring.
    struct Restored {
        std::string code;
        bool stored = true;
    };

    PairingCodeStore(KeychainHelper& keychain, QSettings& userDefaults)
        : keychain_(keychain), userDefaults_(userDefaults) {}

    // The keyring's code; else the older copy, moved into the keyring (the copy is removed only
    // once the keyring holds the code); else a new code, saved.
    Restored restoreOrCreate(RandomSource& random);
    // Saves the code in the keyring; false when the keyring refused it.
    bool save(std::string_view code);

    // Six decimal digits drawn uniformly from 000000 to 999999.
    static std::string newCode(RandomSource& random);

private:
    std::optional<std::string> legacyCode() const;
    // Takes group and others' permissions from the settings file and its folder, which Qt
    // creates readable by everyone.
    void keepSettingsPrivate() const;

    KeychainHelper& keychain_;
    QSettings& userDefaults_;
};

}  // namespace corvane
