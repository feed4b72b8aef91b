// Loading the deck as the host does at start: the configuration service's setup on the
// 1000-page deck's file until it is ready (read, decode, section order, validation, launch
// buttons' icons of installed applications, installing the deck, watching its folders), against
// libyaml's bare event parse of the same text.

#include "bench/support/Baselines.h"
#include "bench/support/DeckHome.h"
#include "bench/support/Ratio.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <memory>

namespace {

using corvane::bench::largeDeck;

void deck_load(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A service of its own, as at start-up, on a home folder that holds the deck.
        auto home = std::make_unique<corvane::bench::DeckHome>();
        if (!home->prepare(largeDeck())) {
            state.SkipWithError("the generated deck cannot be written");
            break;
        }
        state.ResumeTiming();
        if (!home->load()) {
            state.SkipWithError("the generated deck does not load");
            break;
        }
        state.PauseTiming();
        home.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeDeck().size()));
}

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, largeDeck()); }

// Measurement and baseline alternate, long enough to average out the load of a shared machine.
BENCHMARK(libyaml_events)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_load)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The loader logs as it goes; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(
        argc, argv, {{"deck_load_vs_libyaml", "deck_load/min_time:2.000", "libyaml_events/min_time:2.000", 3}});
}
