#pragma once

#include "host/discovery/PushToolProvider.h"
#include "host/platform/time/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace corvane {

// A synthetic provider that exercises paging, children, item actions and push re-discovery
// without any outside tool: one group "items" of numbered items (75 at start) paged 20 at a
// time, two further levels of children, actions that always succeed, and, while monitored,
// one more item every 10 seconds with a change signal each time. The item count is never
// reset, so it survives re-discovery and restarts of monitoring. It ignores the deck entry
// it is given.
class TestPaginationProvider final : public PushToolProvider {
    Q_OBJECT

public:
    static constexpr std::string_view type = "test-pagination";
    static constexpr std::int64_t baseItems = 75;
    static constexpr std::int64_t pageSize = 20;
    static constexpr std::chrono::seconds growthInterval{10};

    // Growth runs on `clock`, which must outlive the provider.
    explicit TestPaginationProvider(Clock& clock, QObject* parent = nullptr);
    ~TestPaginationProvider() override;

    std::string_view providerType() const override { return type; }
    std::string displayName() const override;
    std::string defaultIcon() const override;
    std::string defaultColor() const override;
    std::optional<std::string> defaultSortOrder() const override;
    std::map<std::string, GroupDefaults> groupDefaults() const override;
    std::vector<std::string> defaultGroupOrder() const override;

    DiscoveryPage discover(const ProviderConfig& config) override;
    DiscoveryPage fetchMore(const ProviderConfig& config, const std::string& groupKey, const std::string& cursor,
                            std::int64_t limit) override;
    DiscoveryPage fetchChildren(const ProviderConfig& config, const std::string& groupKey, const std::string& itemId,
                                const std::optional<std::string>& cursor, std::int64_t limit) override;
    ActionResult execute(const std::string& actionId, const std::string& groupKey,
                         const std::optional<std::string>& itemId,
                         const std::optional<ActionContext>& context) const override;

    void startMonitoring(const ProviderConfig& config) override;
    void stopMonitoring() override;

    // The group's current number of items: the base plus one per growth tick so far.
    std::int64_t total() const { return baseItems + itemOffset_.load(); }

    // The top-level items with the indexes from `first` up to, not including, first + count.
    std::vector<DiscoveredItem> generateItems(std::int64_t first, std::int64_t count) const;

private:
    void scheduleGrowth();

    Clock& clock_;
    // Read by every operation that computes the total; atomic so that no reader ever races
    // the growth tick, wherever it runs.
    std::atomic<std::int64_t> itemOffset_{0};
    std::unique_ptr<ScheduledCall> monitorTask_;
};

}  // namespace corvane
