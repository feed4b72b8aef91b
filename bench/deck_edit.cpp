// The structural editor on a large deck: one field update, and one move of a button across
// pages, each against libyaml's bare event parse of the same text. As in a full checked write,
// the editor gets the text's node tree already parsed; a move indexes the text without the
// moved item by following the text's index, parsing the page it left.
// Then the same edits on the deck a checked write keeps between edits, which follows them
// from its index and decodes only the pages around them. And a kept label edit after a rest, on
// decks of 10 and 3000 pages: the process's free memory goes back to the system before each
// (as the host gives it back once edits rest), so the edit pays the page faults of what it
// touches anew. Its text is told in pieces, as a writer that writes the pieces takes it, or in
// one string, joined whole; the page faults of each are shown beside, and how much the edit in
// pieces grows per page of the deck is printed as a figure.

#include "bench/support/Baselines.h"
#include "bench/support/DeckGenerator.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/DeckTextBuffers.h"
#include "core/deckedit/KeptDeck.h"
#include "core/yaml/Parser.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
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

// The kept deck of the generated deck of `pages` pages.
KeptDeck& keptDeckOf(int pages) {
    static std::map<int, KeptDeck> decks;
    if (const auto found = decks.find(pages); found != decks.end()) return found->second;
    auto text = std::make_shared<const std::string>(bench::generateDeck({.pages = pages, .buttonsPerPage = 20}));
    auto document = yaml::parse(*text);
    if (!document) throw std::runtime_error(document.error().describe());
    auto decoded = codec::decodeYAML<Config>((*document)->root());
    if (!decoded) throw std::runtime_error(decoded.error().describe());
    auto made = KeptDeck::make(text, (*document)->root(), std::move(*decoded));
    if (!made) throw std::runtime_error(made.error().describe());
    return decks.emplace(pages, std::move(*made)).first->second;
}

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// How a kept edit's text is told: in pieces, or in one string.
enum class Told { inPieces, inOneString };

// A label edit of the kept deck, told its text as a checked write is, and kept; each on another
// page, after the process gave its free memory back.
void runRestedEdits(benchmark::State& state, Told told) {
    const int pages = static_cast<int>(state.range(0));
    KeptDeck& kept = keptDeckOf(pages);
    static int edits = 0;
    std::vector<double> faults;
    for (auto _ : state) {
        DeckTextBuffers::release();
        malloc_trim(0);
        const int edit = edits++;
        const EditOperation operation =
            EditOperation::update({EditItemKind::button, "p" + std::to_string(1 + (edit * 379) % pages) + "-b" +
                                                             std::to_string(1 + edit % 16)},
                                  {{"label", EditFieldValue::text("Edited " + std::to_string(edit))}});
        const long before = pageFaults();
        const auto start = std::chrono::steady_clock::now();
        std::size_t toldSize = 0;
        auto outcome =
            told == Told::inPieces
                ? kept.edit({ConfigDocumentEdit::client(operation)},
                            [&](const DeckText& text) { toldSize = text.size(); })
                : kept.edit({ConfigDocumentEdit::client(operation)},
                            [&](const std::shared_ptr<const std::string>& text) { toldSize = text->size(); });
        auto* followed = std::get_if<KeptDeck::Edit>(&outcome);
        if (!followed || toldSize == 0) {
            state.SkipWithError("the kept deck did not follow the edit");
            break;
        }
        kept.commit(std::move(*followed));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        faults.push_back(static_cast<double>(pageFaults() - before));
        // The pieces are joined again off the edits' road, as the host does.
        if (auto text = kept.textToJoin()) kept.adoptJoined(DeckText::joining(*text));
    }
    std::ranges::sort(faults);
    if (!faults.empty()) state.counters["faults"] = faults[faults.size() / 2];
}

void kept_edit_rested_in_pieces(benchmark::State& state) { runRestedEdits(state, Told::inPieces); }
void kept_edit_rested_in_one_string(benchmark::State& state) { runRestedEdits(state, Told::inOneString); }

// How much more a rested edit in pieces costs per page, from the smallest deck to the largest.
void printEditGrowth(const bench::RunTimes& times) {
    const auto small = times.secondsOf("kept_edit_rested_in_pieces/pages:10/iterations:50/manual_time");
    const auto large = times.secondsOf("kept_edit_rested_in_pieces/pages:3000/iterations:50/manual_time");
    if (small && large) bench::printFigure("kept_edit_growth_per_page_us", (*large - *small) / (3000 - 10) * 1e6);
}

// Each measurement runs right after its baseline, and long enough to average out the load of
// a shared machine, so that both sides of a ratio see the same conditions.
BENCHMARK(libyaml_events)->Name("libyaml_events/update")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(field_update)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(libyaml_events)->Name("libyaml_events/move")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(move_button)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(libyaml_events)->Name("libyaml_events/kept")->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(kept_field_update)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(kept_move_button)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(kept_edit_rested_in_pieces)
    ->ArgName("pages")
    ->Arg(10)
    ->Arg(3000)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(kept_edit_rested_in_one_string)
    ->ArgName("pages")
    ->Arg(3000)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"field_update_vs_yaml_parse", "field_update/min_time:2.000", "libyaml_events/update/min_time:2.000", 3},
         {"move_vs_yaml_parse", "move_button/min_time:2.000", "libyaml_events/move/min_time:2.000", 4},
         {"kept_field_update_vs_yaml_parse", "kept_field_update/min_time:2.000", "libyaml_events/kept/min_time:2.000",
          0.1},
         {"kept_move_vs_yaml_parse", "kept_move_button/min_time:2.000", "libyaml_events/kept/min_time:2.000", 0.2},
         // Against the same edit told in one string, which joins the text whole.
         {"kept_edit_rested_in_pieces_vs_one_string", "kept_edit_rested_in_pieces/pages:3000/iterations:50/manual_time",
          "kept_edit_rested_in_one_string/pages:3000/iterations:50/manual_time", 0.5}},
        {}, printEditGrowth);
}
