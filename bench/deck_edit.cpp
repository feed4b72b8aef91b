// The structural editor on a large deck: one field update, and one move of a button across
// pages, each against libyaml's bare event parse of the same text. As in a full checked write,
// the editor gets the text's node tree already parsed; a move indexes the text without the
// moved item by following the text's index, parsing the page it left.
// Then the same edits on the deck a checked write keeps between edits, which follows them
// from its index and decodes only the pages around them.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/KeptDeck.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace corvane;

const yaml::Node& largeDeckRoot() {
    static const yaml::DocumentPtr document = [] {
        auto parsed = yaml::parse(bench::largeDeck());
        if (!parsed) throw std::runtime_error(parsed.error().describe());
        return std::move(*parsed);
    }();
    return document->root();
}

void runEdit(benchmark::State& state, const EditOperation& operation) {
    const std::string& text = bench::largeDeck();
    const yaml::Node& root = largeDeckRoot();
    const std::vector<ConfigDocumentEdit> edits = {ConfigDocumentEdit::client(operation)};
    const ConfigYAMLEditor editor;
    for (auto _ : state) {
        auto edited = editor.applying(edits, text, root);
        if (!edited) {
            state.SkipWithError(edited.error().describe().c_str());
            break;
        }
        benchmark::DoNotOptimize(edited);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

KeptDeck& largeKeptDeck() {
    static KeptDeck kept = [] {
        auto text = std::make_shared<const std::string>(bench::largeDeck());
        auto decoded = codec::decodeYAML<Config>(largeDeckRoot());
        if (!decoded) throw std::runtime_error(decoded.error().describe());
        auto made = KeptDeck::make(text, largeDeckRoot(), std::move(*decoded));
        if (!made) throw std::runtime_error(made.error().describe());
        return std::move(*made);
    }();
    return kept;
}

// Each iteration one of the two edits, kept, so that the next one undoes it.
void runKeptEdits(benchmark::State& state, const EditOperation& edit, const EditOperation& undo) {
    KeptDeck& kept = largeKeptDeck();
    bool forth = true;
    for (auto _ : state) {
        auto outcome = kept.edit({ConfigDocumentEdit::client(forth ? edit : undo)});
        auto* followed = std::get_if<KeptDeck::Edit>(&outcome);
        if (!followed) {
            state.SkipWithError("the kept deck did not follow the edit");
            break;
        }
        kept.commit(std::move(*followed));
        forth = !forth;
    }
    if (!forth) kept.edit({ConfigDocumentEdit::client(undo)});
}

void field_update(benchmark::State& state) {
    runEdit(state,
            EditOperation::update({EditItemKind::button, "p500-b3"}, {{"label", EditFieldValue::text("Renamed")}}));
}

void move_button(benchmark::State& state) {
    runEdit(state, EditOperation::move({EditItemKind::button, "p10-b2"},
                                       EditDestination{.pageId = "page-900", .sectionId = std::nullopt, .index = 0}));
}

void kept_field_update(benchmark::State& state) {
    runKeptEdits(state,
                 EditOperation::update({EditItemKind::button, "p500-b3"}, {{"label", EditFieldValue::text("Renamed")}}),
                 EditOperation::update({EditItemKind::button, "p500-b3"}, {{"label", EditFieldValue::text("Named")}}));
}

void kept_move_button(benchmark::State& state) {
    runKeptEdits(state,
                 EditOperation::move({EditItemKind::button, "p10-b2"},
                                     EditDestination{.pageId = "page-900", .sectionId = std::nullopt, .index = 0}),
                 EditOperation::move({EditItemKind::button, "p10-b2"},
                                     EditDestination{.pageId = "page-10", .sectionId = std::nullopt, .index = 1}));
}

void libyaml_events(benchmark::State& state) { bench::runLibyamlEvents(state, bench::largeDeck()); }

// Each measurement runs right after its baseline, and long enough to average out the load of
// a shared machine, so that both sides of a ratio see the same conditions.
BENCHMARK(libyaml_events)->Name("libyaml_events/update")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(field_update)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(libyaml_events)->Name("libyaml_events/move")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(move_button)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(libyaml_events)->Name("libyaml_events/kept")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(kept_field_update)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(kept_move_button)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"field_update_vs_yaml_parse", "field_update/min_time:2.000", "libyaml_events/update/min_time:2.000", 3},
         {"move_vs_yaml_parse", "move_button/min_time:2.000", "libyaml_events/move/min_time:2.000", 4},
         {"kept_field_update_vs_yaml_parse", "kept_field_update/min_time:2.000", "libyaml_events/kept/min_time:2.000",
          0.1},
         {"kept_move_vs_yaml_parse", "kept_move_button/min_time:2.000", "libyaml_events/kept/min_time:2.000", 0.2}});
}
