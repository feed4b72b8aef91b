#pragma once

#include <string>

namespace corvane {

// A typed message whose "type" names none of its cases.
struct UnknownMessageTypeError {
    // The tag text that was read.
    std::string rawType;

    // Unknown message type: "<rawType>"
    std::string describe() const { return "Unknown message type: \"" + rawType + "\""; }

    bool operator==(const UnknownMessageTypeError&) const = default;
};

}  // namespace corvane
