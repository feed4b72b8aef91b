#pragma once

#include "host/platform/speech/SpeechSynthesizer.h"
#include "tests/host/support/simulated/SimulatedSoundOutput.h"

namespace corvane {

// A speech synthesizer for tests: the voices are the test's, every utterance is recorded, and
// an utterance speaks until the test ends it.
class SimulatedSpeechSynthesizer final : public SpeechSynthesizer,
                                         public SimulatedSoundOutput<SpeechSynthesizer::Utterance> {
public:
    void setVoices(std::vector<SpeechVoice> voices) { voices_ = std::move(voices); }

    QCoro::Task<std::vector<SpeechVoice>> voices() override { co_return voices_; }
    std::unique_ptr<SoundPlayback> speak(Utterance utterance, PlaybackEndCallback ended) override {
        return start(std::move(utterance), std::move(ended));
    }

private:
    std::vector<SpeechVoice> voices_;
};

}  // namespace corvane
