/*
 * Names the three groups an editor sorts fields into and gives each its text form through the
 * shared enum traits.
 */
#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The group in which an editor shows a field.
enum class InspectorSection { essential, appearance, advanced };

template <>
struct codec::EnumTraits<InspectorSection> {
    static constexpr std::string_view typeName = "InspectorSection";
    // A new enumerator needs its own pair here, because this table is not derived from the enum.
    static constexpr std::array cases = {
        std::pair{InspectorSection::essential, std::string_view("essential")},
        std::pair{InspectorSection::appearance, std::string_view("appearance")},
        std::pair{InspectorSection::advanced, std::string_view("advanced")},
    };
};

}  // namespace corvane
