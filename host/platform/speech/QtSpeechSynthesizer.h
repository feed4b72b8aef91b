#pragma once

#include "host/platform/speech/SpeechSynthesizer.h"

#include <QtCore/QObject>
#include <QtCore/QThreadPool>

#include <memory>

namespace corvane {

// The system's speech through QtTextToSpeech over speech-dispatcher (which speaks with
// espeak-ng, or whichever synthesizer its configuration names). The engine connects to the
// user's speech-dispatcher (SPEECHD_ADDRESS, or the session's own, started on demand); each
// utterance gets an engine of its own, so a restarted speech-dispatcher is found again. Engines
// are made, and voices listed, on a worker thread: reaching speech-dispatcher (or finding that
// it cannot be reached) takes the event loop's thread no time.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
public:
    QtSpeechSynthesizer();
    ~QtSpeechSynthesizer() override;

    QCoro::Task<std::vector<SpeechVoice>> voices() override;
    std::unique_ptr<SoundPlayback> speak(Utterance utterance, PlaybackEndCallback ended) override;

    // The engine's rate (-1 slowest, 0 normal, 1 fastest) for a factor of the normal speed.
    static double rateFor(double speed);

private:
    class Speech;

    Speech* current_ = nullptr;
    // Where the ends and the engines made are delivered from.
    QObject relay_;
    QThreadPool worker_;
};

}  // namespace corvane
