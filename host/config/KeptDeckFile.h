#pragma once

#include "core/deckedit/KeptDeck.h"
#include "host/platform/files/FileSystem.h"

namespace corvane {

// The deck file as the host last loaded or wrote it, kept for the deck editor: its text with
// index, decoded deck and ids (KeptDeck), and the file's status at that read or write. While
// the file's status is that one, unchanged, the file holds that text.
struct KeptDeckFile {
    KeptDeck deck;
    FileSystem::FileStatus status;
};

}  // namespace corvane
