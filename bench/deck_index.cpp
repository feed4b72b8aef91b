// Building the deck text index of a large deck (parse included, as the editor does for every
// changed text), against libyaml's bare event parse of the same text, for LF and CR LF decks.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "core/deckedit/ConfigYAMLIndex.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string& largeDeck(const benchmark::State& state) {
    return corvane::bench::largeDeck(state.range(0) != 0 ? "\r\n" : "\n");
}

void deck_index(benchmark::State& state) {
    const std::string& text = largeDeck(state);
    for (auto _ : state) {
        auto index = corvane::ConfigYAMLIndex::build(text);
        if (!index) {
            state.SkipWithError(index.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(index);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, largeDeck(state)); }

// Each measurement runs right after its baseline, and long enough to average out the load of
// a shared machine, so that both sides of a ratio see the same conditions.
BENCHMARK(libyaml_events)->ArgName("crlf")->Arg(0)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_index)->ArgName("crlf")->Arg(0)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(libyaml_events)->ArgName("crlf")->Arg(1)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_index)->ArgName("crlf")->Arg(1)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"deck_index_vs_yaml_parse", "deck_index/crlf:0/min_time:2.000", "libyaml_events/crlf:0/min_time:2.000", 3},
         {"deck_index_crlf_vs_yaml_parse", "deck_index/crlf:1/min_time:2.000", "libyaml_events/crlf:1/min_time:2.000",
          3}});
}
