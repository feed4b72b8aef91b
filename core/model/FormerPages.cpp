/*
 * Finds a page's earlier version by id, trying its old place before a map of all pages.
 */
#include "core/model/FormerPages.h"

namespace corvane {

const ConfigPage* FormerPages::withIdOf(std::size_t place, const ConfigPage& page) const {
    if (place < pages_.size() && pages_[place].id == page.id) return &pages_[place];
    // Keys view the ids inside `pages_`, which must stay unchanged.
    if (!byId_) {
        byId_.emplace();
        for (const ConfigPage& former : pages_) byId_->try_emplace(former.id, &former);
    }
    const auto found = byId_->find(page.id);
    return found == byId_->end() ? nullptr : found->second;
}

}  // namespace corvane
