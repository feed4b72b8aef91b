#include "host/platform/speech/QtSpeechSynthesizer.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThread>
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

// An engine that could not reach speech-dispatcher cannot speak; one whose locale or voice
// could not be set up still can, with speech-dispatcher's defaults.
bool isConnected(const QTextToSpeech& engine) {
    return !(engine.state() == QTextToSpeech::Error &&
             engine.errorReason() == QTextToSpeech::ErrorReason::Initialization);
}

// Connecting to speech-dispatcher, and starting it when the session has none, blocks for a
// moment (most of a second when it cannot be reached): engines are made on the synthesizer's
// worker, never on the event loop. The engine is then the event loop's thread's.
QTextToSpeech* makeEngineFor(QThread* home) {
    auto* engine = new QTextToSpeech(engineName);
    engine->moveToThread(home);
    return engine;
}

// The installed voices, on the worker: the engine lists the voices of one locale at a time; the
// user's own locale comes first.
std::vector<SpeechVoice> listVoices() {
    QTextToSpeech engine(engineName);
    if (!isConnected(engine)) return {};
    QList<QLocale> locales = engine.availableLocales();
    const auto own = std::find(locales.begin(), locales.end(), engine.locale());
    if (own != locales.end()) std::rotate(locales.begin(), own, own + 1);

    std::vector<SpeechVoice> voices;
    for (const QLocale& locale : locales) {
        engine.setLocale(locale);
        for (const QVoice& voice : engine.availableVoices()) {
            voices.push_back({voice.name().toStdString(), locale.name().toStdString()});
        }
    }
    return voices;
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
// of the process, so only one may speak at a time. It starts once its engine has been made.
class QtSpeechSynthesizer::Speech final : public SoundPlayback {
public:
    Speech(QtSpeechSynthesizer& owner, PlaybackEndCallback ended)
        : owner_(&owner), notice_(std::move(ended)), self_(std::make_shared<Speech*>(this)) {}

    ~Speech() override {
        notice_.cancel();
        if (owner_ && owner_->current_ == this) owner_->current_ = nullptr;
        if (engine_ && !ended_) engine_->stop();
    }

    void start(Utterance utterance) {
        utterance_ = std::move(utterance);
        // The engine comes back to the event loop; when this speech has gone meanwhile, it is
        // deleted unused.
        QFuture<QTextToSpeech*> made = QtConcurrent::run(&owner_->worker_, makeEngineFor, QThread::currentThread());
        made.then(&owner_->relay_, [self = std::weak_ptr<Speech*>(self_)](QTextToSpeech* engine) {
            std::unique_ptr<QTextToSpeech> adopted(engine);
            if (const auto speech = self.lock()) (*speech)->speakWith(std::move(adopted));
        });
    }

    void stop() {
        if (engine_) engine_->stop();
        end(PlaybackEnd::stopped());
    }

    void detach() { owner_ = nullptr; }

private:
    void speakWith(std::unique_ptr<QTextToSpeech> engine) {
        // Stopped while the engine was being made.
        if (ended_) return;
        engine_ = std::move(engine);
        if (!isConnected(*engine_)) return end(PlaybackEnd::failedToStart(engine_->errorString().toStdString()));
        const QString text = QString::fromStdString(utterance_.text);
        // speech-dispatcher reports nothing for a text without anything to say.
        if (text.trimmed().isEmpty()) return end(PlaybackEnd::finished());
        if (utterance_.voice) selectVoice(*engine_, *utterance_.voice);
        if (utterance_.speed) engine_->setRate(rateFor(*utterance_.speed));

        QObject::connect(engine_.get(), &QTextToSpeech::stateChanged, engine_.get(),
                         [this](QTextToSpeech::State state) { stateChanged(state); });
        QObject::connect(engine_.get(), &QTextToSpeech::errorOccurred, engine_.get(),
                         [this](QTextToSpeech::ErrorReason, const QString& message) {
                             end(speaking_ ? PlaybackEnd::failedWhilePlaying(message.toStdString())
                                           : PlaybackEnd::failedToStart(message.toStdString()));
                         });
        engine_->say(text);
    }

    void stateChanged(QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking) speaking_ = true;
        // A "ready" before this text began speaking is the end of an earlier one.
        else if (state == QTextToSpeech::Ready && speaking_) end(PlaybackEnd::finished());
    }

    void end(PlaybackEnd end) {
        if (ended_) return;
        ended_ = true;
        if (engine_) engine_->disconnect();
        if (!owner_) return;
        if (owner_->current_ == this) owner_->current_ = nullptr;
        notice_.post(owner_->relay_, std::move(end));
    }

    QtSpeechSynthesizer* owner_;
    Utterance utterance_;
    std::unique_ptr<QTextToSpeech> engine_;
    PlaybackEndNotice notice_;
    // What the engine's arrival finds when the speech has gone.
    std::shared_ptr<Speech*> self_;
    bool speaking_ = false;
    bool ended_ = false;
};

QtSpeechSynthesizer::QtSpeechSynthesizer() {
    // One thread, kept: engines are made one after the other.
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() {
    if (current_) current_->detach();
    worker_.waitForDone();
}

QCoro::Task<std::vector<SpeechVoice>> QtSpeechSynthesizer::voices() {
    QFuture<std::vector<SpeechVoice>> listed = QtConcurrent::run(&worker_, listVoices);
    co_return co_await listed;
}

std::unique_ptr<SoundPlayback> QtSpeechSynthesizer::speak(Utterance utterance, PlaybackEndCallback ended) {
    if (current_) current_->stop();
    auto speech = std::make_unique<Speech>(*this, std::move(ended));
    current_ = speech.get();
    speech->start(std::move(utterance));
    return speech;
}

double QtSpeechSynthesizer::rateFor(double speed) {
    if (std::isnan(speed)) return 0.0;
    const double rate = speed >= 1.0 ? (speed - 1.0) / (fastestSpeed - 1.0) : (speed - 1.0) / (1.0 - slowestSpeed);
    return std::clamp(rate, -1.0, 1.0);
}

}  // namespace corvane
