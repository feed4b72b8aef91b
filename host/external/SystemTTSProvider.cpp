/*
 * Reads text aloud by handing the system synthesizer an utterance and waiting for its end through
 * SpeechPlayback, which also bounds the wait. The installed voices are fetched only when the
 * caller names one, and a name that matches nothing leaves the utterance without a voice. No state
 * changes between calls, so speeches share just the two references, which must outlive the
 * provider.
 */
#include "host/external/SystemTTSProvider.h"

#include "core/model/GraphemeText.h"
#include "host/external/SpeechPlayback.h"

#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcSystemTTS, "corvane.SystemTTS")

}  // namespace

SystemTTSProvider::SystemTTSProvider(SpeechSynthesizer& synthesizer, Clock& clock)
    : synthesizer_(synthesizer), clock_(clock) {}

std::optional<SpeechVoice> SystemTTSProvider::matchingVoice(const std::vector<SpeechVoice>& installed,
                                                            const std::string& name) {
    const QLocale locale = QLocale::system();
    const QString wanted = locale.toLower(QString::fromStdString(name));
    // Both sides are lowered under one locale, so "anna" finds "Anna (Enhanced)". An empty name is
    // contained in every voice name and picks the first installed voice.
    const auto match = std::find_if(installed.begin(), installed.end(), [&](const SpeechVoice& voice) {
        return locale.toLower(QString::fromStdString(voice.name)).contains(wanted);
    });
    if (match == installed.end()) return std::nullopt;
    return *match;
}

QCoro::Task<TTSResult> SystemTTSProvider::speak(std::string text, std::optional<std::string> voice,
                                                std::optional<double> speed) const {
    SpeechSynthesizer::Utterance utterance{std::move(text), std::nullopt, speed};
    if (voice) {
        const std::vector<SpeechVoice> installed = co_await synthesizer_.voices();
        utterance.voice = matchingVoice(installed, *voice);
    }
    // Counted before the utterance is moved away below. 100 characters at speed 2 allow 10 s + 100
    // * 150 ms / 2 = 17.5 s.
    const std::size_t characters = GraphemeText::characterCount(utterance.text);
    qCInfo(lcSystemTTS, "System TTS: %zu chars, voice: %s", characters, voice ? voice->c_str() : "default");

    auto spoken = co_await SpeechPlayback::play(
        clock_, SpeechPlayback::allowance(characters, speed), lcSystemTTS,
        [&](PlaybackEndCallback ended) { return synthesizer_.speak(std::move(utterance), std::move(ended)); });
    if (!spoken) co_return std::unexpected(spoken.error());
    co_return {};
}

}  // namespace corvane
