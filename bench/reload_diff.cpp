// An outside one-label edit of the 1000-page deck, from the watcher's change to the
// configuration service's announcement with its diff (read, decode, validate, compose the
// configured deck, diff), against libyaml's bare event parse of the same text.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "host/config/ConfigService.h"
#include "host/config/FileWatcher.h"
#include "host/config/HostConfigState.h"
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

// No application is installed: the launch buttons' lookups find nothing.
class NoApplications final : public corvane::ApplicationIcons {
public:
    std::optional<QImage> applicationIcon(const std::string&, int) const override { return std::nullopt; }
};

// The generated deck with the label of the first button half way through it changed.
std::string relabelled() {
    const std::string& text = largeDeck();
    const std::size_t middle = text.find("label:", text.size() / 2);
    const std::size_t end = text.find('\n', middle);
    return text.substr(0, end) + " (edited)" + text.substr(end);
}

bool write(const QString& path, const std::string& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

void reload_diff(benchmark::State& state) {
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
    service.store().ensureConfigDirectory();
    if (!write(deckPath, largeDeck())) {
        state.SkipWithError("cannot write the deck");
        return;
    }
    service.start({"bench"});
    while (!service.isReady()) QCoreApplication::processEvents();
    if (!service.config()) {
        state.SkipWithError("the generated deck does not load");
        return;
    }
    int diffs = 0;
    service.onConfigChanged = [&](const corvane::Config&, const std::optional<corvane::ConfigDiff>& diff) {
        if (diff && diff->changes && diff->changes->size() == 1) ++diffs;
    };
    const std::string texts[] = {relabelled(), largeDeck()};
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write(deckPath, texts[next++ % 2]);
        state.ResumeTiming();
        fileEvents.report(deckPath);
        clock.advance(corvane::FileWatcher::latency);
    }
    if (diffs != static_cast<int>(state.iterations())) state.SkipWithError("an edit was not announced as its diff");
}

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, largeDeck()); }

BENCHMARK(libyaml_events)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(reload_diff)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The service logs every reload; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(
        argc, argv, {{"reload_diff_vs_libyaml", "reload_diff/min_time:2.000", "libyaml_events/min_time:2.000", 3.3}});
}
