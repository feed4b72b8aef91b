/*
 * Turns the ways a deck save can fail into rejections a phone can show. Save failures start from
 * the common EditRejection::saveFailed() text and get a reason appended, which fileFailed() picks
 * by the system's error number. A failed backup gets a message of its own. The texts are written
 * with the default file name, and namingDeck() swaps in another name on the finished rejection.
 */
#include "host/editor/SaveRefusals.h"

#include <cerrno>
#include <cstring>

namespace corvane::SaveRefusals {

namespace {

// Only the message is extended; the other fields stay as saveFailed() set them.
EditRejection saveFailedBecause(std::string_view reason) {
    EditRejection rejection = EditRejection::saveFailed();
    rejection.message += " Reason: ";
    rejection.message += reason;
    return rejection;
}

// Why the system refused, as a user reads it.
std::string fileReason(const FileError& error) {
    switch (error.code) {
        case EACCES:
        case EPERM:
            return "buttons.yaml or its folder can't be written on this computer (permission denied), so the edit "
                   "was not written. Make sure you can save buttons.yaml, then try again.";
        case EROFS:
            return "buttons.yaml is on a disk that can't be written (it is read-only), so the edit was not written.";
        case ELOOP:
            return "The symbolic links that lead to buttons.yaml go round in a loop, so the edit was not written. "
                   "Point them at the deck file, then try again.";
        case ENOENT:
        case ENOTDIR:
            return "buttons.yaml or the folder that holds it is missing on this computer, so the edit was not "
                   "written. Put it back, then try again.";
        // The strerror() text is copied into a string at once, because a later call may overwrite
        // its buffer.
        default:
            return "buttons.yaml couldn't be written on this computer (" + std::string(std::strerror(error.code)) +
                   "), so the edit was not written.";
    }
}

}  // namespace

EditRejection changedWhileSaving() {
    return saveFailedBecause(
        "buttons.yaml was saved on this computer while the edit was being written, so that version was kept. "
        "Refresh and try the edit again.");
}

EditRejection beingSavedElsewhere() {
    return saveFailedBecause(
        "buttons.yaml is being saved by another program on this computer, so the edit was not written. Try the "
        "edit again once it is saved.");
}

EditRejection diskFull() {
    return saveFailedBecause(
        "The disk that holds buttons.yaml is full, so the edit was not written. Free some space and try again.");
}

EditRejection fileFailed(const FileError& error) {
    // A full disk and a used-up quota are picked out first, since fileReason() has no case for
    // them and would give its general text.
    if (error.code == ENOSPC || error.code == EDQUOT) return diskFull();
    return saveFailedBecause(fileReason(error));
}

EditRejection backupFailed(const FileError& error) {
    // The deck is not to blame: its backup is.
    std::string message =
        "Your computer couldn't keep a backup of the deck before the edit, so nothing was changed. Reason: ";
    // ELOOP reads differently here than in fileReason(): the backups folder itself is a link, not
    // a chain of links that never ends.
    if (error.code == ELOOP) {
        message +=
            "the backups folder is a symbolic link, which Corvane never writes through. Make it a folder "
            "again, then try again.";
    } else {
        message += "the backups folder can't be written (" + std::string(std::strerror(error.code)) + ").";
    }
    return EditRejection{.code = EditRejection::Code::saveFailed, .message = std::move(message), .targetId = {}};
}

EditRejection namingDeck(EditRejection rejection, std::string_view deckName) {
    if (deckName == defaultDeckName) return rejection;
    std::string& message = rejection.message;
    // The search resumes behind the inserted name. With the deck "my-buttons.yaml", a match at 0
    // continues at 15; resuming at 0 would find the old name again at 3, inside the new one, and
    // never end.
    for (std::size_t at = message.find(defaultDeckName); at != std::string::npos;
         at = message.find(defaultDeckName, at + deckName.size())) {
        message.replace(at, defaultDeckName.size(), deckName);
    }
    return rejection;
}

}  // namespace corvane::SaveRefusals
