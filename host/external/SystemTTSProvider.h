#pragma once

#include "host/external/TTSProvider.h"
#include "host/platform/speech/SpeechSynthesizer.h"

#include <vector>

namespace corvane {

class Clock;

// Speech with the system's speech synthesizer.
class SystemTTSProvider final : public TTSProvider {
public:
    SystemTTSProvider(SpeechSynthesizer& synthesizer, Clock& clock);

    std::string_view name() const override { return "System TTS"; }

    // A voice is the first installed one whose name contains the given text, compared without
    // case under the user's locale; without a match the default voice speaks. It fails only
    // when the speech could not start or never ended.
    QCoro::Task<TTSResult> speak(std::string text, std::optional<std::string> voice,
                                 std::optional<double> speed) const override;

    // The voice chosen for a name, in the order the system lists them.
    static std::optional<SpeechVoice> matchingVoice(const std::vector<SpeechVoice>& installed, const std::string& name);

private:
    SpeechSynthesizer& synthesizer_;
    Clock& clock_;
};

}  // namespace corvane
