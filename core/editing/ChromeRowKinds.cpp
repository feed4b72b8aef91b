/*
 * Filters the section types by raw text, so a newly added SectionType joins the list by itself
 * unless its text is "buttons".
 */
#include "core/editing/ChromeRowKinds.h"

#include "core/codec/EnumCoding.h"

namespace corvane {

const std::vector<SectionType>& ChromeRowKinds::all() {
    static const std::vector<SectionType> kinds = [] {
        std::vector<SectionType> result;
        for (SectionType type : codec::allCases<SectionType>()) {
            if (codec::rawText(type) != "buttons") result.push_back(type);
        }
        return result;
    }();
    return kinds;
}

}  // namespace corvane
