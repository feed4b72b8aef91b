#pragma once

#include "core/editing/EditRejection.h"
#include "core/protocol/ApplyEditsResult.h"

#include <cstddef>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The outcomes of the latest edit ids, so that a phone repeating an edit (after a lost
// answer) gets the first outcome instead of a second write. Keeps `capacity` ids; the oldest
// recorded goes first, whether or not it was replayed. Lives for one run of the host.
//
// An accepted outcome carries the deck's whole manifest, one header per page, and one edit
// changes few of them: each header is kept once for all the outcomes that carry it unchanged,
// and a manifest equal to the one recorded before it is not kept again. A replayed outcome is
// the recorded one, value for value.
class EditResultCache {
public:
    using Outcome = std::expected<ApplyEditsResult, EditRejection>;
    static constexpr std::size_t defaultCapacity = 64;

    explicit EditResultCache(std::size_t capacity = defaultCapacity) : capacity_(capacity) {}

    // Reading does not make an outcome newer.
    std::optional<Outcome> outcome(const std::string& editId) const;
    // A recorded id moves to the newest place.
    void record(const Outcome& outcome, const std::string& editId);

private:
    using Headers = std::shared_ptr<const std::vector<std::shared_ptr<const PageManifest>>>;

    // An outcome as kept: an accepted one without its manifest's page headers, held apart.
    struct Kept {
        Outcome outcome;
        Headers headers;
    };

    // `pages` as kept, sharing each header that the headers recorded last hold alike.
    Headers share(const std::vector<PageManifest>& pages);

    std::size_t capacity_;
    std::map<std::string, Kept> outcomes_;
    // Oldest first; exactly the keys of outcomes_.
    std::deque<std::string> order_;
    // The page headers of the outcome recorded last that had any.
    Headers latest_;
};

}  // namespace corvane
