// The core's share of a start with a large deck: the text parsed once into its node tree, decoded,
// validated and kept for edits (the deck text index built from that one tree), against libyaml's
// bare event parse of the same text, at 1000 and 3000 pages. Beside it, each step alone.

#include "bench/support/Baselines.h"
#include "bench/support/DeckGenerator.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/deckedit/KeptDeck.h"
#include "core/model/Config.h"
#include "core/services/ConfigValidator.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace corvane;

const std::shared_ptr<const std::string>& deckOf(const benchmark::State& state) {
    static std::map<std::int64_t, std::shared_ptr<const std::string>> decks;
    auto& deck = decks[state.range(0)];
    if (!deck) {
        deck = std::make_shared<const std::string>(
            bench::generateDeck({.pages = static_cast<int>(state.range(0)), .buttonsPerPage = 20}));
    }
    return deck;
}

// What a step gives: the parse's tree, the deck, and the kept deck.
struct Started {
    yaml::DocumentPtr document;
    Config deck;
    std::optional<KeptDeck> kept;
};

enum class Steps { parse, decode, all };

void runStart(benchmark::State& state, Steps steps) {
    const std::shared_ptr<const std::string>& text = deckOf(state);
    for (auto _ : state) {
        Started started;
        auto document = yaml::parse(text);
        if (!document) {
            state.SkipWithError(document.error().describe().c_str());
            break;
        }
        started.document = std::move(*document);
        if (steps != Steps::parse) {
            auto deck = codec::decodeYAML<Config>(started.document->root());
            if (!deck || !ConfigValidator::validate(*deck)) {
                state.SkipWithError("the deck does not decode");
                break;
            }
            started.deck = std::move(*deck);
        }
        if (steps == Steps::all) {
            auto kept = KeptDeck::make(text, started.document->root(), started.deck);
            if (!kept) {
                state.SkipWithError(kept.error().describe().c_str());
                break;
            }
            started.kept.emplace(std::move(*kept));
        }
        benchmark::DoNotOptimize(started);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}

void deck_start(benchmark::State& state) { runStart(state, Steps::all); }
void deck_parse(benchmark::State& state) { runStart(state, Steps::parse); }
void deck_parse_decode(benchmark::State& state) { runStart(state, Steps::decode); }
void libyaml_events(benchmark::State& state) { bench::runLibyamlEvents(state, *deckOf(state)); }

// Each measurement runs right after its baseline, and long enough to average out the load of
// a shared machine.
BENCHMARK(libyaml_events)->ArgName("pages")->Arg(1000)->Arg(3000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_start)->ArgName("pages")->Arg(1000)->Arg(3000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_parse)->ArgName("pages")->Arg(1000)->Arg(3000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_parse_decode)->ArgName("pages")->Arg(1000)->Arg(3000)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"deck_start_vs_libyaml_1000p", "deck_start/pages:1000/min_time:2.000",
                                  "libyaml_events/pages:1000/min_time:2.000", 2},
                                 {"deck_start_vs_libyaml_3000p", "deck_start/pages:3000/min_time:2.000",
                                  "libyaml_events/pages:3000/min_time:2.000", 2}});
}
