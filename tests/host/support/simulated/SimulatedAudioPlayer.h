#pragma once

#include "host/platform/audio/AudioPlayer.h"
#include "tests/host/support/simulated/SimulatedSoundOutput.h"

namespace corvane {

// An audio player for tests: every clip's bytes are recorded, and a clip plays until the test
// ends it.
class SimulatedAudioPlayer final : public AudioPlayer, public SimulatedSoundOutput<QByteArray> {
public:
    std::unique_ptr<SoundPlayback> play(QByteArray audio, PlaybackEndCallback ended) override {
        return start(std::move(audio), std::move(ended));
    }
};

}  // namespace corvane
