#pragma once

#include "core/yaml/Node.h"

#include <string_view>

namespace corvane::yaml {

inline constexpr std::string_view mergeKeyText = "<<";
inline constexpr std::string_view mergeTag = "tag:yaml.org,2002:merge";

// A plain "<<" key, or one tagged as a merge, asks for the pairs of other mappings.
inline bool isMergeKey(const Node& key) {
    if (!key.isScalar() || key.scalar() != mergeKeyText) return false;
    if (!key.tag().empty()) return key.tag() == mergeTag;
    return key.scalarStyle() == ScalarStyle::Plain;
}

}  // namespace corvane::yaml
