#pragma once

#include "core/deckedit/DeckText.h"
#include "core/deckedit/IndexedText.h"
#include "core/model/SectionType.h"

namespace corvane {

// The structural editor's work on the deck's top-level "sectionOrder" list: a live row joins it
// right before its first "buttons" entry, or after its last entry, written the way the list is
// written (an entry line with the same dash prefix, or an element of the flow list). Every
// other byte stays as it was. A deck without the list, or whose list names the row already,
// is left as it is.
//
// Failures are thrown as ConfigYAMLEditError.
struct SectionOrderSteps {
    SectionOrderSteps() = delete;

    static DeckText addingEntry(SectionType kind, const IndexedText& text);
};

}  // namespace corvane
