// Decoding a large deck's pages from YAML text into records, against the YAML layer's parse
// of the same text: record decoding must cost no more than the parse it rides on.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/model/ConfigPage.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using corvane::bench::largeDeck;

void deck_pages_decode(benchmark::State& state) {
    const std::string& text = largeDeck();
    for (auto _ : state) {
        auto document = corvane::yaml::parse(text);
        if (!document) {
            state.SkipWithError(document.error().describe().c_str());
            break;
        }
        const corvane::yaml::Node* pagesNode = (*document)->root().find("pages");
        if (pagesNode == nullptr) {
            state.SkipWithError("the generated deck has no pages");
            break;
        }
        auto pages = corvane::codec::decodeYAML<std::vector<corvane::ConfigPage>>(*pagesNode);
        if (!pages) {
            state.SkipWithError(pages.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(pages);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void yaml_parse(benchmark::State& state) { corvane::bench::runYAMLParse(state, largeDeck()); }

BENCHMARK(deck_pages_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(yaml_parse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(argc, argv,
                                         {{"deck_pages_decode_vs_yaml_parse", "deck_pages_decode", "yaml_parse", 2}});
}
