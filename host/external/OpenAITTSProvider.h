#pragma once

#include "host/external/OpenAILLMProvider.h"
#include "host/external/TTSProvider.h"

#include <QtCore/QUrl>

#include <chrono>
#include <cstddef>

namespace corvane {

class AudioPlayer;
class Clock;
class HttpClient;

// Speech through the OpenAI Audio Speech API: the text goes to the service, and the audio it
// returns (MP3) is played on the desktop's sound output.
class OpenAITTSProvider final : public TTSProvider {
public:
    static constexpr const char* defaultAPIHost = OpenAILLMProvider::defaultAPIHost;
    // The most characters sent in one request.
    static constexpr std::size_t maxInputLength = 4096;
    static constexpr std::chrono::seconds requestTimeout{60};

    // `apiKey` is the resolved key, never empty. `apiHost` (scheme, host and port) is the
    // service's own; only tests point the provider elsewhere.
    OpenAITTSProvider(std::string apiKey, HttpClient& http, Clock& clock, AudioPlayer& player,
                      const QUrl& apiHost = QUrl(QString::fromLatin1(defaultAPIHost)));

    std::string_view name() const override { return "OpenAI TTS"; }
    const std::string& apiKey() const { return apiKey_; }

    // The voice defaults to "nova" and the speed to 1.0; both are sent as given. A text over
    // `maxInputLength` characters is cut to fit, ending in "...". Transport and JSON writer
    // errors are passed on as they are.
    QCoro::Task<TTSResult> speak(std::string text, std::optional<std::string> voice,
                                 std::optional<double> speed) const override;

private:
    std::string apiKey_;
    QUrl endpoint_;
    HttpClient& http_;
    Clock& clock_;
    AudioPlayer& player_;
};

}  // namespace corvane
