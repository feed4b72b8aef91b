#include "host/editor/EditResultCache.h"

#include <algorithm>

namespace corvane {

std::optional<EditResultCache::Outcome> EditResultCache::outcome(const std::string& editId) const {
    const auto found = outcomes_.find(editId);
    if (found == outcomes_.end()) return std::nullopt;
    return found->second;
}

void EditResultCache::record(Outcome outcome, const std::string& editId) {
    if (auto [entry, inserted] = outcomes_.insert_or_assign(editId, std::move(outcome)); !inserted) {
        std::erase(order_, editId);
    }
    order_.push_back(editId);
    while (order_.size() > capacity_) {
        outcomes_.erase(order_.front());
        order_.pop_front();
    }
}

}  // namespace corvane
