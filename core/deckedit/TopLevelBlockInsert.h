#pragma once

#include "core/codec/JSONValue.h"
#include "core/model/Config.h"

#include <functional>
#include <string>
#include <vector>

namespace corvane {

// A new top-level key whose value is a block, as a checked write adds it to the deck text.
struct TopLevelBlockInsert {
    // The top-level key to add.
    std::string key{};
    // The block's value, written as YAML by the block emitter.
    JSONValue value{};
    // The block goes right after the last of these top-level keys that the text has …
    std::vector<std::string> afterLastOf{};
    // … else right before this one (above the comments that belong to it).
    std::string elseBefore{};
    // What the block changes in the decoded deck; it must give exactly the decoded form of the
    // written block, and change nothing outside the deck it is given.
    std::function<Config(Config)> effect{};
};

}  // namespace corvane
