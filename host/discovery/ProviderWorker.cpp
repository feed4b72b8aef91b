/*
 * Queues a provider's calls on a pool limited to one thread, which is what keeps them in order and
 * never overlapping. Each public method moves its arguments into a lambda, starts it on the pool
 * and returns at once with the call object through which the answer arrives. Rediscovery puts a
 * whole list of entries into one pool task but answers each entry separately.
 */
#include "host/discovery/ProviderWorker.h"

#include <utility>

namespace corvane {

ProviderWorker::ProviderWorker(std::shared_ptr<ToolProvider> provider) : provider_(std::move(provider)) {
    thread_.setMaxThreadCount(1);
    thread_.setObjectName(QStringLiteral("Discovery %1").arg(QString::fromUtf8(provider_->providerType())));
}

ProviderWorker::~ProviderWorker() {
    // The queue is cleared before the wait; otherwise waitForDone would first run every call still
    // queued.
    thread_.clear();
    thread_.waitForDone();
}

namespace {

RediscoveredPage rediscover(ToolProvider& provider, const EntryPage& entry) {
    DiscoveryPage page = provider.discover(entry.config);
    // An equal page is freed here and the old pointer is passed on. Without a page before,
    // whatever is found counts as new.
    if (entry.before && *entry.before == page) return RediscoveredPage{std::nullopt, entry.before};
    // The copy has to be made before the page is moved into the result below.
    auto kept = std::make_shared<const DiscoveryPage>(page);
    return RediscoveredPage{std::move(page), std::move(kept)};
}

}  // namespace

// The lambdas hold the provider too, so a call that outlives the registry still has it.

ProviderCall<DiscoveryPage> ProviderWorker::discover(ProviderConfig config) {
    return ProviderCall<DiscoveryPage>::run(
        thread_, [provider = provider_, config = std::move(config)] { return provider->discover(config); });
}

std::vector<ProviderCall<RediscoveredPage>> ProviderWorker::discoverAgain(std::vector<EntryPage> entries) {
    std::vector<ProviderCall<RediscoveredPage>> calls(entries.size());
    // The task gets its own copy of the vector because the same calls are also returned; the call
    // at an index belongs to the entry at that index.
    thread_.start([provider = provider_, entries = std::move(entries), calls] {
        for (std::size_t index = 0; index < entries.size(); ++index) {
            calls[index].answerFrom([&] { return rediscover(*provider, entries[index]); });
        }
    });
    return calls;
}

ProviderCall<DiscoveryPage> ProviderWorker::fetchMore(ProviderConfig config, std::string groupKey, std::string cursor,
                                                      std::int64_t limit) {
    return ProviderCall<DiscoveryPage>::run(
        thread_, [provider = provider_, config = std::move(config), groupKey = std::move(groupKey),
                  cursor = std::move(cursor), limit] { return provider->fetchMore(config, groupKey, cursor, limit); });
}

ProviderCall<DiscoveryPage> ProviderWorker::fetchChildren(ProviderConfig config, std::string groupKey,
                                                          std::string itemId, std::optional<std::string> cursor,
                                                          std::int64_t limit) {
    return ProviderCall<DiscoveryPage>::run(
        thread_, [provider = provider_, config = std::move(config), groupKey = std::move(groupKey),
                  itemId = std::move(itemId), cursor = std::move(cursor),
                  limit] { return provider->fetchChildren(config, groupKey, itemId, cursor, limit); });
}

}  // namespace corvane
