#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace corvane {

// How a sound that the host started (spoken text or an audio clip) ended.
struct PlaybackEnd {
    enum class Kind {
        // Played to its end.
        finished,
        // Stopped early because a newer sound took its place.
        stopped,
        // Nothing was heard: the data, the engine or the sound output refused it.
        failedToStart,
        // An error cut it short after it had started.
        failedWhilePlaying,
    };

    Kind kind = Kind::finished;
    // Why it failed; empty for the other kinds.
    std::string message;

    bool operator==(const PlaybackEnd&) const = default;

    static PlaybackEnd finished() { return {Kind::finished, {}}; }
    static PlaybackEnd stopped() { return {Kind::stopped, {}}; }
    static PlaybackEnd failedToStart(std::string message) { return {Kind::failedToStart, std::move(message)}; }
    static PlaybackEnd failedWhilePlaying(std::string message) {
        return {Kind::failedWhilePlaying, std::move(message)};
    }
};

// Told once how a sound ended, on the main thread.
using PlaybackEndCallback = std::function<void(PlaybackEnd)>;

// A sound being played. Destroying the handle stops the sound, and its end is then never
// reported; the end callback may destroy the handle.
class SoundPlayback {
public:
    virtual ~SoundPlayback() = default;
};

// The end callback of one sound as the desktop players keep it: the end is delivered from the
// event loop, never from inside the call that noticed it (which may be the player's own
// start), and not at all once the sound's handle cancels it.
class PlaybackEndNotice {
public:
    explicit PlaybackEndNotice(PlaybackEndCallback callback)
        : callback_(std::make_shared<PlaybackEndCallback>(std::move(callback))) {}

    // Queues the delivery on `context`'s thread; a second end of the same sound is dropped.
    void post(QObject& context, PlaybackEnd end);
    void cancel() { *callback_ = nullptr; }

private:
    std::shared_ptr<PlaybackEndCallback> callback_;
};

}  // namespace corvane
