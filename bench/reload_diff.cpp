// An outside one-label edit of the 1000-page deck, from the watcher's change to the
// configuration service's announcement with its diff (read, decode, validate, compose the
// configured deck, diff), against libyaml's bare event parse of the same text.

#include "bench/support/Baselines.h"
#include "bench/support/DeckHome.h"
#include "bench/support/Ratio.h"
#include "host/config/FileWatcher.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <string>

namespace {

using corvane::bench::largeDeck;

// The generated deck with the label of the first button half way through it changed.
std::string relabelled() {
    const std::string& text = largeDeck();
    const std::size_t middle = text.find("label:", text.size() / 2);
    const std::size_t end = text.find('\n', middle);
    return text.substr(0, end) + " (edited)" + text.substr(end);
}

void reload_diff(benchmark::State& state) {
    corvane::bench::DeckHome deck;
    if (!deck.start(largeDeck())) {
        state.SkipWithError("the generated deck cannot be written or does not load");
        return;
    }
    int diffs = 0;
    deck.service.onConfigChanged = [&](const corvane::Config&, const std::optional<corvane::ConfigDiff>& diff) {
        if (diff && diff->changes && diff->changes->size() == 1) ++diffs;
    };
    const std::string texts[] = {relabelled(), largeDeck()};
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        deck.writeDeck(texts[next++ % 2]);
        state.ResumeTiming();
        deck.fileEvents.report(deck.deckPath());
        deck.clock.advance(corvane::FileWatcher::latency);
    }
    if (diffs != static_cast<int>(state.iterations())) state.SkipWithError("an edit was not announced as its diff");
}

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, largeDeck()); }

BENCHMARK(libyaml_events)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(reload_diff)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The service logs every reload; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(
        argc, argv, {{"reload_diff_vs_libyaml", "reload_diff/min_time:2.000", "libyaml_events/min_time:2.000", 3.3}});
}
