#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// Where an inserted or moved item goes: a page (`pageId`), optionally one of its sections
// (`sectionId`), and the position among the receiving entries. A page goes among the deck's
// pages and names neither. The edit operation applier interprets the fields.
struct EditDestination {
    std::optional<std::string> pageId{};
    std::optional<std::string> sectionId{};
    std::int64_t index = 0;

    bool operator==(const EditDestination&) const = default;
};

template <>
struct codec::Record<EditDestination> {
    static constexpr auto fields = codec::fields(codec::optional("pageId", &EditDestination::pageId),
                                                 codec::optional("sectionId", &EditDestination::sectionId),
                                                 codec::required("index", &EditDestination::index));
};

}  // namespace corvane
