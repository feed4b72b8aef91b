// A quick button update (a phone's toggle: one operation written to the deck file and to the
// served deck) of a toggle on the last page of the generated 200-page deck, against the same
// update of a toggle on the first page. Pages the deck shares with earlier decks are copied
// only when written, so the pages in front of the button must cost nothing.

#include "bench/support/DeckGenerator.h"
#include "bench/support/DeckHome.h"
#include "bench/support/Ratio.h"
#include "host/editor/ConfigMutationService.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace corvane;

// The served generated deck, loaded and kept for edits as the host keeps it.
class QuickUpdateDeck {
public:
    QuickUpdateDeck() {
        deck_.service.setMutationServiceFactory(
            [this](DeckFile& store, HostConfigState& shared, ConfigReloading& reloader) {
                return std::make_unique<ConfigMutationService>(store, shared, reloader,
                                                               deck_.service.configLoadValidator(), deck_.clock);
            });
        if (!deck_.start(bench::generateDeck({.pages = 200, .buttonsPerPage = 20})) ||
            !deck_.service.mutationService()) {
            std::fprintf(stderr, "the generated deck cannot be written or does not load\n");
            std::exit(1);
        }
        deck_.configState.installEffective(*deck_.configState.configured());
        deck_.awaitIndexed();
    }

    // A toggle button on the first page that has one, or on the last (`fromTheEnd`).
    std::string toggle(bool fromTheEnd) const {
        const ConfigPages& pages = deck_.configState.configured()->pages;
        for (std::size_t step = 0; step < pages.size(); ++step) {
            const ConfigPage& page = pages[fromTheEnd ? pages.size() - 1 - step : step];
            for (const ButtonItem& entry : page.buttons) {
                if (const ButtonConfig* button = entry.button(); button && button->action == "toggle")
                    return button->id;
            }
        }
        return {};
    }

    // Turns the button's toggle over; false when the update failed.
    bool toggle(const std::string& buttonId) {
        const bool checked = !checked_[buttonId];
        checked_[buttonId] = checked;
        const auto updated = QCoro::waitFor(deck_.service.updateButton(buttonId, ButtonUpdate{.checked = checked}, {}));
        return updated && updated->checked == checked;
    }

private:
    bench::DeckHome deck_;
    std::map<std::string, bool> checked_;
};

QuickUpdateDeck& served() {
    static QuickUpdateDeck deck;
    return deck;
}

void runToggles(benchmark::State& state, bool lastPage) {
    const std::string buttonId = served().toggle(lastPage);
    if (buttonId.empty()) {
        state.SkipWithError("the deck has no toggle button");
        return;
    }
    for (auto _ : state) {
        if (!served().toggle(buttonId)) {
            state.SkipWithError("the quick update failed");
            return;
        }
    }
}

void quick_update_first_page(benchmark::State& state) { runToggles(state, false); }
void quick_update_last_page(benchmark::State& state) { runToggles(state, true); }

BENCHMARK(quick_update_first_page)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(quick_update_last_page)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return bench::runWithRatios(argc, argv,
                                {{"quick_update_last_page_vs_first", "quick_update_last_page/min_time:2.000",
                                  "quick_update_first_page/min_time:2.000", 1.5}});
}
