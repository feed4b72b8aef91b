#pragma once

// What the speech providers' tests share: a simulated clock for the bound on a speech's
// length, and ways to start a speech and see where it stands.

#include "host/external/TTSProvider.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <ostream>

namespace corvane {

inline void PrintTo(const TTSFailure& failure, std::ostream* out) { *out << failure.describe(); }

}  // namespace corvane

namespace corvane::host_test {

class SpeechProviderFixture : public ::testing::Test {
protected:
    SimulatedClock clock;

    // Starts a speech; the test waits for the state it needs.
    static QCoro::Task<TTSResult> start(const TTSProvider& provider, std::string text,
                                        std::optional<std::string> voice = std::nullopt,
                                        std::optional<double> speed = std::nullopt) {
        return provider.speak(std::move(text), std::move(voice), speed);
    }
    // Whether a speech has returned, once the event loop has taken up what is queued now: the end
    // of a sound reaches the waiting speech from there.
    static bool hasReturned(QCoro::Task<TTSResult>& speech) {
        QCoreApplication::sendPostedEvents();
        return speech.isReady();
    }
    // The result of a speech that has returned; fails the test when it still waits.
    static TTSResult resultOf(QCoro::Task<TTSResult>& speech) {
        if (!hasReturned(speech)) {
            ADD_FAILURE() << "the speech has not returned";
            return std::unexpected(TTSError::notConfigured());
        }
        return run(std::move(speech));
    }
};

}  // namespace corvane::host_test
