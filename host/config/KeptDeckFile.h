#pragma once

#include "core/deckedit/KeptDeck.h"
#include "host/platform/files/FileSystem.h"

namespace corvane {

// The deck file as the host last loaded or wrote it, kept for the deck editor: its text with
// index, decoded deck and ids (KeptDeck), and the file's status at that read or write. The
// status names the file; whether the file still holds the text only its bytes can tell (see
// FileSystem::FileStatus).
struct KeptDeckFile {
    KeptDeck deck;
    FileSystem::FileStatus status;
};

}  // namespace corvane
