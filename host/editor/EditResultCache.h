#pragma once

#include "core/editing/EditRejection.h"
#include "core/protocol/ApplyEditsResult.h"

#include <cstddef>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <string>

namespace corvane {

// The outcomes of the latest edit ids, so that a phone repeating an edit (after a lost
// answer) gets the first outcome instead of a second write. Keeps `capacity` ids; the oldest
// recorded goes first, whether or not it was replayed. Lives for one run of the host.
class EditResultCache {
public:
    using Outcome = std::expected<ApplyEditsResult, EditRejection>;
    static constexpr std::size_t defaultCapacity = 64;

    explicit EditResultCache(std::size_t capacity = defaultCapacity) : capacity_(capacity) {}

    // Reading does not make an outcome newer.
    std::optional<Outcome> outcome(const std::string& editId) const;
    // A recorded id moves to the newest place.
    void record(Outcome outcome, const std::string& editId);

private:
    std::size_t capacity_;
    std::map<std::string, Outcome> outcomes_;
    // Oldest first; exactly the keys of outcomes_.
    std::deque<std::string> order_;
};

}  // namespace corvane
