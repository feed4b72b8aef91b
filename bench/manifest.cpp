// Building the manifest of a large deck against copying the deck: the manifest leaves out
// every button, so it must cost well under a copy. Copies of a deck share its pages, and copies
// of a page its entries, so the baseline copies every page and every entry on its own, as a
// copy that owns its pages and buttons would.

#include "bench/support/DeckGenerator.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/model/Config.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

const corvane::Config& largeDeck() {
    static const corvane::Config config = [] {
        const std::string text = corvane::bench::generateDeck({.pages = 1000, .buttonsPerPage = 20});
        auto document = corvane::yaml::parse(text);
        if (!document) {
            std::fprintf(stderr, "the generated deck does not parse: %s\n", document.error().describe().c_str());
            std::exit(1);
        }
        auto decoded = corvane::codec::decodeYAML<corvane::Config>((*document)->root());
        if (!decoded) {
            std::fprintf(stderr, "the generated deck does not decode: %s\n", decoded.error().describe().c_str());
            std::exit(1);
        }
        return *decoded;
    }();
    return config;
}

void manifest(benchmark::State& state) {
    const corvane::Config& config = largeDeck();
    for (auto _ : state) {
        auto built = config.buildManifest();
        benchmark::DoNotOptimize(built);
    }
    if (config.buildManifest().pages.size() != config.pages.size()) state.SkipWithError("pages missing");
}

void deck_copy(benchmark::State& state) {
    const corvane::Config& config = largeDeck();
    for (auto _ : state) {
        corvane::Config copy = config;
        std::vector<corvane::ConfigPage> pages = config.pages.toVector();
        for (corvane::ConfigPage& page : pages) page.buttons = corvane::PageEntries(page.buttons.toVector());
        copy.pages = corvane::ConfigPages(std::move(pages));
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(manifest)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_copy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(argc, argv, {{"manifest_vs_deck_copy", "manifest", "deck_copy", 0.5}});
}
