#pragma once

// The host's phone link on 127.0.0.1 with authenticated phones, a bare QtWebSockets echo with
// as many clients, and timed rounds of requests through either, for the benchmarks that
// measure a phone's round trip. Header only: the benchmark support library does not link the
// host.

#include "bench/support/DeckGenerator.h"
#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/model/Config.h"
#include "core/model/CryptoHelper.h"
#include "core/yaml/Parser.h"
#include "host/config/HostConfigState.h"
#include "host/external/KeychainHelper.h"
#include "host/platform/base/RandomSource.h"
#include "host/platform/firewall/ApplicationFirewall.h"
#include "host/platform/network/NetworkInterfaceSource.h"
#include "host/platform/network/QtTcpListener.h"
#include "host/platform/time/SystemClock.h"
#include "host/server/NetworkDiagnostics.h"
#include "host/server/WebSocketServer.h"
#include "tests/host/support/simulated/SimulatedNetworkInterfaceSource.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::bench {

constexpr int phoneCount = 10;
constexpr int roundsPerIteration = 20;
// Round benchmarks run a fixed number of iterations: an iteration reports one round trip as its
// time but runs twenty rounds, so a stop on reported time would run twenty times longer than
// the time asked for (minutes per benchmark with ten phones).
constexpr int roundIterations = 250;

// Runs the event loop until the condition holds.
template <class Condition>
void runUntil(Condition condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A port on 127.0.0.1 that nothing listens on right now.
inline std::uint16_t freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The generated 1000-page deck, decoded; the program ends when it does not decode.
inline Config largeDeckConfig() {
    const std::string text = generateDeck({.pages = 1000, .buttonsPerPage = 20});
    auto document = yaml::parse(text);
    if (!document) {
        std::fprintf(stderr, "the generated deck does not parse\n");
        std::exit(1);
    }
    auto decoded = codec::decodeYAML<Config>((*document)->root());
    if (!decoded) {
        std::fprintf(stderr, "the generated deck does not decode\n");
        std::exit(1);
    }
    return *decoded;
}

// A WebSocket client that times each request until its answer.
class Client {
public:
    explicit Client(std::uint16_t port) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            last_ = text;
            ++received_;
        });
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        runUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }

    // Waits for the frame whose text contains `marker`.
    QString waitFor(const QString& marker) {
        runUntil([&] { return last_.contains(marker); });
        return std::exchange(last_, QString());
    }

    void send(const QString& frame) {
        expected_ = received_ + 1;
        timer_.start();
        socket_.sendTextMessage(frame);
    }
    bool answered() const { return received_ >= expected_; }
    double elapsedSeconds() const { return static_cast<double>(timer_.nsecsElapsed()) * 1e-9; }
    // The text of the last frame received.
    const QString& last() const { return last_; }

private:
    QWebSocket socket_;
    QElapsedTimer timer_;
    QString last_;
    long received_ = 0;
    long expected_ = 0;
};

using Phones = std::vector<std::unique_ptr<Client>>;

// The host's server on 127.0.0.1 over a real clock and a keyring in memory, serving `deck`,
// with `phones` phones that answered its challenge. Presses reach the server's `onExecute`,
// which the benchmark sets.
class PhoneLink {
public:
    explicit PhoneLink(const Config& deck, int phones = phoneCount)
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
        configState_.installConfigured(deck);
        configState_.installEffective(deck);
        server_.start(freePort());
        runUntil([&] { return server_.isRunning() || server_.error(); });
        if (!server_.isRunning()) {
            std::fprintf(stderr, "the phone link did not start: %s\n", server_.error()->errorDescription().c_str());
            std::exit(1);
        }
        for (int index = 0; index < phones; ++index) phones_.push_back(pairedPhone());
    }

    WebSocketServer& server() { return server_; }
    const HostConfigState& configState() const { return configState_; }
    Phones& phones() { return phones_; }

private:
    std::unique_ptr<Client> pairedPhone() {
        auto phone = std::make_unique<Client>(server_.port());
        const QString challenge = phone->waitFor("event.auth_challenge");
        const auto parsed = parseJSON(challenge.toStdString());
        const std::string nonce = parsed->find("params")->find("nonce")->asString();
        const std::string answer = CryptoHelper::computeAuthResponse(nonce, server_.pairingCode());
        phone->send(
            QStringLiteral(R"({"jsonrpc":"2.0","id":"auth","method":"client.authenticate","params":{"response":"%1"}})")
                .arg(QString::fromStdString(answer)));
        if (!phone->waitFor("\"id\":\"auth\"").contains("\"success\":true")) {
            std::fprintf(stderr, "a phone could not authenticate\n");
            std::exit(1);
        }
        return phone;
    }

    QTemporaryDir folder_;
    SystemClock clock_;
    SystemRandomSource random_;
    SimulatedSecretStore keyring_;
    KeychainHelper keychain_{keyring_};
    QSettings userDefaults_;
    SimulatedNetworkInterfaceSource interfaces_;
    NoApplicationFirewall firewall_;
    NetworkDiagnostics diagnostics_{interfaces_, firewall_, [] { return ApplicationFirewall::Listener{}; }};
    HostConfigState configState_;
    WebSocketServer server_;
    Phones phones_;
};

// A bare QtWebSockets server that sends every text message back, with as many clients.
class EchoLink {
public:
    EchoLink() : server_(QStringLiteral("echo"), QWebSocketServer::NonSecureMode) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [socket](const QString& text) { socket->sendTextMessage(text); });
            }
        });
        for (int index = 0; index < phoneCount; ++index)
            phones_.push_back(std::make_unique<Client>(server_.serverPort()));
    }

    Phones& phones() { return phones_; }

private:
    QWebSocketServer server_;
    Phones phones_;
};

// A press ("client.execute") of the button with a request id never used before; the echo
// gets frames of the same size.
// A ping frame with an id never used before; the echo gets frames of the same size.
inline QString pingFrame() {
    static long next = 0;
    return QStringLiteral(R"({"jsonrpc":"2.0","id":"p%1","method":"client.ping"})")
        .arg(++next, 9, 10, QLatin1Char('0'));
}

inline QString pressFrame(const QString& buttonId) {
    static long next = 0;
    return QStringLiteral(R"({"jsonrpc":"2.0","id":"x%1","method":"client.execute","params":{"buttonId":"%2"}})")
        .arg(++next, 9, 10, QLatin1Char('0'))
        .arg(buttonId);
}

inline double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

// One round: `count` phones send at once; the round trip of each is added to `samples`.
inline void runRound(Phones& phones, int count, const std::function<QString()>& frame, std::vector<double>& samples) {
    for (int index = 0; index < count; ++index) phones[static_cast<std::size_t>(index)]->send(frame());
    std::vector<bool> done(static_cast<std::size_t>(count), false);
    int remaining = count;
    runUntil([&] {
        for (int index = 0; index < count; ++index) {
            const auto slot = static_cast<std::size_t>(index);
            if (done[slot] || !phones[slot]->answered()) continue;
            done[slot] = true;
            samples.push_back(phones[slot]->elapsedSeconds());
            --remaining;
        }
        return remaining == 0;
    });
}

// An untimed round with every phone, so that what a link builds on its first request (the
// sockets' buffers) is not counted in the first measured round.
inline void warmUp(Phones& phones, const std::function<QString()>& frame) {
    std::vector<double> samples;
    runRound(phones, static_cast<int>(phones.size()), frame, samples);
}

// Each iteration: `roundsPerIteration` rounds in which `count` phones send at once; the
// iteration's time is the given percentile of all their round trips. `answered`, when given,
// checks each answer's text and ends the benchmark with an error on a wrong one.
inline void runRounds(benchmark::State& state, Phones& phones, int count, double fraction,
                      const std::function<QString()>& frame,
                      const std::function<bool(const QString&)>& answered = nullptr) {
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int round = 0; round < roundsPerIteration; ++round) {
            runRound(phones, count, frame, samples);
            if (answered) {
                for (int index = 0; index < count; ++index) {
                    const QString& text = phones[static_cast<std::size_t>(index)]->last();
                    if (!answered(text)) {
                        state.SkipWithError(("unexpected answer: " + text.toStdString()).c_str());
                        return;
                    }
                }
            }
        }
        state.SetIterationTime(percentile(samples, fraction));
    }
}

}  // namespace corvane::bench
