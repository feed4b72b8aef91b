#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// Who writes a field's value.
enum class FieldOrigin {
    // The user, in the deck or in the editor.
    authored,
    // Using the item: a toggle's flag, a counter's count, a cycle's state, a section's
    // collapsed flag.
    runtimeState,
    // The host or a discovery integration; an edit never writes it.
    hostDerived,
};

template <>
struct codec::EnumTraits<FieldOrigin> {
    static constexpr std::string_view typeName = "FieldOrigin";
    static constexpr std::array cases = {
        std::pair{FieldOrigin::authored, std::string_view("authored")},
        std::pair{FieldOrigin::runtimeState, std::string_view("runtimeState")},
        std::pair{FieldOrigin::hostDerived, std::string_view("hostDerived")},
    };
};

}  // namespace corvane
