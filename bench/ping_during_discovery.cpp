// A phone's "client.ping" round trips while the host discovers with a provider that takes 2 s
// (its thread waits as on a slow tool), against a bare QtWebSockets echo of frames of the same
// size in the same run: the 99th percentile of each. The providers run off the main thread, so
// the phone link answers as if nothing were discovered.

#include "bench/support/PhoneLinkRounds.h"
#include "bench/support/Ratio.h"
#include "host/discovery/DiscoveryService.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <chrono>
#include <thread>

namespace corvane::bench {

constexpr std::chrono::seconds providerTime{2};

// Finds one group of ten items, after waiting `providerTime` on its thread.
class SlowProvider final : public ToolProvider {
public:
    std::string_view providerType() const override { return "slow"; }
    std::string displayName() const override { return "Slow"; }
    std::string defaultIcon() const override { return "tortoise"; }
    std::string defaultColor() const override { return "#336633"; }
    std::optional<std::string> defaultSortOrder() const override { return std::nullopt; }
    std::map<std::string, GroupDefaults> groupDefaults() const override { return {}; }
    std::vector<std::string> defaultGroupOrder() const override { return {"*"}; }

    DiscoveryPage discover(const ProviderConfig&) override {
        std::this_thread::sleep_for(providerTime);
        DiscoveryPage page;
        for (int index = 0; index < 10; ++index) {
            DiscoveredItem item;
            item.name = "item-" + std::to_string(index);
            item.groupKey = "found";
            item.displayLabel = "Item " + std::to_string(index);
            page.items.push_back(std::move(item));
        }
        return page;
    }
};

// Runs one discovery and tells when it has ended, with the number of groups it found.
QCoro::Task<> discoverOnce(DiscoveryService& service, bool& ended, std::size_t& groups) {
    ProviderConfig entry;
    entry.type = "slow";
    entry.targetPage = "home";
    auto running = service.runDiscovery(DiscoveryConfig{{entry}});
    const std::optional<DiscoveredGroups> found = co_await std::move(running);
    groups = found && found->contains("home") ? found->at("home").size() : 0;
    ended = true;
}

// One phone's round trips of `frame` until `done` holds; their 99th percentile.
template <class Done>
double pingP99Until(Client& phone, const std::function<QString()>& frame, Done done) {
    std::vector<double> samples;
    while (!done()) {
        phone.send(frame());
        runUntil([&] { return phone.answered(); });
        samples.push_back(phone.elapsedSeconds());
    }
    return percentile(std::move(samples), 0.99);
}

}  // namespace corvane::bench

namespace {

using namespace corvane;
using namespace corvane::bench;

PhoneLink& phoneLink() {
    static PhoneLink link(largeDeckConfig());
    return link;
}

EchoLink& echoLink() {
    static EchoLink link;
    return link;
}

void ping_p99_during_discovery(benchmark::State& state) {
    DiscoveryService service({std::make_shared<SlowProvider>()});
    Client& phone = *phoneLink().phones().front();
    for (auto _ : state) {
        bool ended = false;
        std::size_t groups = 0;
        discoverOnce(service, ended, groups);
        state.SetIterationTime(pingP99Until(phone, pingFrame, [&] { return ended; }));
        if (groups != 1) {
            state.SkipWithError("the discovery did not find its group");
            return;
        }
    }
}

// As long as a discovery takes, without one.
void ws_echo_p99(benchmark::State& state) {
    Client& phone = *echoLink().phones().front();
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + providerTime;
        state.SetIterationTime(pingP99Until(phone, pingFrame, [&] { return std::chrono::steady_clock::now() >= end; }));
    }
}

BENCHMARK(ping_p99_during_discovery)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_p99)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The server logs every request; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    phoneLink();
    echoLink();
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"ping_p99_during_discovery_vs_ws_echo", "ping_p99_during_discovery/iterations:5/manual_time",
          "ws_echo_p99/iterations:5/manual_time", 2}});
}
