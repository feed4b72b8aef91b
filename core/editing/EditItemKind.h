#pragma once

#include "core/codec/EnumCoding.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvane {

// The kind of an item the phone's deck editor works on. A section is a button group of a
// page; a chrome row is one of a page's live rows (Dock, tabs, VS Code, Spaces), which can
// be updated but never inserted, moved or deleted. JSON form: the raw text.
enum class EditItemKind { page, section, button, chromeRow };

template <>
struct codec::EnumTraits<EditItemKind> {
    static constexpr std::string_view typeName = "EditItemKind";
    static constexpr std::array cases = {
        std::pair{EditItemKind::page, std::string_view("page")},
        std::pair{EditItemKind::section, std::string_view("section")},
        std::pair{EditItemKind::button, std::string_view("button")},
        std::pair{EditItemKind::chromeRow, std::string_view("chromeRow")},
    };
};

}  // namespace corvane
