#include "host/platform/speech/QtSpeechSynthesizer.h"

#include <QtTextToSpeech/QTextToSpeech>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

const QString engineName = QStringLiteral("speechd");

// speech-dispatcher's espeak-ng module speaks 170 words a minute at the normal rate, 80 at the
// slowest and 449 at the fastest, linearly on either side of the normal rate.
constexpr double slowestSpeed = 80.0 / 170.0;
constexpr double fastestSpeed = 449.0 / 170.0;

std::unique_ptr<QTextToSpeech> makeEngine() { return std::make_unique<QTextToSpeech>(engineName); }

// An engine that could not reach speech-dispatcher cannot speak; one whose locale or voice
// could not be set up still can, with speech-dispatcher's defaults.
bool isConnected(const QTextToSpeech& engine) {
    return !(engine.state() == QTextToSpeech::Error &&
             engine.errorReason() == QTextToSpeech::ErrorReason::Initialization);
}

void selectVoice(QTextToSpeech& engine, const SpeechVoice& wanted) {
    const QLocale locale(QString::fromStdString(wanted.locale));
    if (engine.locale() != locale) engine.setLocale(locale);
    const QString name = QString::fromStdString(wanted.name);
    for (const QVoice& voice : engine.availableVoices()) {
        if (voice.name() == name) {
            engine.setVoice(voice);
            return;
        }
    }
}

}  // namespace

// One utterance, on an engine of its own: speech-dispatcher's state changes reach every engine
// of the process, so only one may speak at a time.
class QtSpeechSynthesizer::Speech final : public SoundPlayback {
public:
    Speech(QtSpeechSynthesizer& owner, PlaybackEndCallback ended)
        : owner_(&owner), engine_(makeEngine()), notice_(std::move(ended)) {}

    ~Speech() override {
        notice_.cancel();
        if (owner_ && owner_->current_ == this) owner_->current_ = nullptr;
        if (!ended_) engine_->stop();
    }

    void start(const Utterance& utterance) {
        if (!isConnected(*engine_)) return end(PlaybackEnd::failedToStart(engine_->errorString().toStdString()));
        const QString text = QString::fromStdString(utterance.text);
        // speech-dispatcher reports nothing for a text without anything to say.
        if (text.trimmed().isEmpty()) return end(PlaybackEnd::finished());
        if (utterance.voice) selectVoice(*engine_, *utterance.voice);
        if (utterance.speed) engine_->setRate(rateFor(*utterance.speed));

        QObject::connect(engine_.get(), &QTextToSpeech::stateChanged, engine_.get(),
                         [this](QTextToSpeech::State state) { stateChanged(state); });
        QObject::connect(engine_.get(), &QTextToSpeech::errorOccurred, engine_.get(),
                         [this](QTextToSpeech::ErrorReason, const QString& message) {
                             end(speaking_ ? PlaybackEnd::failedWhilePlaying(message.toStdString())
                                           : PlaybackEnd::failedToStart(message.toStdString()));
                         });
        engine_->say(text);
    }

    void stop() {
        engine_->stop();
        end(PlaybackEnd::stopped());
    }

    void detach() { owner_ = nullptr; }

private:
    void stateChanged(QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking) speaking_ = true;
        // A "ready" before this text began speaking is the end of an earlier one.
        else if (state == QTextToSpeech::Ready && speaking_) end(PlaybackEnd::finished());
    }

    void end(PlaybackEnd end) {
        if (ended_) return;
        ended_ = true;
        engine_->disconnect();
        if (!owner_) return;
        if (owner_->current_ == this) owner_->current_ = nullptr;
        notice_.post(owner_->relay_, std::move(end));
    }

    QtSpeechSynthesizer* owner_;
    std::unique_ptr<QTextToSpeech> engine_;
    PlaybackEndNotice notice_;
    bool speaking_ = false;
    bool ended_ = false;
};

QtSpeechSynthesizer::QtSpeechSynthesizer() = default;

QtSpeechSynthesizer::~QtSpeechSynthesizer() {
    if (current_) current_->detach();
}

std::vector<SpeechVoice> QtSpeechSynthesizer::voices() {
    // The engine lists the voices of one locale at a time; the user's own locale comes first.
    const auto engine = makeEngine();
    if (!isConnected(*engine)) return {};
    QList<QLocale> locales = engine->availableLocales();
    const auto own = std::find(locales.begin(), locales.end(), engine->locale());
    if (own != locales.end()) std::rotate(locales.begin(), own, own + 1);

    std::vector<SpeechVoice> voices;
    for (const QLocale& locale : locales) {
        engine->setLocale(locale);
        for (const QVoice& voice : engine->availableVoices()) {
            voices.push_back({voice.name().toStdString(), locale.name().toStdString()});
        }
    }
    return voices;
}

std::unique_ptr<SoundPlayback> QtSpeechSynthesizer::speak(Utterance utterance, PlaybackEndCallback ended) {
    if (current_) current_->stop();
    auto speech = std::make_unique<Speech>(*this, std::move(ended));
    current_ = speech.get();
    speech->start(utterance);
    return speech;
}

double QtSpeechSynthesizer::rateFor(double speed) {
    if (std::isnan(speed)) return 0.0;
    const double rate = speed >= 1.0 ? (speed - 1.0) / (fastestSpeed - 1.0) : (speed - 1.0) / (1.0 - slowestSpeed);
    return std::clamp(rate, -1.0, 1.0);
}

}  // namespace corvane
