// Loading the deck as the host does at start and on every change: from the 1000-page deck's
// file to a validated deck (read, decode, section order, validation), against libyaml's bare
// event parse of the same text.

#include "bench/support/Baselines.h"
#include "bench/support/Ratio.h"
#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/external/SecretResolver.h"

#include <benchmark/benchmark.h>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>

namespace {

using corvane::bench::largeDeck;

// The generated deck written once to a file of its own.
const QString& deckFile() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath("buttons.yaml");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(largeDeck().data(), static_cast<qint64>(largeDeck().size()));
        return file;
    }();
    return path;
}

void deck_load(benchmark::State& state) {
    const corvane::SecretResolver secrets;
    const corvane::ConfigDocumentStore store(deckFile());
    for (auto _ : state) {
        // A validator of its own, as at start-up: it answers a text it decoded before from memory.
        const corvane::ConfigLoadValidator validator(secrets);
        auto text = store.read();
        if (!text) {
            state.SkipWithError(text.error().describe().c_str());
            break;
        }
        auto decoded = validator.decodeDocument(*text);
        if (!decoded) {
            state.SkipWithError(decoded.error().errorDescription().c_str());
            break;
        }
        if (auto valid = validator.validate(decoded->config); !valid) {
            state.SkipWithError(valid.error().errorDescription().c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeDeck().size()));
}

void libyaml_events(benchmark::State& state) { corvane::bench::runLibyamlEvents(state, largeDeck()); }

// Measurement and baseline alternate, long enough to average out the load of a shared machine.
BENCHMARK(libyaml_events)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(deck_load)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The loader logs as it goes; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    return corvane::bench::runWithRatios(
        argc, argv, {{"deck_load_vs_libyaml", "deck_load/min_time:2.000", "libyaml_events/min_time:2.000", 3}});
}
