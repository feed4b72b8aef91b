#pragma once

#include "core/model/Config.h"
#include "core/model/DiscoveryConfig.h"
#include "host/config/DiscoveryGroupInjection.h"
#include "host/config/PageGroupIds.h"

#include <cstdint>
#include <optional>

namespace corvane {

class DiscoveryRunning;

// The discovered groups every load puts into the deck, by page; the discovery block of the last
// full load that had one; and the discovery runs of full loads, of which only the latest
// counts. Main thread only.
class DiscoveredGroupsCache {
public:
    // What a failed switch to another deck puts back.
    struct Saved {
        DiscoveredGroups groups;
        std::optional<DiscoveryConfig> block;
    };

    // Without a runner, full loads discover nothing.
    void setRunner(DiscoveryRunning* runner) { runner_ = runner; }
    DiscoveryRunning* runner() const { return runner_; }

    const DiscoveredGroups& groups() const { return groups_; }
    const std::optional<DiscoveryConfig>& block() const { return block_; }

    // A full load of a deck with this block: until the block's discovery has run, loads show
    // what the same block found last, and nothing after another block.
    void beginFullLoad(const DiscoveryConfig& block);
    // Appends the cached groups to the pages they belong to.
    void injectInto(Config& config) const { DiscoveryGroupInjection::inject(groups_, config); }
    // The deck with these groups in place of the cached ones. Entries shared with the cache
    // compare by pointer, and only the pages whose groups changed are written: the others stay
    // shared with `deck`, and of them only those not shared with the deck given last are read.
    Config withGroups(const Config& deck, const DiscoveredGroups& newGroups);
    // Makes these the cached groups, as a complete set.
    void adopt(DiscoveredGroups groups) { groups_ = std::move(groups); }

    // Numbers a discovery run; a later start makes every earlier one stale.
    std::uint64_t startRun() { return ++runs_; }
    bool isLatestRun(std::uint64_t run) const { return run == runs_; }

    Saved save() const { return {groups_, block_}; }
    void restore(Saved saved);

private:
    DiscoveryRunning* runner_ = nullptr;
    DiscoveredGroups groups_;
    std::optional<DiscoveryConfig> block_;
    std::uint64_t runs_ = 0;
    // The page and group ids of the deck given last.
    PageGroupIds pageGroupIds_;
};

}  // namespace corvane
