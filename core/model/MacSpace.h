#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// One of the Mac's desktops (a Space), shown in a page's Spaces row.
struct MacSpace {
    // The runtime id built by runtimeID() from `number`.
    std::string id{};
    // The desktop number, from 1.
    std::int64_t number{};
    // The deck's label for that number, else the number as text.
    std::string label{};
    bool isCurrent = false;
    // The window server's identifier of the Space; uses the full unsigned range.
    std::uint64_t spaceID{};
    std::string displayUUID{};

    // "space-<number>".
    static std::string runtimeID(std::int64_t spaceNumber);
    static bool isRuntimeID(std::string_view id);

    bool operator==(const MacSpace&) const = default;
};

template <>
struct codec::Record<MacSpace> {
    static constexpr auto fields = codec::fields(
        codec::required("id", &MacSpace::id), codec::required("number", &MacSpace::number),
        codec::required("label", &MacSpace::label), codec::required("isCurrent", &MacSpace::isCurrent),
        codec::required("spaceID", &MacSpace::spaceID), codec::required("displayUUID", &MacSpace::displayUUID));
};

}  // namespace corvane
