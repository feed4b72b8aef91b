/*
 * Gives each kind of file event its fixed words for log lines; the views point at string literals,
 * so they stay valid after the event is gone.
 */
#include "host/platform/files/FileEventSource.h"

namespace corvane {

std::string_view FileEvent::kindText() const {
    switch (kind) {
        case Kind::created: return "created";
        case Kind::modified: return "modified";
        case Kind::attributesChanged: return "attributes changed";
        case Kind::removed: return "removed";
        case Kind::movedAway: return "moved away";
        case Kind::movedHere: return "moved here";
    }
    return "changed";
}

}  // namespace corvane
