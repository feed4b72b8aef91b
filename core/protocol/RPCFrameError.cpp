/*
 * Turns a frame error into one line of text, giving the byte offset when the JSON itself is
 * malformed.
 */
#include "core/protocol/RPCFrameError.h"

namespace corvane {

std::string RPCFrameError::describe() const {
    if (const JSONParseError* syntax = syntaxError()) {
        return "Invalid JSON at byte " + std::to_string(syntax->offset) + ": " + syntax->message;
    }
    // The variant has two alternatives, so a null syntaxError() means the decoding error is the
    // one held.
    return decodingError()->describe();
}

}  // namespace corvane
