// Parsing a large deck into the node tree, against libyaml's bare event parse of the same
// text: the layer's own work (nodes, marks, checks) must stay a small part of the total.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"

#include <benchmark/benchmark.h>

namespace {

void yaml_parse(benchmark::State& state) { corvane::bench::runYAMLParse(state, corvane::bench::largeDeck()); }

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, corvane::bench::largeDeck()); }

// A few dozen runs each, so that one noisy run weighs little.
BENCHMARK(yaml_parse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(libyaml_events)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(
        argc, argv, {{"yaml_parse_vs_libyaml", "yaml_parse/min_time:2.000", "libyaml_events/min_time:2.000", 1.5}});
}
