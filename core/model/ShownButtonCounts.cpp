#include "core/model/ShownButtonCounts.h"

#include "core/model/Config.h"

namespace corvane {

ShownButtonCounts::ShownButtonCounts(const Config& deck, const ShownButtonCounts& earlier) : pages_(deck.pages) {
    counts_.reserve(pages_.size());
    for (const ConfigPage& page : std::as_const(pages_)) counts_.emplace(&page, earlier.of(page));
}

ConfigManifest ShownButtonCounts::manifestOf(const Config& deck) {
    *this = ShownButtonCounts(deck, *this);
    return deck.buildManifest(*this);
}

std::size_t ShownButtonCounts::of(const ConfigPage& page) const {
    const auto found = counts_.find(&page);
    return found != counts_.end() ? found->second : page.shownButtonCount();
}

}  // namespace corvane
