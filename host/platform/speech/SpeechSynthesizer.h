#pragma once

#include "host/platform/audio/SoundPlayback.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One of the system's installed speech voices.
struct SpeechVoice {
    std::string name;
    // The voice's language, as the engine names it ("en_US").
    std::string locale;

    bool operator==(const SpeechVoice&) const = default;
};

// The system's speech synthesizer. It speaks one text at a time: starting a new one stops the
// one still speaking, whose end is reported as `stopped`.
class SpeechSynthesizer {
public:
    struct Utterance {
        std::string text;
        // Absent: the system's default voice.
        std::optional<SpeechVoice> voice;
        // A factor of the engine's normal speed (2.0 twice as fast); absent: the normal speed.
        std::optional<double> speed;

        bool operator==(const Utterance&) const = default;
    };

    virtual ~SpeechSynthesizer() = default;

    // The installed voices, in the order the system lists them. The object must outlive the
    // returned task.
    virtual QCoro::Task<std::vector<SpeechVoice>> voices() = 0;
    // Starts speaking. `ended` is told when the speech finished, was stopped or failed; an
    // engine that is "speaking" for ever is the caller's to bound.
    [[nodiscard]] virtual std::unique_ptr<SoundPlayback> speak(Utterance utterance, PlaybackEndCallback ended) = 0;
};

}  // namespace corvane
