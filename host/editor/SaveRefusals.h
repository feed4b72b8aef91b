#pragma once

#include "core/editing/EditRejection.h"
#include "host/platform/files/FileError.h"

#include <string>
#include <string_view>

namespace corvane {

// What a phone reads when the deck file could not take its change: "save_failed" with the
// sentence every refusal of a save has, then " Reason: " and why, naming the deck file. The
// texts name "buttons.yaml"; namingDeck() puts the name of the deck in use in its place.
namespace SaveRefusals {

inline constexpr std::string_view defaultDeckName = "buttons.yaml";

// The deck was saved on this computer while the edit was being written: that save is kept.
EditRejection changedWhileSaving();
// Another program holds the deck open for writing (it is in the middle of a save): nothing is
// written, so nothing it writes is lost.
EditRejection beingSavedElsewhere();
// The disk (or the user's quota) is full.
EditRejection diskFull();
// The deck, or the folder it is written to, could not be read or written; the reason says
// what the system said (permission, a read-only disk, a loop of links, a missing folder).
EditRejection fileFailed(const FileError& error);
// The backup taken before an edit could not be kept; the deck was not touched.
EditRejection backupFailed(const FileError& error);
// `rejection` with the deck file's name wherever it names "buttons.yaml".
EditRejection namingDeck(EditRejection rejection, std::string_view deckName);

// Put before the loader's description when the deck on disk does not load: the host never
// writes such a text, so someone changed the file, possibly while still saving it.
inline constexpr std::string_view changedOnDiskReason =
    "buttons.yaml was changed on this computer and does not load as it is now (another program may still be "
    "saving it): ";

}  // namespace SaveRefusals

}  // namespace corvane
