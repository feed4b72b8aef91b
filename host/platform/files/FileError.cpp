/*
 * Builds the sentence for a failed file operation from a verb, the path and a reason. The reason
 * is the host's own wording for a few error numbers and the system's message for the rest.
 */
#include "host/platform/files/FileError.h"

#include <cstring>

namespace corvane {

namespace {

const char* verb(FileError::Operation operation) {
    switch (operation) {
        case FileError::Operation::read: return "read";
        case FileError::Operation::write: return "write";
        case FileError::Operation::create: return "create";
        case FileError::Operation::replace: return "replace";
        case FileError::Operation::remove: return "remove";
        case FileError::Operation::list: return "list";
        case FileError::Operation::createFolder: return "create the folder";
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return "use";
}

std::string reason(int code) {
    if (code == EILSEQ) return "the file is not UTF-8 text";
    if (code == ELOOP) return "a symbolic link stands there, which the host does not follow";
    if (code == EBUSY) return "another program is still saving it";
    if (code == ENOSPC || code == EDQUOT) return "the disk is full";
    // The returned std::string copies the message before this buffer goes.
    char buffer[256];
    // The GNU strerror_r returns the message, which may or may not live in the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

std::string FileError::describe() const {
    // For a write to /a/b that failed with ENOSPC: "Could not write /a/b: the disk is full".
    return std::string("Could not ") + verb(operation) + " " + path.toStdString() + ": " + reason(code);
}

}  // namespace corvane
