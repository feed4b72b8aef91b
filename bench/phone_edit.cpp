// One phone edit of the 1000-page deck from request to reply, each on another page and button: the edit request
// adapter, the checked write (read, expand, apply, rules, text edit, verify, write), the reload and the publication's
// diff, against libyaml's bare event parse of the same text. Beside it, as the floor of anything that touches every
// byte of the deck, a plain copy of the deck's text.

#include "bench/support/Baselines.h"
#include "bench/support/DeckHome.h"
#include "bench/support/Ratio.h"
#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ChromeRowSettingsEdit.h"
#include "core/services/ConfigDiffEngine.h"
#include "host/config/ConfigEditPublishing.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/editor/ConfigMutationService.h"
#include "host/editor/EditPickerDataProviding.h"
#include "host/editor/EditRequestAdapter.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <cstring>
#include <string>

namespace {

using corvane::bench::largeDeck;

// What the publication coordinator computes for the other phones.
class DiffingPublisher final : public corvane::ConfigEditPublishing {
public:
    void publishEdit(const std::optional<corvane::Config>& previous, const corvane::Config& current,
                     const std::optional<QUuid>&) override {
        if (previous && corvane::ConfigDiffEngine::diff(*previous, current)) ++diffs;
    }
    int diffs = 0;
};

class NoPickerData final : public corvane::EditPickerDataProviding {
public:
    QCoro::Task<corvane::EditPickerDataResult> pickerData() override { co_return corvane::EditPickerDataResult{}; }
};

void phone_edit(benchmark::State& state) {
    corvane::bench::DeckHome deck;
    corvane::ConfigMutationService* mutations = nullptr;
    deck.service.setMutationServiceFactory(
        [&](corvane::DeckFile& store, corvane::HostConfigState& shared, corvane::ConfigReloading& reloader) {
            auto made = std::make_unique<corvane::ConfigMutationService>(
                store, shared, reloader, deck.service.configLoadValidator(), deck.clock);
            mutations = made.get();
            return made;
        });
    if (!deck.start(largeDeck()) || !deck.service.mutationService()) {
        state.SkipWithError("the generated deck cannot be written or does not load");
        return;
    }
    deck.configState.installEffective(*deck.configState.configured());
    // The host keeps the loaded deck for edits once a worker has indexed it.
    deck.awaitIndexed();
    DiffingPublisher publisher;
    corvane::ConfigSnapshotStore snapshots(deck.home.filePath("backups"), corvane::ConfigSnapshotStore::defaultKeep,
                                           deck.clock);
    mutations->configure(
        {publisher,
         snapshots,
         {std::make_shared<corvane::ChromeRowProvisioner>(), std::make_shared<corvane::ChromeRowSettingsEdit>()}});
    corvane::EditResultCache results;
    NoPickerData pickers;
    corvane::EditRequestAdapter adapter(*mutations, results, pickers, true);

    const QUuid phone = QUuid::createUuid();
    int edits = 0;
    for (auto _ : state) {
        // The first 16 buttons are on every page; some lie in a group.
        const std::string button =
            "p" + std::to_string(1 + (edits * 379) % 1000) + "-b" + std::to_string(1 + edits % 16);
        const std::string label = "Edited " + std::to_string(edits);
        corvane::ApplyEditsParams params{
            .editId = "edit-" + std::to_string(edits++),
            .editSessionId = "bench",
            .operations = {corvane::EditOperation::update(corvane::EditTarget{corvane::EditItemKind::button, button},
                                                          {{"label", corvane::EditFieldValue::text(label)}})}};
        const auto outcome = QCoro::waitFor(adapter.applyEditsAwaited(params, phone));
        if (!outcome || !outcome->changed) {
            state.SkipWithError(outcome ? "the edit changed nothing" : outcome.error().message.c_str());
            return;
        }
    }
    if (publisher.diffs != edits) state.SkipWithError("an edit was not published as a diff");
}

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, largeDeck()); }

// The deck's bytes copied into memory that is already the program's.
void deck_memcpy(benchmark::State& state) {
    const std::string& text = largeDeck();
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(libyaml_events)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_memcpy)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(phone_edit)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(
        argc, argv, {{"phone_edit_vs_libyaml", "phone_edit/min_time:2.000", "libyaml_events/min_time:2.000", 6}});
}
