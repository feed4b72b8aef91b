#pragma once

#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvane::host_test {

// The desktop's sound output for one test, with no sound card: HOME is a temporary folder
// whose .asoundrc makes ALSA's default output write what is played to a WAV file (a "file"
// plugin over "null", which also plays at once instead of in real time). ALSA keeps the
// configuration it read in a process until its list of configuration files changes: while
// the object lives, that list names this home's .asoundrc, so each test gets its own output
// (or a broken one) even when one process runs many tests.
class SoundCapture {
public:
    struct Measure {
        double seconds = 0;
        // Without the silences: what was heard.
        double audibleSeconds = 0;
        // Of the audible part.
        double rmsAmplitude = 0;
    };

    SoundCapture();
    ~SoundCapture();
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    const TemporaryHome& home() const { return home_; }
    QString capturedFile() const { return home_.filePath(QStringLiteral("played.wav")); }
    // What was played last, as sox measures it: absent when nothing was.
    std::optional<Measure> measure() const;
    // Points ALSA's default output at a device that cannot be opened.
    void breakOutput() const;

private:
    TemporaryHome home_;
    std::optional<QByteArray> previousConfigPath_;
};

// Tests of the desktop's sound: they run where scripts/with-test-services set up the test
// desktop (always in CI), and skip elsewhere.
class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("CORVANE_TEST_DESKTOP")) {
            GTEST_SKIP() << "needs the test desktop: run under scripts/with-test-services";
        }
    }
};

}  // namespace corvane::host_test
