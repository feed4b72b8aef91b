/*
 * Finds the pairing code at start and writes it to the keyring. restoreOrCreate tries the keyring,
 * then the copy in the settings, then draws a new code, and reports a refused save to its caller
 * instead of failing.
 */
#include "host/server/PairingCodeStore.h"

#include "host/external/KeychainHelper.h"
#include "host/platform/base/RandomSource.h"
#include "host/platform/files/FileSystem.h"
#include "host/platform/files/PrivateFolder.h"
#include "host/server/ServerLogging.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <cstdio>

namespace corvane {

namespace {

QString settingsKey() { return QString::fromLatin1(PairingCodeStore::key.data(), PairingCodeStore::key.size()); }

}  // namespace

PairingCodeStore::Restored PairingCodeStore::restoreOrCreate(RandomSource& random) {
    // A saved code of the wrong length counts as absent, and the code found or made below is saved
    // under the same key.
    if (auto saved = keychain_.load(key); saved && saved->size() == codeLength) {
        qCInfo(lcWebSocketServer, "Restored pairing code from the keyring");
        return {std::move(*saved), true};
    }
    auto legacy = legacyCode();
    if (!legacy) {
        std::string code = newCode(random);
        const bool stored = save(code);
        qCInfo(lcWebSocketServer, "Generated new pairing code");
        return {std::move(code), stored};
    }
    // On refusal the settings keep their copy, so the next start can try the move again.
    if (!save(*legacy)) return {std::move(*legacy), false};
    // Qt writes the settings file by its path: it must be the host's own, private, and no link.
    if (auto held = PrivateFolder::holdPrivateFileAt(userDefaults_.fileName()); held) {
        userDefaults_.remove(settingsKey());
        // Writes the removal out now, while `held` is still in scope.
        userDefaults_.sync();
    }
    keepSettingsPrivate();
    qCInfo(lcWebSocketServer, "Migrated pairing code from the settings file to the keyring");
    return {std::move(*legacy), true};
}

bool PairingCodeStore::save(std::string_view code) {
    if (keychain_.save(key, code)) return true;
    // Told to the user by the phone link, with the keyring's answer.
    qCInfo(lcWebSocketServer,
           "Failed to store the pairing code in the keyring; it stays in force until the host stops");
    return false;
}

std::string PairingCodeStore::newCode(RandomSource& random) {
    char digits[codeLength + 1];
    // Pads with zeros to the full length: 42 becomes "000042". The buffer has one more place for
    // the terminator.
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random.uniform(1'000'000)));
    return digits;
}

void PairingCodeStore::keepSettingsPrivate() const {
    const QString file = userDefaults_.fileName();
    // The file and its folder are narrowed independently; a failure on one is logged and the other
    // is still tried.
    for (const QString& path : {file, QFileInfo(file).path()}) {
        if (auto narrowed = FileSystem::makePrivate(path); !narrowed) {
            qCWarning(lcWebSocketServer, "%s", narrowed.error().describe().c_str());
        }
    }
}

std::optional<std::string> PairingCodeStore::legacyCode() const {
    const QVariant value = userDefaults_.value(settingsKey());
    if (!value.isValid()) return std::nullopt;
    std::string code = value.toString().toStdString();
    // A number stored without its leading zeros is too short and is ignored, not padded.
    if (code.size() != codeLength) return std::nullopt;
    return code;
}

}  // namespace corvane
