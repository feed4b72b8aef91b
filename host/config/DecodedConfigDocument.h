#pragma once

#include "core/model/Config.h"
#include "core/yaml/Document.h"
#include "core/yaml/Node.h"

namespace corvane {

// A decoded deck: the record and the YAML node tree it was decoded from, whose nodes carry
// their positions in the text (the deck editor finds its edit points through them).
struct DecodedConfigDocument {
    Config config;
    yaml::DocumentPtr document;

    const yaml::Node& root() const { return document->root(); }
};

}  // namespace corvane
