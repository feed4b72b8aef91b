#include "host/discovery/ProviderWorker.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace corvane {

ProviderWorker::ProviderWorker(std::shared_ptr<ToolProvider> provider) : provider_(std::move(provider)) {
    thread_.setMaxThreadCount(1);
    thread_.setObjectName(QStringLiteral("Discovery %1").arg(QString::fromUtf8(provider_->providerType())));
}

ProviderWorker::~ProviderWorker() {
    thread_.clear();
    thread_.waitForDone();
}

// The lambdas hold the provider too, so a call that outlives the registry still has it.

QFuture<DiscoveryPage> ProviderWorker::discover(ProviderConfig config) {
    return QtConcurrent::run(&thread_,
                             [provider = provider_, config = std::move(config)] { return provider->discover(config); });
}

QFuture<RediscoveredPage> ProviderWorker::discoverAgain(ProviderConfig config,
                                                        std::shared_ptr<const DiscoveryPage> before) {
    return QtConcurrent::run(&thread_, [provider = provider_, config = std::move(config), before = std::move(before)] {
        DiscoveryPage page = provider->discover(config);
        if (before && *before == page) return RediscoveredPage{std::nullopt, before};
        auto kept = std::make_shared<const DiscoveryPage>(page);
        return RediscoveredPage{std::move(page), std::move(kept)};
    });
}

QFuture<DiscoveryPage> ProviderWorker::fetchMore(ProviderConfig config, std::string groupKey, std::string cursor,
                                                 std::int64_t limit) {
    return QtConcurrent::run(
        &thread_, [provider = provider_, config = std::move(config), groupKey = std::move(groupKey),
                   cursor = std::move(cursor), limit] { return provider->fetchMore(config, groupKey, cursor, limit); });
}

QFuture<DiscoveryPage> ProviderWorker::fetchChildren(ProviderConfig config, std::string groupKey, std::string itemId,
                                                     std::optional<std::string> cursor, std::int64_t limit) {
    return QtConcurrent::run(&thread_,
                             [provider = provider_, config = std::move(config), groupKey = std::move(groupKey),
                              itemId = std::move(itemId), cursor = std::move(cursor),
                              limit] { return provider->fetchChildren(config, groupKey, itemId, cursor, limit); });
}

}  // namespace corvane
