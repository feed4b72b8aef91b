#include "host/external/SpeechPlayback.h"

#include "host/platform/base/QueuedWake.h"
#include "host/platform/time/Clock.h"

#include <utility>

namespace corvane {

namespace {

constexpr std::chrono::milliseconds startMargin{10'000};
// Speech is read at about 15 characters a second (67 ms each); this is less than half that.
constexpr std::chrono::milliseconds perCharacter{150};
constexpr double slowestCountedSpeed = 0.25;

}  // namespace

// The end of a sound, or of its time: whichever comes first settles it. The waiting coroutine
// resumes from the event loop: resumed inside the callback that settled it, it would end and
// destroy the sound (or the deadline) whose callback still runs.
struct SpeechPlayback::Ending {
    // Inside: absent when the time ran out.
    std::optional<std::optional<PlaybackEnd>> outcome;
    std::shared_ptr<QueuedWake> settled = QueuedWake::make();

    void settle(std::optional<PlaybackEnd> end) {
        if (outcome) return;
        outcome = std::move(end);
        settled->wake();
    }
};

std::chrono::milliseconds SpeechPlayback::allowance(std::size_t characters, std::optional<double> speed) {
    double factor = speed.value_or(1.0);
    // NaN too.
    if (!(factor >= slowestCountedSpeed)) factor = slowestCountedSpeed;
    const double reading = static_cast<double>(characters) * static_cast<double>(perCharacter.count()) / factor;
    return startMargin + std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(reading));
}

QCoro::Task<std::expected<void, TTSError>> SpeechPlayback::play(Clock& clock, std::chrono::milliseconds allowance,
                                                                LogCategory log, Start start) {
    auto ending = std::make_shared<Ending>();
    const std::unique_ptr<ScheduledCall> deadline =
        clock.schedule(allowance, [ending] { ending->settle(std::nullopt); });
    const std::unique_ptr<SoundPlayback> sound = start([ending](PlaybackEnd end) { ending->settle(std::move(end)); });

    QueuedWake::Awaiter settled{ending->settled};
    co_await settled;
    const std::optional<PlaybackEnd> end = *ending->outcome;
    if (!end) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(allowance).count();
        co_return std::unexpected(TTSError::audioPlaybackFailed(
            "the speech was still playing after " + std::to_string(seconds) + " s, long past what the text needs"));
    }
    switch (end->kind) {
        case PlaybackEnd::Kind::finished:
        case PlaybackEnd::Kind::stopped: co_return {};
        case PlaybackEnd::Kind::failedWhilePlaying:
            qCWarning(log, "Playback ended early: %s", end->message.c_str());
            co_return {};
        case PlaybackEnd::Kind::failedToStart: break;
    }
    co_return std::unexpected(TTSError::audioPlaybackFailed(end->message));
}

}  // namespace corvane
