// Publishing a one-label change of the 1000-page deck as a diff to 10 phones (the manifest,
// the merged page button counts, each phone's notification encoded and delivered) against
// encoding the whole effective deck once as phone JSON: a diff must cost a small fraction of
// sending the deck.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "core/codec/JSONText.h"
#include "core/protocol/ServerMessage.h"
#include "core/services/ConfigDiffEngine.h"
#include "host/config/ConfigDeliveryTransport.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/HostConfigState.h"
#include "host/external/SecretResolver.h"

#include <benchmark/benchmark.h>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include <cstdio>
#include <cstdlib>

namespace {

using corvane::Config;

// Ten authenticated phones; each delivery is encoded as the server would send it.
class EncodingTransport final : public QObject, public corvane::ConfigDeliveryTransport {
public:
    EncodingTransport() {
        for (int index = 0; index < 10; ++index) phones_.push_back({QUuid::createUuid(), true, {}});
    }

    bool isRunning() const override { return true; }
    std::vector<corvane::ConfigRecipient> configRecipients() const override { return phones_; }
    void deliver(const corvane::ServerMessage& message, const QUuid&) override {
        bytesSent_ += toJSONText(message.notification()).value().size();
    }
    void markSectionDataSent(const std::set<corvane::SectionType>&, const QUuid&) override {}

    std::size_t bytesSent() const { return bytesSent_; }

private:
    std::vector<corvane::ConfigRecipient> phones_;
    std::size_t bytesSent_ = 0;
};

Config effectiveDeck() {
    const corvane::SecretResolver secrets;
    auto config = corvane::ConfigLoadValidator(secrets).decode(corvane::bench::largeDeck());
    if (!config) {
        std::fprintf(stderr, "the generated deck does not decode: %s\n", config.error().errorDescription().c_str());
        std::exit(1);
    }
    return *config;
}

// The deck with the first button label half way through it changed.
Config relabelled(Config config) {
    for (corvane::ButtonItem& entry : config.pages[config.pages.size() / 2].buttons) {
        if (corvane::ButtonConfig* button = entry.button()) {
            button->label += " (edited)";
            break;
        }
    }
    return config;
}

void publish_diff(benchmark::State& state) {
    const Config before = effectiveDeck();
    const Config after = relabelled(before);
    const auto diff = corvane::ConfigDiffEngine::diff(before, after);
    if (!diff || diff->hasManifestAffectingChanges()) {
        state.SkipWithError("not a one-label diff");
        return;
    }
    corvane::HostConfigState configState;
    EncodingTransport transport;
    corvane::ConfigPublicationCoordinator coordinator(configState, &transport);
    configState.installEffective(before);
    coordinator.publishFull();  // the phones hold the deck before the change
    configState.installEffective(after);
    for (auto _ : state) coordinator.publishDiff(*diff);
    benchmark::DoNotOptimize(transport.bytesSent());
}

void full_encode(benchmark::State& state) {
    const Config deck = effectiveDeck();
    for (auto _ : state) {
        std::string text = corvane::toJSONText(deck.phoneJSON()).value();
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(publish_diff)->Unit(benchmark::kMillisecond);
BENCHMARK(full_encode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The coordinator logs every broadcast; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(argc, argv,
                                         {{"publish_diff_vs_full_encode", "publish_diff", "full_encode", 0.05}});
}
