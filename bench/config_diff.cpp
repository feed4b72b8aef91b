// The configuration diff of two large decks against nlohmann's JSON Patch diff of the same two
// canonical trees: ours starts from the records and encodes only the pages that differ, and must
// still come out faster than a diff that is handed ready trees. The decks differ in one label,
// half way through the deck (where a change lands on average). Identical decks are timed too.

#include "bench/support/DeckGenerator.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/codec/JSONNlohmann.h"
#include "core/model/Config.h"
#include "core/services/ConfigDiffEngine.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace {

using corvane::Config;

Config decodedDeck() {
    const std::string text = corvane::bench::generateDeck({.pages = 1000, .buttonsPerPage = 20});
    auto document = corvane::yaml::parse(text);
    if (!document) {
        std::fprintf(stderr, "generated deck does not parse: %s\n", document.error().describe().c_str());
        std::exit(1);
    }
    auto config = corvane::codec::decodeYAML<Config>((*document)->root());
    if (!config) {
        std::fprintf(stderr, "generated deck does not decode: %s\n", config.error().describe().c_str());
        std::exit(1);
    }
    return *config;
}

struct Decks {
    Config old = decodedDeck();
    Config same = old;
    // One label changed, half way through the deck.
    Config relabelled = [this] {
        Config config = old;
        auto& entries = config.pages[config.pages.size() / 2].buttons;
        for (corvane::ButtonItem& entry : entries) {
            if (auto* button = entry.button()) {
                button->label += " (edited)";
                break;
            }
        }
        return config;
    }();
    nlohmann::ordered_json oldTree = treeOf(old);
    nlohmann::ordered_json sameTree = treeOf(same);
    nlohmann::ordered_json relabelledTree = treeOf(relabelled);

    static nlohmann::ordered_json treeOf(const Config& config) {
        auto tree = corvane::ConfigDiffEngine::canonicalTree(config);
        if (!tree) {
            std::fprintf(stderr, "no canonical tree\n");
            std::exit(1);
        }
        return corvane::toNlohmann(*tree);
    }
};

const Decks& decks() {
    static const Decks instance;
    return instance;
}

void expectChanges(benchmark::State& state, const std::optional<corvane::ConfigDiff>& diff, std::size_t count) {
    const std::size_t produced = diff && diff->changes ? diff->changes->size() : 0;
    if (!diff || produced != count) state.SkipWithError("unexpected diff");
}

void config_diff(benchmark::State& state) {
    const Decks& d = decks();
    for (auto _ : state) {
        auto diff = corvane::ConfigDiffEngine::diff(d.old, d.relabelled);
        benchmark::DoNotOptimize(diff);
    }
    expectChanges(state, corvane::ConfigDiffEngine::diff(d.old, d.relabelled), 1);
}

void json_diff(benchmark::State& state) {
    const Decks& d = decks();
    for (auto _ : state) {
        auto patch = nlohmann::ordered_json::diff(d.oldTree, d.relabelledTree);
        benchmark::DoNotOptimize(patch);
    }
    if (nlohmann::ordered_json::diff(d.oldTree, d.relabelledTree).size() != 1) state.SkipWithError("unexpected patch");
}

void config_diff_identical(benchmark::State& state) {
    const Decks& d = decks();
    for (auto _ : state) {
        auto diff = corvane::ConfigDiffEngine::diff(d.old, d.same);
        benchmark::DoNotOptimize(diff);
    }
    expectChanges(state, corvane::ConfigDiffEngine::diff(d.old, d.same), 0);
}

void json_diff_identical(benchmark::State& state) {
    const Decks& d = decks();
    for (auto _ : state) {
        auto patch = nlohmann::ordered_json::diff(d.oldTree, d.sameTree);
        benchmark::DoNotOptimize(patch);
    }
}

BENCHMARK(config_diff)->Unit(benchmark::kMillisecond);
BENCHMARK(json_diff)->Unit(benchmark::kMillisecond);
BENCHMARK(config_diff_identical)->Unit(benchmark::kMillisecond);
BENCHMARK(json_diff_identical)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(argc, argv, {{"diff_vs_json_diff", "config_diff", "json_diff", 1}});
}
