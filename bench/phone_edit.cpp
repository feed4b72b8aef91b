// One phone edit of the 1000-page deck from request to reply: the edit request adapter, the
// checked write (read, expand, apply, rules, text edit, verify, write), the reload and the
// publication's diff, against libyaml's bare event parse of the same text.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ChromeRowSettingsEdit.h"
#include "core/services/ConfigDiffEngine.h"
#include "host/config/ConfigEditPublishing.h"
#include "host/config/ConfigService.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/HostConfigState.h"
#include "host/editor/ConfigMutationService.h"
#include "host/editor/EditPickerDataProviding.h"
#include "host/editor/EditRequestAdapter.h"
#include "host/external/SecretResolver.h"
#include "host/platform/ApplicationIcons.h"
#include "host/platform/SimulatedClock.h"
#include "host/platform/SimulatedDesktopOpener.h"
#include "host/platform/SimulatedFileEvents.h"
#include "host/platform/SimulatedHttpClient.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>

#include <string>

namespace {

using corvane::bench::largeDeck;

class NoApplications final : public corvane::ApplicationIcons {
public:
    std::optional<QImage> applicationIcon(const std::string&, int) const override { return std::nullopt; }
};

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

bool write(const QString& path, const std::string& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

void phone_edit(benchmark::State& state) {
    QTemporaryDir home;
    const QString deckPath = home.filePath(".corvane/buttons.yaml");
    corvane::SimulatedHttpClient http;
    const corvane::SecretResolver secrets;
    corvane::SimulatedClock clock;
    corvane::SimulatedFileEvents fileEvents;
    const NoApplications icons;
    corvane::SimulatedDesktopOpener opener;
    corvane::HostConfigState configState;
    corvane::ConfigService service(configState,
                                   {.http = http,
                                    .secrets = secrets,
                                    .starterEndpoint = QUrl(),
                                    .clock = clock,
                                    .fileEvents = fileEvents.factory(),
                                    .applicationIcons = icons,
                                    .opener = opener,
                                    .dates = corvane::LocalDates("en_US", "UTC")},
                                   std::nullopt, home.path());
    corvane::ConfigMutationService* mutations = nullptr;
    service.setMutationServiceFactory(
        [&](corvane::ConfigDocumentStore& store, corvane::HostConfigState& shared, corvane::ConfigReloading& reloader) {
            auto made = std::make_unique<corvane::ConfigMutationService>(store, shared, reloader,
                                                                         service.configLoadValidator(), clock);
            mutations = made.get();
            return made;
        });
    service.store().ensureConfigDirectory();
    if (!write(deckPath, largeDeck())) {
        state.SkipWithError("cannot write the deck");
        return;
    }
    service.start({"bench"});
    while (!service.isReady()) QCoreApplication::processEvents();
    if (!service.config() || !service.mutationService()) {
        state.SkipWithError("the generated deck does not load");
        return;
    }
    configState.installEffective(*configState.configured());
    DiffingPublisher publisher;
    corvane::ConfigSnapshotStore snapshots(home.filePath("backups"), corvane::ConfigSnapshotStore::defaultKeep, clock);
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
        const std::string label = (edits % 2 == 0) ? "Edited" : "Edited again";
        corvane::ApplyEditsParams params{
            .editId = "edit-" + std::to_string(edits++),
            .editSessionId = "bench",
            .operations = {corvane::EditOperation::update(corvane::EditTarget{corvane::EditItemKind::button, "p500-b1"},
                                                          {{"label", corvane::EditFieldValue::text(label)}})}};
        const auto outcome = adapter.applyEdits(params, phone);
        if (!outcome || !outcome->changed) {
            state.SkipWithError(outcome ? "the edit changed nothing" : outcome.error().message.c_str());
            return;
        }
    }
    if (publisher.diffs != edits) state.SkipWithError("an edit was not published as a diff");
}

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, largeDeck()); }

BENCHMARK(libyaml_events)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(phone_edit)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(
        argc, argv, {{"phone_edit_vs_libyaml", "phone_edit/min_time:2.000", "libyaml_events/min_time:2.000", 6}});
}
