#pragma once

#include "core/model/ProviderConfig.h"
#include "host/discovery/DiscoveryPage.h"
#include "host/discovery/ProviderCall.h"
#include "host/discovery/ToolProvider.h"

#include <QtCore/QThreadPool>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// An entry's page discovered again, told apart on the provider's thread from the page the
// entry's discovery found before.
struct RediscoveredPage {
    // The page found; absent when it equals the page before, and then dropped where it was made.
    std::optional<DiscoveryPage> found;
    // What the entry's next discovery is compared with: the page before when the two are
    // equal, else a copy of the page found.
    std::shared_ptr<const DiscoveryPage> kept;
};

// An entry to discover again, with the page its discovery found before, if any.
struct EntryPage {
    ProviderConfig config;
    std::shared_ptr<const DiscoveryPage> before;
};

// Runs one provider's discover, fetchMore and fetchChildren on a thread of its own, one call
// at a time and in the order they were asked for, so a provider never runs two of them at
// once and may keep what one call found for the next (as the paging caches do). Each call gets
// its own copies of its arguments; its page comes back by value, handed to the main thread in
// one queued event, to be awaited there. A call that throws answers nothing. Calls of
// different providers run side by side.
//
// Made and used on the main thread. Destroying it drops the calls not yet started (they never
// answer) and waits for the one running, which each provider bounds in time.
class ProviderWorker {
public:
    explicit ProviderWorker(std::shared_ptr<ToolProvider> provider);
    ~ProviderWorker();
    ProviderWorker(const ProviderWorker&) = delete;
    ProviderWorker& operator=(const ProviderWorker&) = delete;

    // The provider, for what it tells about itself (its type, defaults and group order):
    // constants that any thread may read.
    const std::shared_ptr<ToolProvider>& provider() const { return provider_; }

    ProviderCall<DiscoveryPage> discover(ProviderConfig config);
    // Discovers each entry in turn, as one call, and compares what it finds with the entry's
    // page before (absent: nothing to compare with) on the provider's thread; each entry's
    // answer is handed over as soon as it is in. The call owns the pages before: one that a new
    // page replaces is freed there too, so a provider whose pages stay as they were costs the
    // main thread no copy, comparison or freeing of its items, and its entries cost it one
    // hand-over to the provider's thread.
    std::vector<ProviderCall<RediscoveredPage>> discoverAgain(std::vector<EntryPage> entries);
    ProviderCall<DiscoveryPage> fetchMore(ProviderConfig config, std::string groupKey, std::string cursor,
                                          std::int64_t limit);
    ProviderCall<DiscoveryPage> fetchChildren(ProviderConfig config, std::string groupKey, std::string itemId,
                                              std::optional<std::string> cursor, std::int64_t limit);

private:
    std::shared_ptr<ToolProvider> provider_;
    // At most one thread: the provider's calls queue here.
    QThreadPool thread_;
};

}  // namespace corvane
