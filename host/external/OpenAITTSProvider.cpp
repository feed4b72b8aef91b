/*
 * Speaks a text by posting it to /v1/audio/speech and playing the audio bytes of the reply.
 * speak() shortens over-long input, writes the JSON body, sends it and plays the body of a status
 * 200 reply; a failure at one step returns at once and skips the later ones. The task ends after
 * playback, not after the download, and uses the provider's members across its awaits, so the
 * provider must outlive it.
 */
#include "host/external/OpenAITTSProvider.h"

#include "core/model/GraphemeText.h"
#include "host/external/HttpTransportError.h"
#include "host/external/JSONRequestBody.h"
#include "host/external/ReplyText.h"
#include "host/external/SpeechPlayback.h"
#include "host/platform/audio/AudioPlayer.h"
#include "host/platform/http/HttpClient.h"

#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcOpenAITTS, "corvane.OpenAITTS")

constexpr const char* model = "tts-1";
constexpr const char* defaultVoice = "nova";
constexpr double defaultSpeed = 1.0;
constexpr const char* ellipsis = "...";
// Must match the length of the ellipsis text, since requestInput reserves this many characters for
// it.
constexpr std::size_t ellipsisLength = 3;

// The text itself when it fits, else its start and "...", `maxInputLength` characters in all.
std::string requestInput(std::string text) {
    // Counted in characters as GraphemeText sees them, not bytes. A text exactly at the limit is
    // sent whole; with a limit of 10, a text of 12 would keep 7 and gain the three dots.
    const std::size_t characters = GraphemeText::characterCount(text);
    if (characters <= OpenAITTSProvider::maxInputLength) return text;
    qCInfo(lcOpenAITTS, "Truncated TTS input from %zu to %zu chars", characters, OpenAITTSProvider::maxInputLength);
    return std::string(GraphemeText::prefix(text, OpenAITTSProvider::maxInputLength - ellipsisLength)) + ellipsis;
}

}  // namespace

OpenAITTSProvider::OpenAITTSProvider(std::string apiKey, HttpClient& http, Clock& clock, AudioPlayer& player,
                                     const QUrl& apiHost)
    : apiKey_(std::move(apiKey)),
      endpoint_(apiHost.resolved(QUrl(QStringLiteral("/v1/audio/speech")))),
      http_(http),
      clock_(clock),
      player_(player) {}

QCoro::Task<TTSResult> OpenAITTSProvider::speak(std::string text, std::optional<std::string> voice,
                                                std::optional<double> speed) const {
    const std::string input = requestInput(std::move(text));
    // The default replaces an absent voice only; a voice that is given goes out as it is.
    const std::string voiceSent = voice.value_or(defaultVoice);
    auto body =
        JSONRequestBody(
            nlohmann::ordered_json{
                {"model", model}, {"input", input}, {"voice", voiceSent}, {"speed", speed.value_or(defaultSpeed)}})
            .write();
    if (!body) co_return std::unexpected(TTSFailure::JSONError{std::move(body.error())});

    // Taken from the shortened input, because the playback allowance below must fit what is really
    // spoken.
    const std::size_t inputCharacters = GraphemeText::characterCount(input);
    qCInfo(lcOpenAITTS, "Requesting TTS: %zu chars, voice: %s", inputCharacters, voiceSent.c_str());
    // Sent once, to the service alone (no redirect is followed), bounded by an idle time-out.
    HttpRequest request;
    request.url = endpoint_;
    request.headers = {{"Authorization", "Bearer " + QByteArray::fromStdString(apiKey_)},
                       {"Content-Type", "application/json"}};
    auto sending = http_.send(apiPost(std::move(request), std::move(*body), requestTimeout));
    const HttpResult reply = co_await std::move(sending);
    // Split off first so that this kind gets its own wording; the remaining transport failures are
    // passed on in the next step.
    if (!reply && reply.error().kind == HttpFailure::Kind::invalidURL) {
        co_return std::unexpected(TTSError::networkError("Invalid response from OpenAI TTS API"));
    }
    if (!reply) co_return std::unexpected(HttpTransportError::from(reply.error()));
    if (reply->status != 200) {
        // The key is taken out before the text reaches either the log or the caller.
        const std::string message = ReplyText::withoutSecret(ReplyText::ofErrorBody(reply->body), apiKey_);
        qCCritical(lcOpenAITTS, "OpenAI TTS error %d: %s", reply->status, message.c_str());
        co_return std::unexpected(TTSError::apiError(reply->status, message));
    }

    // Kept in a local because the lambda below captures it by reference; it lives in the
    // coroutine's frame until playback has been awaited.
    const QByteArray audio = reply->body;
    auto played =
        co_await SpeechPlayback::play(clock_, SpeechPlayback::allowance(inputCharacters, speed), lcOpenAITTS,
                                      [&](PlaybackEndCallback ended) { return player_.play(audio, std::move(ended)); });
    if (!played) co_return std::unexpected(played.error());
    co_return {};
}

}  // namespace corvane
