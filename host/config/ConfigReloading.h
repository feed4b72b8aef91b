#pragma once

#include "host/config/ConfigError.h"
#include "host/config/DeckFile.h"
#include "host/config/DecodedConfigDocument.h"
#include "host/platform/files/FileSystem.h"

#include <expected>
#include <memory>
#include <string>

namespace corvane {

// Reloading the deck after the host itself wrote it (a phone's edit): the deck editor calls it
// in its change's turn, once the write is lasting. The reloaded deck is installed without being
// announced to the phones; the editor publishes the edit itself.
class ConfigReloading {
public:
    virtual ~ConfigReloading() = default;

    // On failure the previous deck stays installed; a file that could not be read is a
    // parse error carrying the reason. While the file holds the text of the kept deck file,
    // that deck is installed without reading the file again.
    virtual std::expected<void, ConfigError> reloadSuppressingBroadcast(DeckFile::Change& change) = 0;

    // The reload after the editor committed the text it wrote to the kept deck file: installs
    // the kept deck without reading the file, which can only hold that text unless someone
    // saved it since (then the file watcher reloads).
    virtual std::expected<void, ConfigError> installWritten(DeckFile::Change& change) {
        return reloadSuppressingBroadcast(change);
    }

    // The reload after the editor wrote a text that it verified in full: installs the deck
    // decoded there, as a reload of that text would, and keeps the file for later edits.
    virtual std::expected<void, ConfigError> installVerified(DeckFile::Change& change,
                                                             std::shared_ptr<const std::string> text,
                                                             FileSystem::FileStatus status,
                                                             DecodedConfigDocument document) {
        static_cast<void>(text);
        static_cast<void>(status);
        static_cast<void>(document);
        return reloadSuppressingBroadcast(change);
    }
};

}  // namespace corvane
