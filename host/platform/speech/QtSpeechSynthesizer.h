#pragma once

#include "host/platform/speech/SpeechSynthesizer.h"

#include <QtCore/QObject>

#include <memory>

namespace corvane {

// The system's speech through QtTextToSpeech over speech-dispatcher (which speaks with
// espeak-ng, or whichever synthesizer its configuration names). The engine connects to the
// user's speech-dispatcher (SPEECHD_ADDRESS, or the session's own, started on demand); each
// utterance gets an engine of its own, so a restarted speech-dispatcher is found again.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
public:
    QtSpeechSynthesizer();
    ~QtSpeechSynthesizer() override;

    std::vector<SpeechVoice> voices() override;
    std::unique_ptr<SoundPlayback> speak(Utterance utterance, PlaybackEndCallback ended) override;

    // The engine's rate (-1 slowest, 0 normal, 1 fastest) for a factor of the normal speed.
    static double rateFor(double speed);

private:
    class Speech;

    Speech* current_ = nullptr;
    // Where the ends are delivered from.
    QObject relay_;
};

}  // namespace corvane
