#pragma once

#include "core/model/SectionType.h"

#include <vector>

namespace corvane {

// The kinds of live rows a page can show above its buttons, each with a settings block of
// the same name at the top level of the deck.
struct ChromeRowKinds {
    ChromeRowKinds() = delete;

    // Every SectionType but `buttons`, in declaration order: dock, tabs, vscode, spaces.
    static const std::vector<SectionType>& all();
};

}  // namespace corvane
