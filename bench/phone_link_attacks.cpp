// The phone link under attack, on 127.0.0.1 in the same run as its baselines:
// - an authenticated phone's ping round trip (99th percentile) while one client that has not
//   authenticated floods the link with pings and reads nothing, coming back each time it is
//   closed, against a bare QtWebSockets echo of the same frame without a flood;
// - the process's peak resident memory while ten connections, from ten addresses, each send a
//   frame announcing 1 GiB and stream its payload, against its idle size. Its ratio line is
//   printed from the memory figures, not from times;
// - how many of 15 pairings from a new address fail while one address connects and closes at
//   its window's limit, four addresses hold every place they can and one phone is paired, over a
//   simulated clock that moves 7 s between pairings (target 0). A count, printed as a ratio line.
// The attackers run on threads of their own.

#include "bench/support/PhoneLinkRounds.h"
#include "bench/support/Ratio.h"
#include "tests/host/attack/PairingUnderChurn.h"
#include "tests/host/support/RawWebSocketClient.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace corvane;
using namespace corvane::bench;
using corvane::host_test::RawWebSocketClient;

// Handles the events of the attack's sockets, waiting for the next one.
void waitForEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

// Runs `attack` on a thread of its own with an event loop; it is told to stop when this ends.
// The attack waits for its sockets' events (waitForEvents), so the thread takes no processor
// the link could use while there is nothing to send.
class AttackThread {
public:
    explicit AttackThread(std::function<void(const std::atomic<bool>& stop)> attack)
        : thread_(QThread::create([this, attack = std::move(attack)] {
              // Wakes the attack now and then to see whether it should stop.
              QTimer wakeUp;
              wakeUp.start(20);
              attack(stop_);
          })) {
        thread_->start();
    }
    ~AttackThread() {
        stop_ = true;
        thread_->wait();
    }
    bool finished() const { return thread_->isFinished(); }

private:
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
};

// What the attackers did, for the benchmarks' counters.
struct AttackCounts {
    std::atomic<long> connections{0};
    std::atomic<long> bytes{0};
};

// One client from 127.0.0.2 that completes the handshake and then sends pings without reading
// anything, again and again as the link closes or refuses it: it connects again as soon as it
// sees its connection end.
void floodBeforeAuthenticating(std::uint16_t port, const std::atomic<bool>& stop, AttackCounts& counts) {
    QByteArray pings;
    for (int index = 0; index < 200; ++index) {
        pings += RawWebSocketClient::frame(RawWebSocketClient::textOpcode,
                                           QByteArrayLiteral(R"({"jsonrpc":"2.0","id":"f)") +
                                               QByteArray::number(index) + R"(","method":"client.ping"})");
    }
    std::unique_ptr<RawWebSocketClient> client;
    bool flooding = false;
    while (!stop) {
        if (!client || client->isClosed()) {
            client = std::make_unique<RawWebSocketClient>(QHostAddress(QStringLiteral("127.0.0.2")));
            ++counts.connections;
            client->startConnecting(port);
            flooding = false;
        }
        if (!flooding && client->isConnected() && client->isUpgraded()) {
            client->stopReading();
            flooding = true;
        }
        if (flooding && client->isConnected() && client->socket().bytesToWrite() < 64 * 1024)
            counts.bytes += client->socket().write(pings);
        waitForEvents();
    }
}

// Ten clients from 127.0.0.2 to 127.0.0.11, each announcing a frame of 1 GiB after its
// handshake and streaming up to 256 MiB of its payload while the link takes it.
void unfinishedHugeFrames(std::uint16_t port, const std::atomic<bool>& stop, AttackCounts& counts) {
    struct Attacker {
        std::unique_ptr<RawWebSocketClient> client;
        qint64 left = qint64{256} << 20;
    };
    std::vector<Attacker> attackers(10);
    for (std::size_t index = 0; index < attackers.size(); ++index) {
        attackers[index].client =
            std::make_unique<RawWebSocketClient>(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + index)));
        if (!attackers[index].client->connectTo(port)) continue;
        attackers[index].client->socket().write(RawWebSocketClient::frameHeader(std::uint64_t{1} << 30));
    }
    const QByteArray chunk(64 * 1024, 'x');
    bool more = true;
    while (!stop && more) {
        waitForEvents();
        more = false;
        for (Attacker& attacker : attackers) {
            if (!attacker.client->isConnected() || attacker.left <= 0) continue;
            more = true;
            if (attacker.client->socket().bytesToWrite() >= 1024 * 1024) continue;
            attacker.client->socket().write(chunk);
            attacker.left -= chunk.size();
            counts.bytes += chunk.size();
        }
    }
}

long statusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').front().toLong();
    }
    return 0;
}

// The served deck: five pages of twenty buttons.
Config smallDeckConfig() {
    const std::string text = generateDeck({.pages = 5, .buttonsPerPage = 20});
    auto document = yaml::parse(text);
    auto decoded = codec::decodeYAML<Config>((*document)->root());
    if (!decoded) {
        std::fprintf(stderr, "the generated deck does not decode\n");
        std::exit(1);
    }
    return *decoded;
}

// One paired phone, for the round trips.
PhoneLink& phoneLink() {
    static PhoneLink link(smallDeckConfig(), 1);
    return link;
}

EchoLink& echoLink() {
    static EchoLink link;
    return link;
}

bool isPong(const QString& answer) { return answer.contains(QLatin1String("\"pong\":true")); }

void ping_under_preauth_flood_p99(benchmark::State& state) {
    AttackCounts counts;
    {
        const AttackThread flood([port = phoneLink().server().port(), &counts](const std::atomic<bool>& stop) {
            floodBeforeAuthenticating(port, stop, counts);
        });
        runRounds(state, phoneLink().phones(), 1, 0.99, pingFrame, isPong);
    }
    state.counters["flood_connections"] = static_cast<double>(counts.connections);
    state.counters["flood_mb"] = static_cast<double>(counts.bytes) / (1024 * 1024);
}

void ws_echo_p99(benchmark::State& state) { runRounds(state, echoLink().phones(), 1, 0.99, pingFrame); }

struct MemoryFigures {
    long idleKiB = 0;
    long peakKiB = 0;
};
MemoryFigures bigFrameFigures;

void rss_peak_under_big_frames_mb(benchmark::State& state) {
    static const Config deck = smallDeckConfig();
    AttackCounts counts;
    for (auto _ : state) {
        // A link of its own with no phone: every place, and the admissions of a fresh minute,
        // are the attackers'.
        PhoneLink attackedLink(deck, 0);
        const long idle = statusKiB("VmRSS:");
        QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
        if (peakReset.open(QIODevice::WriteOnly)) peakReset.write("5");
        peakReset.close();
        QElapsedTimer timer;
        timer.start();
        long peak = idle;
        {
            const AttackThread attack([port = attackedLink.server().port(), &counts](const std::atomic<bool>& stop) {
                unfinishedHugeFrames(port, stop, counts);
            });
            runUntil([&] {
                peak = std::max(peak, statusKiB("VmRSS:"));
                return attack.finished();
            });
        }
        peak = std::max(peak, statusKiB("VmHWM:"));
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        bigFrameFigures.idleKiB = std::max(bigFrameFigures.idleKiB, idle);
        bigFrameFigures.peakKiB = std::max(bigFrameFigures.peakKiB, peak);
    }
    state.counters["idle_mb"] = static_cast<double>(bigFrameFigures.idleKiB) / 1024;
    state.counters["peak_mb"] = static_cast<double>(bigFrameFigures.peakKiB) / 1024;
    state.counters["sent_mb"] = static_cast<double>(counts.bytes) / (1024 * 1024);
}

// The phone link over a simulated clock, with no phone.
class ChurnLink {
public:
    ChurnLink()
        : userDefaults_(folder_.filePath("settings.ini"), QSettings::IniFormat),
          server_(configState_,
                  {
                      .clock = clock_,
                      .random = random_,
                      .keychain = keychain_,
                      .userDefaults = userDefaults_,
                      .diagnostics = diagnostics_,
                      .listeners = QtTcpListener::factory(QHostAddress::LocalHost),
                      .pathMonitors = [](NetworkPathMonitor::Handler) { return nullptr; },
                  },
                  {}) {
        configState_.installConfigured(smallDeckConfig());
        configState_.installEffective(smallDeckConfig());
        server_.start(freePort());
        runUntil([&] { return server_.isRunning() || server_.error(); });
    }
    WebSocketServer& server() { return server_; }
    SimulatedClock& clock() { return clock_; }

private:
    QTemporaryDir folder_;
    SimulatedClock clock_;
    SystemRandomSource random_;
    SimulatedSecretStore keyring_;
    KeychainHelper keychain_{keyring_};
    QSettings userDefaults_;
    SimulatedNetworkInterfaceSource interfaces_;
    NoApplicationFirewall firewall_;
    NetworkDiagnostics diagnostics_{interfaces_, firewall_, [] { return ApplicationFirewall::Listener{}; }};
    HostConfigState configState_;
    WebSocketServer server_;
};

std::optional<int> pairingsRefused;

void pairing_refused_under_churn(benchmark::State& state) {
    host_test::ChurnOutcome outcome;
    for (auto _ : state) {
        ChurnLink link;
        QElapsedTimer timer;
        timer.start();
        outcome = host_test::pairUnderChurn(
            link.server(), link.clock(),
            {.paired = QHostAddress(QStringLiteral("127.0.0.1")),
             .churner = QHostAddress(QStringLiteral("127.0.0.2")),
             .squatters = {QHostAddress(QStringLiteral("127.0.0.3")), QHostAddress(QStringLiteral("127.0.0.4")),
                           QHostAddress(QStringLiteral("127.0.0.5")), QHostAddress(QStringLiteral("127.0.0.6"))},
             .newcomer = QHostAddress(QStringLiteral("127.0.0.7"))});
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        pairingsRefused = std::max(pairingsRefused.value_or(0), outcome.refused);
    }
    for (const std::string& failure : outcome.failures) std::fprintf(stderr, "pairing %s\n", failure.c_str());
    state.counters["refused"] = outcome.refused;
    state.counters["churned"] = outcome.churned;
}

BENCHMARK(ping_under_preauth_flood_p99)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_p99)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(rss_peak_under_big_frames_mb)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(pairing_refused_under_churn)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The link logs what the attackers do; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    phoneLink();
    echoLink();
    const int status = corvane::bench::runWithRatios(
        argc, argv,
        {{"ping_p99_under_preauth_flood_vs_ws_echo", "ping_under_preauth_flood_p99/iterations:250/manual_time",
          "ws_echo_p99/iterations:250/manual_time", 3}});
    if (pairingsRefused) corvane::bench::printRatio("pairing_refused_under_churn", *pairingsRefused, 0);
    if (bigFrameFigures.idleKiB == 0) return status;
    corvane::bench::printRatio(
        "rss_peak_under_big_frames_vs_idle",
        static_cast<double>(bigFrameFigures.peakKiB) / static_cast<double>(bigFrameFigures.idleKiB), 3);
    return status;
}
