#pragma once

#include "host/platform/audio/SoundPlayback.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// The sound output behind the simulated speech synthesizer and audio player: it records what
// was started and keeps the sound "playing" until the test ends it. Ends are reported at once,
// from inside the call that causes them. Like the desktop's, it plays one sound at a time.
template <class Request>
class SimulatedSoundOutput {
public:
    SimulatedSoundOutput() = default;
    SimulatedSoundOutput(const SimulatedSoundOutput&) = delete;
    SimulatedSoundOutput& operator=(const SimulatedSoundOutput&) = delete;
    ~SimulatedSoundOutput() {
        if (current_) current_->detach();
    }

    // Every sound started, in order.
    const std::vector<Request>& started() const { return started_; }
    // Whether a sound plays now: started, not ended and its handle not destroyed.
    bool isPlaying() const { return current_ != nullptr; }
    // Sounds whose handle was destroyed while they played.
    int cancelledCount() const { return cancelled_; }

    // Ends the sound that plays now, if any.
    void end(PlaybackEnd end) {
        if (current_) std::exchange(current_, nullptr)->report(std::move(end));
    }
    // The next sound ends this way as soon as it starts.
    void endNextAtStart(PlaybackEnd end) { nextStartEnd_ = std::move(end); }

protected:
    std::unique_ptr<SoundPlayback> start(Request request, PlaybackEndCallback ended) {
        end(PlaybackEnd::stopped());
        started_.push_back(std::move(request));
        auto sound = std::make_unique<Sound>(*this, std::move(ended));
        current_ = sound.get();
        if (nextStartEnd_) end(*std::exchange(nextStartEnd_, std::nullopt));
        return sound;
    }

private:
    class Sound final : public SoundPlayback {
    public:
        Sound(SimulatedSoundOutput& output, PlaybackEndCallback ended) : output_(&output), ended_(std::move(ended)) {}
        ~Sound() override {
            if (output_ && output_->current_ == this) {
                output_->current_ = nullptr;
                ++output_->cancelled_;
            }
        }
        void report(PlaybackEnd end) {
            if (PlaybackEndCallback deliver = std::exchange(ended_, nullptr)) deliver(std::move(end));
        }
        void detach() { output_ = nullptr; }

    private:
        SimulatedSoundOutput* output_;
        PlaybackEndCallback ended_;
    };

    std::vector<Request> started_;
    Sound* current_ = nullptr;
    int cancelled_ = 0;
    std::optional<PlaybackEnd> nextStartEnd_;
};

}  // namespace corvane
