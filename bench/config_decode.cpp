// Decoding a whole large deck (YAML text to Config) against the YAML layer's parse of the same
// text: decoding the records must cost no more than the parse it rides on.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/model/Config.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>

namespace {

using corvane::bench::largeDeck;

void deck_decode(benchmark::State& state) {
    const std::string& text = largeDeck();
    for (auto _ : state) {
        auto document = corvane::yaml::parse(text);
        if (!document) {
            state.SkipWithError(document.error().describe().c_str());
            break;
        }
        auto config = corvane::codec::decodeYAML<corvane::Config>((*document)->root());
        if (!config) {
            state.SkipWithError(config.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(config);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void yaml_parse(benchmark::State& state) { corvane::bench::runYAMLParse(state, largeDeck()); }

BENCHMARK(deck_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(yaml_parse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(argc, argv, {{"deck_decode_vs_yaml_parse", "deck_decode", "yaml_parse", 2}});
}
