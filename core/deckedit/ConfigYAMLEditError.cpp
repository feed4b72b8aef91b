/*
 * Builds the editor's two kinds of refusal and turns either into the user's sentence by putting
 * the fixed lead-in of its kind before the stored message.
 */
#include "core/deckedit/ConfigYAMLEditError.h"

#include <utility>

namespace corvane {

ConfigYAMLEditError ConfigYAMLEditError::unparseable(std::string message) {
    return {Kind::unparseable, std::move(message)};
}

ConfigYAMLEditError ConfigYAMLEditError::unsupportedLayout(std::string message) {
    return {Kind::unsupportedLayout, std::move(message)};
}

std::string ConfigYAMLEditError::describe() const {
    switch (kind) {
        case Kind::unparseable: return "The deck could not be read for editing: " + message;
        case Kind::unsupportedLayout: return "The deck uses a layout the editor cannot change: " + message;
    }
    // Reached only when `kind` holds none of the enumerators.
    return message;
}

}  // namespace corvane
