#pragma once

// A new phone pairing while other clients churn and squat, over a phone link whose clock the
// caller advances: for the test of the link's admission and for the benchmark that counts the
// pairings refused. Header only, so that the benchmark needs no test library.
//
// Each round the clock moves on by `spacing`; every squatting address opens connections until
// it holds `placesPerSquatter` or is refused, and answers no challenge; the churning address
// connects and closes until the link refuses it (so its window stays at its limit); then the
// newcomer connects, answers its challenge and goes. Rounds are spaced so that the
// newcomer's own answers stay under the link's limit on authentication attempts per minute.

#include "host/server/WebSocketServer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/RawWebSocketClient.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <QtNetwork/QHostAddress>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace corvane::host_test {

struct ChurnScenario {
    // A paired phone that stays for the whole run.
    QHostAddress paired;
    QHostAddress churner;
    std::vector<QHostAddress> squatters;
    QHostAddress newcomer;
    int attempts = 15;
    std::chrono::seconds spacing{7};
    int placesPerSquatter = 3;
    // At most this many connections of the churner per round.
    int churnPerRound = 30;
};

struct ChurnOutcome {
    int refused = 0;
    int churned = 0;
    // The newcomer's failures, each with what failed.
    std::vector<std::string> failures;
};

// Waits until every client has been answered: switched protocols or closed.
inline void waitForAnswers(const std::vector<std::unique_ptr<RawWebSocketClient>>& clients) {
    waitUntil(
        [&] {
            return std::ranges::all_of(clients,
                                       [](const auto& client) { return client->isUpgraded() || client->isClosed(); });
        },
        std::chrono::seconds{30});
}

inline ChurnOutcome pairUnderChurn(WebSocketServer& server, SimulatedClock& clock, const ChurnScenario& scenario) {
    ChurnOutcome outcome;
    const std::uint16_t port = server.port();
    RawWebSocketClient paired(scenario.paired);
    if (!paired.connectTo(port) || !paired.authenticate(server.pairingCode())) {
        outcome.refused = scenario.attempts;
        outcome.failures.push_back("the paired phone could not pair");
        return outcome;
    }
    std::vector<std::vector<std::unique_ptr<RawWebSocketClient>>> squatting(scenario.squatters.size());
    for (int attempt = 0; attempt < scenario.attempts; ++attempt) {
        clock.advance(scenario.spacing);
        // The squatters take their places again.
        std::vector<std::unique_ptr<RawWebSocketClient>> opening;
        for (std::size_t index = 0; index < scenario.squatters.size(); ++index) {
            std::erase_if(squatting[index], [](const auto& client) { return client->isClosed(); });
            const int missing = scenario.placesPerSquatter - static_cast<int>(squatting[index].size());
            for (int place = 0; place < missing; ++place) {
                auto client = std::make_unique<RawWebSocketClient>(scenario.squatters[index]);
                client->startConnecting(port);
                squatting[index].push_back(std::move(client));
            }
        }
        for (auto& clients : squatting) waitForAnswers(clients);
        // The churner uses its window up.
        for (int round = 0; round < scenario.churnPerRound; ++round) {
            RawWebSocketClient churn(scenario.churner);
            if (!churn.connectTo(port) || !churn.waitForUpgrade()) break;
            ++outcome.churned;
            churn.socket().abort();
        }
        // The newcomer pairs and goes.
        RawWebSocketClient newcomer(scenario.newcomer);
        std::string failure;
        if (!newcomer.connectTo(port) || !newcomer.waitForUpgrade()) {
            failure = "refused";
        } else if (!newcomer.authenticate(server.pairingCode())) {
            failure = "not authenticated";
        }
        if (!failure.empty()) {
            ++outcome.refused;
            outcome.failures.push_back("attempt " + std::to_string(attempt + 1) + ": " + failure);
        }
        newcomer.socket().abort();
        waitUntil([&] { return server.connectedClientCount() <= 1; }, std::chrono::seconds{30});
    }
    return outcome;
}

}  // namespace corvane::host_test
