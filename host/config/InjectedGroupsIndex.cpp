/*
 * Keeps the injected groups by page id, reading again only pages whose address differs from the
 * one last seen at the same place. The result is rebuilt only if the page count changed or a page
 * read again had or has entries.
 */
#include "host/config/InjectedGroupsIndex.h"

#include "host/config/DiscoveryGroupInjection.h"

#include <utility>

namespace corvane {

const DiscoveredGroups& InjectedGroupsIndex::of(const Config& deck) {
    const ConfigPages& pages = deck.pages;
    const bool samePages = read_ && read_->size() == pages.size();
    bool changed = !samePages;
    std::vector<DiscoveredEntries> byPlace;
    byPlace.reserve(pages.size());
    for (std::size_t place = 0; place < pages.size(); ++place) {
        const ConfigPage& page = pages[place];
        if (read_ && place < read_->size() && &std::as_const(*read_)[place] == &page) {
            // Moving is fine because byPlace_ is replaced as a whole below, and hadEntries looks
            // only at places not moved from.
            byPlace.push_back(std::move(byPlace_[place]));
            continue;
        }
        byPlace.push_back(DiscoveryGroupInjection::injectedEntries(page));
        const bool hadEntries = place < byPlace_.size() && !byPlace_[place].empty();
        changed = changed || hadEntries || !byPlace.back().empty();
    }
    read_ = pages;
    byPlace_ = std::move(byPlace);
    if (!changed) return groups_;
    groups_.clear();
    for (std::size_t place = 0; place < pages.size(); ++place) {
        // When two pages share an id, the later one's entries stay.
        if (!byPlace_[place].empty()) groups_.insert_or_assign(pages[place].id, byPlace_[place]);
    }
    return groups_;
}

}  // namespace corvane
