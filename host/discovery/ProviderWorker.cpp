#include "host/discovery/ProviderWorker.h"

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

template <class Result, class Work>
ProviderCall<Result> ProviderWorker::run(Work work) {
    ProviderCall<Result> call;
    thread_.start([call, work = std::move(work)] {
        std::optional<Result> result;
        try {
            result = work();
        } catch (...) {
            // A provider that throws has found nothing; the host goes on.
        }
        call.answer(std::move(result));
    });
    return call;
}

// The lambdas hold the provider too, so a call that outlives the registry still has it.

ProviderCall<DiscoveryPage> ProviderWorker::discover(ProviderConfig config) {
    return run<DiscoveryPage>(
        [provider = provider_, config = std::move(config)] { return provider->discover(config); });
}

ProviderCall<RediscoveredPage> ProviderWorker::discoverAgain(ProviderConfig config,
                                                             std::shared_ptr<const DiscoveryPage> before) {
    return run<RediscoveredPage>([provider = provider_, config = std::move(config), before = std::move(before)] {
        DiscoveryPage page = provider->discover(config);
        if (before && *before == page) return RediscoveredPage{std::nullopt, before};
        auto kept = std::make_shared<const DiscoveryPage>(page);
        return RediscoveredPage{std::move(page), std::move(kept)};
    });
}

ProviderCall<DiscoveryPage> ProviderWorker::fetchMore(ProviderConfig config, std::string groupKey, std::string cursor,
                                                      std::int64_t limit) {
    return run<DiscoveryPage>([provider = provider_, config = std::move(config), groupKey = std::move(groupKey),
                               cursor = std::move(cursor),
                               limit] { return provider->fetchMore(config, groupKey, cursor, limit); });
}

ProviderCall<DiscoveryPage> ProviderWorker::fetchChildren(ProviderConfig config, std::string groupKey,
                                                          std::string itemId, std::optional<std::string> cursor,
                                                          std::int64_t limit) {
    return run<DiscoveryPage>([provider = provider_, config = std::move(config), groupKey = std::move(groupKey),
                               itemId = std::move(itemId), cursor = std::move(cursor),
                               limit] { return provider->fetchChildren(config, groupKey, itemId, cursor, limit); });
}

}  // namespace corvane
