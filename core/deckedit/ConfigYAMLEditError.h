#pragma once

#include <string>

namespace corvane {

// The refusal of the deck editor's text work: the index, the structural editor and the block
// emitter. `message` names the place (1-based line numbers); `describe()` gives the sentence
// for the user.
struct ConfigYAMLEditError {
    enum class Kind {
        // The text is not a deck the editor can read.
        unparseable,
        // The deck is valid but written in a layout the editor does not change.
        unsupportedLayout,
    };

    Kind kind = Kind::unparseable;
    std::string message;

    static ConfigYAMLEditError unparseable(std::string message);
    static ConfigYAMLEditError unsupportedLayout(std::string message);

    bool operator==(const ConfigYAMLEditError&) const = default;

    std::string describe() const;
};

}  // namespace corvane
