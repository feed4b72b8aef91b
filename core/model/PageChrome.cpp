/*
 * Decides which live rows a page shows, from a variant holding either one flag or a list of rows.
 * Each query tests `isFlag()` first, because reading the alternative not held throws.
 */
#include "core/model/PageChrome.h"

#include <algorithm>
#include <cassert>

namespace corvane {

PageChrome::PageChrome(std::initializer_list<SectionType> rows) : value_(Rows(rows)) {
    assert(std::ranges::find(rows, SectionType::buttons) == rows.end() && "buttons is not a chrome row");
}

PageChrome PageChrome::fromRows(Rows rows) {
    assert(std::ranges::find(rows, SectionType::buttons) == rows.end() && "buttons is not a chrome row");
    return PageChrome(std::move(rows));
}

bool PageChrome::showsAnyRow() const {
    if (isFlag()) return flag();
    return !listedRows().empty();
}

bool PageChrome::shows(SectionType section) const {
    // Tested before the flag, since a true flag would otherwise report buttons as shown.
    if (section == SectionType::buttons) return false;
    if (isFlag()) return flag();
    return std::ranges::find(listedRows(), section) != listedRows().end();
}

std::vector<SectionType> PageChrome::rows(const std::vector<SectionType>& order,
                                          const std::set<SectionType>& enabled) const {
    std::vector<SectionType> result;
    // With order tabs, dock, tabs and only tabs enabled, a true flag gives tabs, tabs.
    for (SectionType section : order) {
        if (enabled.contains(section) && shows(section)) result.push_back(section);
    }
    return result;
}

std::string PageChrome::invalidRowDescription(std::string_view found) {
    return "chrome rows must be dock, tabs, vscode, or spaces (found \"" + std::string(found) + "\")";
}

}  // namespace corvane
