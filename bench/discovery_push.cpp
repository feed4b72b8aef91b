// A discovery push applied to the 1000-page deck holding 50 discovered groups of 20 buttons:
// one provider signals a change, and after the debounce its entry is discovered again (an
// in-memory provider), the discovered groups are stripped from the deck and injected again, the
// deck is diffed against the one served and the diff published to a phone (a recording
// transport); against the deck diff of the same two decks alone.

#include "bench/support/Baselines.h"
#include "bench/support/DeckHome.h"
#include "bench/support/Ratio.h"
#include "core/services/ConfigDiffEngine.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/DiscoveryRunning.h"
#include "host/config/EffectiveConfigComposer.h"
#include "host/discovery/DiscoveryCoordinator.h"
#include "host/discovery/DiscoveryService.h"
#include "host/discovery/PushToolProvider.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/RecordingDeliveryTransport.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace corvane;

constexpr int entryCount = 10;
constexpr int groupsPerEntry = 5;
constexpr int buttonsPerGroup = 20;

// Finds 5 groups of 20 items for each entry; an entry's first label carries its revision, which
// `change` moves on before signalling.
class FeedProvider final : public PushToolProvider {
public:
    static constexpr std::string_view type = "bench-feed";

    std::string_view providerType() const override { return type; }
    std::string displayName() const override { return "Feeds"; }
    std::string defaultIcon() const override { return "tray"; }
    std::string defaultColor() const override { return "#3366cc"; }
    std::optional<std::string> defaultSortOrder() const override { return std::nullopt; }
    std::map<std::string, GroupDefaults> groupDefaults() const override { return {}; }
    std::vector<std::string> defaultGroupOrder() const override { return {"*"}; }

    DiscoveryPage discover(const ProviderConfig& config) override {
        const std::string entry = config.resolvedId();
        DiscoveryPage page;
        for (int group = 0; group < groupsPerEntry; ++group) {
            const std::string groupKey = "feed-" + std::to_string(group);
            for (int index = 0; index < buttonsPerGroup; ++index) {
                DiscoveredItem item;
                item.name = "item-" + std::to_string(index);
                item.groupKey = groupKey;
                item.displayLabel = "Item " + std::to_string(index) + " of " + entry;
                if (group == 0 && index == 0) item.displayLabel += " rev " + std::to_string(revisions_[entry]);
                item.description = "Found by " + entry;
                page.items.push_back(std::move(item));
            }
        }
        return page;
    }

    void startMonitoring(const ProviderConfig&) override {}
    void stopMonitoring() override {}

    void change(const std::string& entry) {
        ++revisions_[entry];
        Q_EMIT changed();
    }

private:
    std::map<std::string, int> revisions_;
};

class Runner final : public DiscoveryRunning {
public:
    explicit Runner(DiscoveryService& service) : service_(service) {}
    QCoro::Task<std::optional<DiscoveredGroups>> runDiscovery(DiscoveryConfig config) override {
        return service_.runDiscovery(std::move(config));
    }

private:
    DiscoveryService& service_;
};

// The generated deck with a discovery block of ten entries, each filling a page.
std::string deckWithFeeds() {
    std::string text = bench::largeDeck();
    text += "\ndiscovery:\n  providers:\n";
    for (int entry = 0; entry < entryCount; ++entry) {
        const std::string number = std::to_string(entry);
        text += "    - type: bench-feed\n      id: feeds-" + number + "\n      targetPage: page-" +
                std::to_string((entry + 1) * 100) + "\n";
    }
    return text;
}

// The configuration service serving the deck with its discovered groups, the coordinator
// listening to the feed provider, and the publication of each change to one phone.
class PushedDeck {
public:
    PushedDeck() {
        home_.service.setDiscoveryService(&runner_);
        home_.service.onConfigChanged = [this](const Config& config, const std::optional<ConfigDiff>& diff) {
            published(config, diff);
        };
        if (!home_.start(deckWithFeeds())) return;
        // The providers run off the main thread; their groups follow the load.
        host_test::waitUntil([this] { return ready(); });
        home_.configState.installEffective(*home_.configState.configured());
        coordinator_.onDiscoveryChanged = [this](DiscoveredGroups groups) {
            home_.service.applyDiscoveryUpdate(std::move(groups));
        };
        coordinator_.initialize(home_.service.discoveryGroupsSnapshot());
        coordinator_.subscribe(discovery_.pushProviders(*home_.service.cachedDiscoveryConfig()));
        transport_.open();
    }

    // Whether the deck loaded with all its discovered groups.
    bool ready() const {
        int groups = 0;
        for (const auto& [page, entries] : home_.service.discoveryGroupsSnapshot()) groups += entries.size();
        return groups == entryCount * groupsPerEntry;
    }

    const Config& configured() const { return *home_.configState.configured(); }

    // One entry changes and its push goes through; false when no diff reached the phone.
    bool push(const std::string& entry) {
        transport_.clearDeliveries();
        provider_->change(entry);
        home_.clock.advance(DiscoveryCoordinator::debounceInterval);
        return host_test::waitUntil([this] {
            return std::ranges::any_of(transport_.deliveries(),
                                       [](const auto& delivery) { return delivery.method() == "event.config_diff"; });
        });
    }

private:
    void published(const Config& config, const std::optional<ConfigDiff>& diff) {
        HostConfigState& state = home_.configState;
        state.installEffective(EffectiveConfigComposer::reload(config, 0, std::nullopt, state.effective()));
        if (diff) publication_.publishDiff(*diff);
        else publication_.publishFull();
    }

    bench::DeckHome home_;
    std::shared_ptr<FeedProvider> provider_ = std::make_shared<FeedProvider>();
    DiscoveryService discovery_{std::vector<std::shared_ptr<ToolProvider>>{provider_}};
    Runner runner_{discovery_};
    DiscoveryCoordinator coordinator_{discovery_, home_.clock};
    host_test::RecordingDeliveryTransport transport_;
    ConfigPublicationCoordinator publication_{home_.configState, &transport_};
};

void discovery_push(benchmark::State& state) {
    PushedDeck deck;
    if (!deck.ready()) {
        state.SkipWithError("the deck did not load with its discovered groups");
        return;
    }
    for (auto _ : state) {
        if (!deck.push("feeds-4")) {
            state.SkipWithError("a push did not reach the phone as a diff");
            return;
        }
    }
}

void deck_diff(benchmark::State& state) {
    PushedDeck deck;
    if (!deck.ready()) {
        state.SkipWithError("the deck did not load with its discovered groups");
        return;
    }
    const Config before = deck.configured();
    if (!deck.push("feeds-4")) {
        state.SkipWithError("a push did not reach the phone as a diff");
        return;
    }
    const Config& after = deck.configured();
    for (auto _ : state) {
        auto diff = ConfigDiffEngine::diff(before, after);
        benchmark::DoNotOptimize(diff);
    }
}

BENCHMARK(deck_diff)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(discovery_push)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(
        argc, argv, {{"discovery_push_vs_deck_diff", "discovery_push/min_time:2.000", "deck_diff/min_time:2.000", 2}});
}
