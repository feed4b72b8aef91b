// The whole host, as the built corvane-host program on a home folder of its own, with a generated
// deck of 10, 100, 1000 (about 5.6 MB) or 3000 pages (about 17 MB), with two phones paired (an
// edit from one is sent to the other as a diff, as it is for a user with two phones), against
// baselines taken in the same run:
// - a phone's label edit ("client.apply_edits" over a real WebSocket) until its answer arrives,
//   each edit on another page and button; against libyaml's bare event parse of the deck, and
//   against the floor of any edit that is on disk when it is answered: the same deck's bytes
//   written to a new file, synced, renamed over the deck and the folder synced ("durable_write").
//   Edits come once the hosts have no work left ("in a row": within the half second after which
//   an edit's host gives its free memory back) and after a rest of more than a second, as a user
//   edits, looks and edits again ("rested": whatever the host gives back at rest is gone by then);
//   a rested edit's page faults are shown beside its time, and how much an edit grows per page
//   beyond the floor's own growth is printed as a figure. A rested edit is also set against the
//   floor taken after the same rest ("durable_write_rested"), as a sync after a rest can cost
//   far more than one that follows another. On a 10-page deck against the round trip of a bare
//   QtWebSockets echo, both taken after the machine rested;
// - the first edit a phone sends once a new start serves (right after the "serving" line and the
//   phone's authentication), against the same floor;
// - an outside save (written to a temporary file and renamed over the deck, as editors save) of
//   a one-label change until the diff reaches a phone, less the file watcher's fixed delay;
// - a start again (after a first one) until the host is idle after it (its deck loaded, served
//   and indexed for edits), in the CPU time the host used against the CPU time of libyaml's
//   parse taken beside each start (the wall time until it serves is shown too);
// - another phone's ping while a third phone, on a thread of its own as a device of its own,
//   edits the 1000-page deck back to back, its 99th percentile against that of the same pings
//   with no edits, taken side by side;
// - and, after the benchmarks, the idle memory the deck costs: the resident memory of a host
//   with the deck that a phone edited once, less that of a host with the starter deck and a
//   phone paired, per byte of the deck file; and the resident memory of a host at rest after a
//   hundred outside saves against the same host at rest before them.

#include "bench/support/Baselines.h"
#include "bench/support/DeckGenerator.h"
#include "bench/support/HostProcess.h"
#include "bench/support/Ratio.h"
#include "core/codec/Coding.h"
#include "core/protocol/ApplyEditsParams.h"
#include "host/config/FileWatcher.h"

#include <benchmark/benchmark.h>
#include <QtCore/QThread>
#include <QtWebSockets/QWebSocketServer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace corvane;
using namespace corvane::bench;

// The deck sizes the benchmarks edit: how an edit's cost grows with the deck is read from the
// smallest and the largest.
constexpr int smallestDeck = 10;
constexpr int largestDeck = 3000;

// The generated deck serving on `port`.
std::string deckText(int pages, int port) { return generateDeck({.pages = pages, .buttonsPerPage = 20, .port = port}); }

// The generated deck, on whichever port the host gets.
HostProcess::DeckOnPort generatedDeck(int pages) {
    return [pages](int port) { return deckText(pages, port); };
}

// A label edit of one button, with a label that differs from the one before.
QString labelEdit(const std::string& buttonId) {
    static std::atomic<int> edits = 0;
    const int edit = ++edits;
    const ApplyEditsParams params{
        .editId = "bench-edit-" + std::to_string(edit),
        .editSessionId = "bench",
        .operations = {EditOperation::update(EditTarget{EditItemKind::button, buttonId},
                                             {{"label", EditFieldValue::text("Edited " + std::to_string(edit))}})}};
    const std::string request =
        "{\"jsonrpc\":\"2.0\",\"id\":\"" + params.editId +
        "\",\"method\":\"client.apply_edits\",\"params\":" + toJSONText(codec::encodeJSON(params)).value() + "}";
    return QString::fromStdString(request);
}

const QString editAnswerId = QStringLiteral("\"id\":\"bench-edit-");

// The button the `edit`th edit changes: each edit on another page, and another button of it
// (the first 16 are on every page; some lie in a group).
std::string spreadButton(int pages, int edit) {
    return "p" + std::to_string(1 + (edit * 379) % pages) + "-b" + std::to_string(1 + edit % 16);
}

// The answer to an edit; the run ends when the edit was not applied.
void requireApplied(const QString& answer) {
    if (!answer.contains("\"changed\":true")) giveUp("the edit was not applied: " + answer.left(400).toStdString());
}

// A phone that edits the deck back to back on a thread of its own while start() holds, as a
// second device does: another phone's round trips, timed on the program's main thread, then
// do not wait while this phone's answers (each carrying the deck's whole manifest) are read.
class BackToBackEditor {
public:
    BackToBackEditor(int port, int pages) {
        thread_.reset(QThread::create([this, port, pages] { run(port, pages); }));
        thread_->start();
        if (!waitUntil([&] { return ready_.load(); })) giveUp("the editing phone did not pair");
    }
    ~BackToBackEditor() {
        quit_ = true;
        wake();
        thread_->wait();
    }

    // Sends its first edit before it returns; the next follows each answer.
    void start() {
        const int sentBefore = sent_;
        editing_ = true;
        wake();
        if (!waitUntil([&] { return sent_ != sentBefore; })) giveUp("the editing phone sent no edit");
    }
    // Returns once the edit under way is answered, with the number of edits answered since start().
    int stop() {
        editing_ = false;
        if (!waitUntil([&] { return !busy_.load(); })) giveUp("the editing phone's last edit was not answered");
        return answered_.exchange(0);
    }

private:
    void run(int port, int pages) {
        PairedPhone phone(port);
        QObject waker;
        waker_ = &waker;
        ready_ = true;
        static int edits = 0;
        while (!quit_) {
            // Busy before it looks, so that stop() sees an edit about to be sent.
            busy_ = true;
            if (!editing_) {
                busy_ = false;
                waitUntil([&] { return editing_ || quit_; });
                continue;
            }
            phone.send(labelEdit(spreadButton(pages, edits++)));
            ++sent_;
            requireApplied(phone.waitFor(editAnswerId));
            ++answered_;
        }
        busy_ = false;
        waker_ = nullptr;
    }

    // Ends the thread's wait for events.
    void wake() {
        if (QObject* waker = waker_)
            QMetaObject::invokeMethod(
                waker, [] {}, Qt::QueuedConnection);
    }

    std::unique_ptr<QThread> thread_;
    std::atomic<QObject*> waker_ = nullptr;
    std::atomic<bool> ready_ = false;
    std::atomic<bool> editing_ = false;
    std::atomic<bool> busy_ = false;
    std::atomic<bool> quit_ = false;
    std::atomic<int> sent_ = 0;
    std::atomic<int> answered_ = 0;
};

// A host serving the generated deck, and the two phones paired with it that every run uses:
// the host admits only a few new connections a minute, and each run pairing phones of its own
// was refused after a few repetitions. Each run pings them first, as phones keep their
// sessions; one whose connection ended or whose session may have timed out while other
// benchmarks ran pairs again. The first phone edits; the other one hears of the edits as diffs.
// The ping benchmark pairs a third phone (`editor()`).
struct ServingHost {
    explicit ServingHost(int pages) : pages(pages), host(generatedDeck(pages)) {
        host.startServing();
        port = host.port();
        text = host.deck();
    }

    PairedPhone& phone() { return pairedPhone(paired); }
    PairedPhone& otherPhone() { return pairedPhone(other); }
    // A third phone, which edits on a thread of its own; made when first asked for.
    BackToBackEditor& editor() {
        if (!backToBack) backToBack = std::make_unique<BackToBackEditor>(port, pages);
        return *backToBack;
    }

    int pages;
    HostProcess host;
    int port = 0;
    std::string text;
    std::unique_ptr<PairedPhone> paired;
    std::unique_ptr<PairedPhone> other;
    // Ends before the host stops.
    std::unique_ptr<BackToBackEditor> backToBack;

private:
    PairedPhone& pairedPhone(std::unique_ptr<PairedPhone>& phone) {
        if (!phone || !phone->connected() || !phone->keepSession()) {
            phone.reset();
            phone = std::make_unique<PairedPhone>(port);
        }
        return *phone;
    }
};

// By deck size; each started when first needed, all stopped before the program ends.
std::map<int, std::unique_ptr<ServingHost>> servingHosts;

ServingHost& servingHost(int pages) {
    std::unique_ptr<ServingHost>& serving = servingHosts[pages];
    if (!serving) serving = std::make_unique<ServingHost>(pages);
    return *serving;
}

int pagesOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// Waits until the hosts that run have no work left, so that what is measured next has the
// machine's cores to itself: the parse of the baseline, or an edit rather than the tail of
// the one before.
void waitUntilHostsIdle() {
    for (const auto& [pages, serving] : servingHosts) {
        if (serving && !serving->host.waitUntilIdle()) giveUp("corvane-host does not come to rest");
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// How long before each edit nothing runs: none past the hosts' own work (edits in a row), or
// longer than any release of memory at rest, so that the edit meets what a rest left it.
enum class Rest { untilIdle, longerThanRelease };
constexpr int restMs = 1200;

// Before a rested step: the rest, then the hosts' own work after it.
void restBefore(Rest rest) {
    if (rest == Rest::untilIdle) return;
    serveEventsFor(restMs);
    waitUntilHostsIdle();
}

void runEdits(benchmark::State& state, ServingHost& serving, Rest rest) {
    PairedPhone& phone = serving.phone();
    PairedPhone& other = serving.otherPhone();
    static int edits = 0;
    std::vector<double> diffSeconds;
    std::vector<double> faults;
    for (auto _ : state) {
        waitUntilHostsIdle();
        restBefore(rest);
        phone.skipReceived();
        other.skipReceived();
        const QString frame = labelEdit(spreadButton(serving.pages, edits++));
        const std::int64_t faultsBefore = serving.host.pageFaults();
        QElapsedTimer clock;
        clock.start();
        phone.send(frame);
        const QString answer = phone.waitFor(editAnswerId);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        faults.push_back(static_cast<double>(serving.host.pageFaults() - faultsBefore));
        if (!answer.contains("\"changed\":true")) {
            state.SkipWithError(("the edit was not applied: " + answer.left(400).toStdString()).c_str());
            return;
        }
        // The other phone hears of the edit before the next one.
        other.waitFor(QStringLiteral("event.config_diff"));
        diffSeconds.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }
    state.counters["other_phone_diff_ms"] = median(diffSeconds) * 1e3;
    // The host's page faults (all its threads) from the edit's request to its answer.
    state.counters["faults"] = median(faults);
}

void phone_edit_host(benchmark::State& state) { runEdits(state, servingHost(pagesOf(state)), Rest::untilIdle); }
void phone_edit_rested(benchmark::State& state) {
    runEdits(state, servingHost(pagesOf(state)), Rest::longerThanRelease);
}
void phone_edit_host_small(benchmark::State& state) { runEdits(state, servingHost(smallestDeck), Rest::untilIdle); }

// A bare QtWebSockets echo and a client, for the round trip of a frame of an edit's size.
// `afterRest`: each round comes, as each of the edits does, after the machine rested 100 ms
// (its cores and caches as cold as they are for an edit); otherwise rounds follow each other.
// On a virtual machine a rested round costs several times one that follows another (0.17-0.19
// against 0.04-0.06 ms here): a ratio means something only when both sides run alike, so an
// edit is set against rested rounds, and the rounds that follow each other are shown beside.
void wsEcho(benchmark::State& state, bool afterRest) {
    QWebSocketServer server(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [socket](const QString& text) { socket->sendTextMessage(text); });
        }
    });
    QWebSocket client;
    long received = 0;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString&) { ++received; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; });
    waitUntilHostsIdle();
    for (auto _ : state) {
        if (afterRest) serveEventsFor(100);
        const QString frame = labelEdit("p5-b1");
        const long expected = received + 1;
        QElapsedTimer clock;
        clock.start();
        client.sendTextMessage(frame);
        waitUntil([&] { return received >= expected; });
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }
}

void ws_echo(benchmark::State& state) { wsEcho(state, false); }
void ws_echo_after_rest(benchmark::State& state) { wsEcho(state, true); }

// The deck text with the label of one button replaced.
std::string relabelled(const std::string& text, const std::string& buttonId, const std::string& label) {
    const std::size_t item = text.find("- id: " + buttonId + "\n");
    const std::size_t key = text.find("label: ", item);
    const std::size_t end = text.find('\n', key);
    std::string changed = text;
    changed.replace(key + 7, end - key - 7, label);
    return changed;
}

// Saves the text as editors do: into a new file beside the deck, renamed over it.
void saveOutside(const QString& deckPath, const std::string& text) {
    const QString temporary = deckPath + QStringLiteral(".bench-save");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        giveUp("cannot write " + temporary.toStdString());
    }
    file.close();
    if (std::rename(temporary.toLocal8Bit().constData(), deckPath.toLocal8Bit().constData()) != 0) {
        giveUp("cannot rename over " + deckPath.toStdString());
    }
}

// The deck of `host` as an editor would save it next: the file as it is now, with one label
// changed.
std::string withOneLabelChanged(const HostProcess& host) {
    static int saves = 0;
    QFile current(host.deckPath());
    if (!current.open(QIODevice::ReadOnly)) giveUp("cannot read the deck");
    return relabelled(current.readAll().toStdString(), "p600-b1", "Saved " + std::to_string(++saves));
}

void outside_save(benchmark::State& state) {
    ServingHost& serving = servingHost(1000);
    PairedPhone& phone = serving.phone();
    const double watcherDelay = std::chrono::duration<double>(FileWatcher::latency).count();
    for (auto _ : state) {
        const std::string text = withOneLabelChanged(serving.host);
        waitUntilHostsIdle();
        phone.skipReceived();
        QElapsedTimer clock;
        clock.start();
        saveOutside(serving.host.deckPath(), text);
        phone.waitFor(QStringLiteral("event.config_diff"));
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9 - watcherDelay);
    }
}

// Gives up with what failed and why.
[[noreturn]] void failed(const std::string& what) { giveUp(what + ": " + std::strerror(errno)); }

// The floor of an edit that is on disk when its answer goes out: the deck's bytes written to a
// new file beside the deck, synced, renamed over it and the folder synced, and nothing else.
// Written with the system's calls alone, so that the floor is the same whatever the host's own
// file layer does. The folder lies on the file system of the hosts' homes.
void durableWrite(benchmark::State& state, const std::string& text, Rest rest) {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    const std::string deck = path + "/deck.yaml";
    waitUntilHostsIdle();
    int writes = 0;
    for (auto _ : state) {
        restBefore(rest);
        const std::string temporary = path + "/.deck.yaml." + std::to_string(++writes);
        QElapsedTimer clock;
        clock.start();
        const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0) failed("cannot make " + temporary);
        for (std::size_t written = 0; written < text.size();) {
            const ssize_t wrote = ::write(file, text.data() + written, text.size() - written);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) failed("cannot write " + temporary);
            written += static_cast<std::size_t>(wrote);
        }
        if (::fsync(file) != 0) failed("cannot sync " + temporary);
        ::close(file);
        if (::rename(temporary.c_str(), deck.c_str()) != 0) failed("cannot rename over " + deck);
        const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0 || ::fsync(directory) != 0) failed("cannot sync " + path);
        ::close(directory);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }
}

void durable_write(benchmark::State& state) { durableWrite(state, servingHost(pagesOf(state)).text, Rest::untilIdle); }
// The same after the rest a rested edit has: on a virtual disk a sync after a rest can cost
// twice one that follows another (23 against 50 ms for the 17 MB deck here).
void durable_write_rested(benchmark::State& state) {
    durableWrite(state, servingHost(pagesOf(state)).text, Rest::longerThanRelease);
}

// A first start of the host, until it has served and rested, then stopped.
void startOnce(HostProcess& host) {
    host.startServing();
    if (!host.waitUntilIdle()) giveUp("corvane-host stayed busy after its first start");
    host.stop();
}

// Start-up until the host has loaded, served and indexed its deck and come to rest (the work a
// start leaves for its threads, such as indexing the deck for edits, counts). On a busy machine
// the wall time grows with everything else that runs, and even CPU time (the host's, every
// thread and the kernel's work for it included: loading, page faults) grows with the load, so
// the start's CPU time is compared with the CPU time of libyaml's parse of the same deck taken
// right before it, start by start (the median of three parses); the median of those ratios
// counts. The wall time is shown beside.
// The starts are those of a user who starts the host again: in the home its first start (not
// timed) left behind, with the launch-button icons it drew kept in the cache.
void startup_cpu(benchmark::State& state) {
    HostProcess host(generatedDeck(pagesOf(state)));
    startOnce(host);
    std::vector<double> ratios;
    std::vector<double> faults;
    for (auto _ : state) {
        std::vector<double> parses;
        for (int parse = 0; parse < 3; ++parse) parses.push_back(libyamlEventsCPUSeconds(host.deck()));
        host.startServing();
        if (!host.waitUntilIdle()) giveUp("corvane-host stayed busy after its start");
        const double seconds = host.cpuSeconds();
        faults.push_back(static_cast<double>(host.pageFaults()));
        host.stop();
        state.SetIterationTime(seconds);
        ratios.push_back(seconds / median(parses));
    }
    state.counters["vs_libyaml"] = median(ratios);
    // The page faults of the whole start, all its threads.
    state.counters["faults"] = median(faults);
}

// The wall time until the host serves, shown beside.
void startup_wall(benchmark::State& state) {
    HostProcess host(generatedDeck(pagesOf(state)));
    startOnce(host);
    for (auto _ : state) {
        state.SetIterationTime(host.startServing());
        host.stop();
    }
}

// The first edit of a phone that connects as soon as a new start serves: from its request,
// sent once the phone is authenticated and has the deck's manifest, to its answer.
void first_edit(benchmark::State& state) {
    const int pages = pagesOf(state);
    HostProcess host(generatedDeck(pages));
    startOnce(host);
    static int edits = 0;
    for (auto _ : state) {
        waitUntilHostsIdle();
        host.startServing();
        PairedPhone phone(host.port());
        const QString frame = labelEdit(spreadButton(pages, edits++));
        QElapsedTimer clock;
        clock.start();
        phone.send(frame);
        const QString answer = phone.waitFor(editAnswerId);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        requireApplied(answer);
        if (!host.waitUntilIdle()) giveUp("corvane-host stayed busy after its first edit");
        host.stop();
    }
}

// The 99th percentile of a run of ping round trips, in seconds.
double percentile99(std::vector<double> rounds) {
    std::ranges::sort(rounds);
    return rounds[std::min(rounds.size() - 1, rounds.size() * 99 / 100)];
}

// Ping round trips of `pinging`, one after another, until `rounds` are done.
std::vector<double> pingRounds(PairedPhone& pinging, int rounds) {
    static int pings = 0;
    std::vector<double> seconds;
    seconds.reserve(static_cast<std::size_t>(rounds));
    QElapsedTimer clock;
    QString awaited;
    const auto ping = [&] {
        awaited = QStringLiteral("\"id\":\"bench-ping-%1\"").arg(++pings);
        clock.start();
        pinging.send(QStringLiteral(R"({"jsonrpc":"2.0","id":"bench-ping-%1","method":"client.ping"})").arg(pings));
    };
    ping();
    const bool done = waitUntil([&] {
        if (pinging.arrived(awaited)) {
            seconds.push_back(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
            if (static_cast<int>(seconds.size()) < rounds) ping();
        }
        return static_cast<int>(seconds.size()) == rounds;
    });
    if (!done) giveUp("the pings were not answered");
    return seconds;
}

// Another phone's pings while a third edits the 1000-page deck back to back on a thread of its
// own (each edit sent as the one before is answered), against the same pings with no edit,
// taken right before.
void ping_during_edits(benchmark::State& state) {
    constexpr int rounds = 300;
    ServingHost& serving = servingHost(1000);
    PairedPhone& pinging = serving.otherPhone();
    BackToBackEditor& editor = serving.editor();
    std::vector<double> ratios;
    for (auto _ : state) {
        waitUntilHostsIdle();
        pinging.skipReceived();
        const double quiet = percentile99(pingRounds(pinging, rounds));
        editor.start();
        const double busy = percentile99(pingRounds(pinging, rounds));
        const int answered = editor.stop();
        state.SetIterationTime(busy);
        state.counters["quiet_p99_ms"] = quiet * 1e3;
        state.counters["edits"] = answered;
        ratios.push_back(busy / quiet);
    }
    state.counters["vs_quiet"] = median(ratios);
}

// On a machine where the hosts rest, as the host's own figures are taken.
void libyaml_events(benchmark::State& state) {
    const std::string& text = servingHost(1000).text;
    waitUntilHostsIdle();
    runLibyamlEvents(state, text);
}

// Every size an edit's growth is read from, and the large ones.
void everyDeckSize(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("pages")->Arg(smallestDeck)->Arg(100)->Arg(1000)->Arg(largestDeck);
}
void largeDecks(benchmark::internal::Benchmark* benchmark) { benchmark->ArgName("pages")->Arg(1000)->Arg(largestDeck); }

BENCHMARK(libyaml_events)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(phone_edit_host)->Apply(largeDecks)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(phone_edit_rested)->Apply(everyDeckSize)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(durable_write)->Apply(everyDeckSize)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(durable_write_rested)->Apply(largeDecks)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(first_edit)->Apply(largeDecks)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(outside_save)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(startup_cpu)->Apply(largeDecks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(startup_wall)->Apply(largeDecks)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ping_during_edits)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(phone_edit_host_small)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(ws_echo)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(ws_echo_after_rest)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// The deck a first run writes, on whichever port the host gets: the default one may be taken by
// a host that someone runs on this machine.
HostProcess::DeckOnPort starterDeck() {
    HostProcess first(std::nullopt);
    first.start();
    if (!waitUntil([&] { return QFile::exists(first.deckPath()); })) giveUp("corvane-host wrote no starter deck");
    first.stop();
    QFile file(first.deckPath());
    if (!file.open(QIODevice::ReadOnly)) giveUp("cannot read the starter deck");
    return [text = file.readAll().toStdString()](int port) {
        return text + "\nserver:\n  port: " + std::to_string(port) + "\n";
    };
}

// Waits until the host has come to rest and stayed there longer than any release at rest.
void rest(HostProcess& host) {
    if (!host.waitUntilIdle()) giveUp("corvane-host does not come to rest");
    serveEventsFor(2000);
    if (!host.waitUntilIdle()) giveUp("corvane-host does not come to rest");
}

// The resident memory of a host serving the deck `deckOn` gives with a phone paired, idle after
// the phone edited `editedButton` (when set) once; and the size of its deck file.
struct IdleHost {
    std::int64_t residentBytes = 0;
    std::size_t deckBytes = 0;
};

IdleHost idleResidentBytes(HostProcess::DeckOnPort deckOn, const std::optional<std::string>& editedButton) {
    HostProcess host(std::move(deckOn));
    host.startServing();
    PairedPhone phone(host.port());
    if (editedButton) {
        phone.send(labelEdit(*editedButton));
        requireApplied(phone.waitFor(editAnswerId));
    }
    rest(host);
    return {.residentBytes = host.residentBytes(), .deckBytes = host.deck().size()};
}

// The resident memory of a host serving the 1000-page deck with a phone paired, at rest after
// a hundred outside saves, against the same host at rest before them.
double residentAfterOutsideSavesVsIdle() {
    HostProcess host(generatedDeck(1000));
    host.startServing();
    PairedPhone phone(host.port());
    rest(host);
    const std::int64_t idle = host.residentBytes();
    for (int save = 0; save < 100; ++save) {
        const std::string text = withOneLabelChanged(host);
        phone.skipReceived();
        saveOutside(host.deckPath(), text);
        phone.waitFor(QStringLiteral("event.config_diff"));
    }
    rest(host);
    return static_cast<double>(host.residentBytes()) / static_cast<double>(idle);
}

// How much more an edit after a rest costs per page of the deck, in microseconds, from the
// smallest deck to the largest, beyond what the floor itself grows.
void printEditGrowth(const RunTimes& times) {
    const auto at = [&](const char* benchmark, int pages, const char* run) {
        return times.secondsOf(std::string(benchmark) + "/pages:" + std::to_string(pages) + run);
    };
    const char* rested = "/iterations:6/manual_time";
    const char* written = "/iterations:20/manual_time";
    const auto editSmall = at("phone_edit_rested", smallestDeck, rested);
    const auto editLarge = at("phone_edit_rested", largestDeck, rested);
    const auto floorSmall = at("durable_write", smallestDeck, written);
    const auto floorLarge = at("durable_write", largestDeck, written);
    if (!editSmall || !editLarge || !floorSmall || !floorLarge) return;
    const double growth = (*editLarge - *editSmall) - (*floorLarge - *floorSmall);
    printFigure("edit_growth_per_page_us", growth / (largestDeck - smallestDeck) * 1e6);
}

// The ratios of one benchmark at a deck size against another's at the same size.
RatioCheck atPages(const std::string& name, const std::string& measured, const std::string& measuredRun,
                   const std::string& baseline, const std::string& baselineRun, int pages, double target) {
    const std::string size = "/pages:" + std::to_string(pages);
    return {name + "_" + std::to_string(pages) + "p", measured + size + measuredRun, baseline + size + baselineRun,
            target};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string edited = "/iterations:20/manual_time";
    const std::string rested = "/iterations:6/manual_time";
    const std::string firsts = "/iterations:2/manual_time";
    const std::string written = "/iterations:20/manual_time";
    std::vector<RatioCheck> ratios = {
        {"phone_edit_host_vs_libyaml", "phone_edit_host/pages:1000" + edited, "libyaml_events/min_time:2.000", 0.25},
        {"phone_edit_host_small_ms", "phone_edit_host_small/iterations:200/manual_time",
         "ws_echo_after_rest/iterations:50/manual_time", 20},
        {"outside_save_to_diff_vs_libyaml", "outside_save/iterations:10/manual_time", "libyaml_events/min_time:2.000",
         1.5}};
    for (const int pages : {1000, largestDeck}) {
        ratios.push_back(atPages("phone_edit_host_vs_durable_write", "phone_edit_host", edited, "durable_write",
                                 written, pages, 1.5));
        ratios.push_back(atPages("phone_edit_rested_vs_durable_write", "phone_edit_rested", rested, "durable_write",
                                 written, pages, 1.5));
        ratios.push_back(atPages("phone_edit_rested_vs_rested_durable_write", "phone_edit_rested", rested,
                                 "durable_write_rested", rested, pages, 1.5));
        ratios.push_back(
            atPages("first_edit_vs_durable_write", "first_edit", firsts, "durable_write", written, pages, 2));
    }
    const int status =
        runWithRatios(argc, argv, ratios,
                      {{"startup_vs_libyaml_1000p", "startup_cpu/pages:1000/iterations:3/manual_time", "vs_libyaml", 3},
                       {"startup_vs_libyaml_3000p", "startup_cpu/pages:3000/iterations:3/manual_time", "vs_libyaml", 3},
                       {"ping_p99_during_edits_vs_quiet", "ping_during_edits/iterations:1/manual_time", "vs_quiet", 3}},
                      printEditGrowth);
    servingHosts.clear();
    const IdleHost withDeck = idleResidentBytes(generatedDeck(1000), spreadButton(1000, 1));
    const IdleHost withStarter = idleResidentBytes(starterDeck(), std::nullopt);
    printRatio("idle_rss_vs_file",
               static_cast<double>(withDeck.residentBytes - withStarter.residentBytes) /
                   static_cast<double>(withDeck.deckBytes),
               8);
    printRatio("rss_after_100_outside_saves_vs_idle", residentAfterOutsideSavesVsIdle(), 1.2);
    return status;
}
