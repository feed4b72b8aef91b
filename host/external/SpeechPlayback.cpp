#include "host/external/SpeechPlayback.h"

#include "host/platform/time/Clock.h"

#include <coroutine>
#include <utility>

namespace corvane {

namespace {

constexpr std::chrono::milliseconds startMargin{10'000};
// Speech is read at about 15 characters a second (67 ms each); this is less than half that.
constexpr std::chrono::milliseconds perCharacter{150};
constexpr double slowestCountedSpeed = 0.25;

// The end of a sound, or of its time: whichever comes first settles it and resumes the wait.
struct Ending {
    // Inside: absent when the time ran out.
    std::optional<std::optional<PlaybackEnd>> outcome;
    std::coroutine_handle<> waiting;

    void settle(std::optional<PlaybackEnd> end) {
        if (outcome) return;
        outcome = std::move(end);
        if (waiting) std::exchange(waiting, {}).resume();
    }
};

struct Settled {
    std::shared_ptr<Ending> ending;

    bool await_ready() const noexcept { return ending->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { ending->waiting = handle; }
    std::optional<PlaybackEnd> await_resume() const { return *ending->outcome; }
};

}  // namespace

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

    const std::optional<PlaybackEnd> end = co_await Settled{ending};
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
