// Parsing a large deck into the node tree, against libyaml's bare event parse of the same
// text: the layer's own work (nodes, marks, checks) must stay a small part of the total.

#include "bench/support/DeckGenerator.h"
#include "bench/support/Ratio.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>
#include <yaml.h>

namespace {

const std::string& largeDeck() {
    static const std::string text = corvane::bench::generateDeck({.pages = 1000, .buttonsPerPage = 20});
    return text;
}

void yaml_parse(benchmark::State& state) {
    const std::string& text = largeDeck();
    for (auto _ : state) {
        auto document = corvane::yaml::parse(text);
        if (!document) {
            state.SkipWithError(document.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void libyaml_events(benchmark::State& state) {
    const std::string& text = largeDeck();
    for (auto _ : state) {
        yaml_parser_t parser;
        yaml_parser_initialize(&parser);
        yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        bool done = false;
        while (!done) {
            yaml_event_t event;
            if (!yaml_parser_parse(&parser, &event)) {
                state.SkipWithError(parser.problem);
                break;
            }
            done = event.type == YAML_STREAM_END_EVENT;
            yaml_event_delete(&event);
        }
        yaml_parser_delete(&parser);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A few dozen runs each, so that one noisy run weighs little.
BENCHMARK(yaml_parse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(libyaml_events)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"yaml_parse_vs_libyaml", "yaml_parse/min_time:2.000", "libyaml_events/min_time:2.000", 1.5}});
}
