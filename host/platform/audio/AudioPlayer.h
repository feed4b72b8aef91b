#pragma once

#include "host/platform/audio/SoundPlayback.h"

#include <QtCore/QByteArray>

#include <memory>

namespace corvane {

// Plays encoded audio (MP3 and the other usual formats, told apart by their bytes) on the
// desktop's sound output. It plays one clip at a time: starting a new one stops the one still
// playing, whose end is reported as `stopped`.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Starts playing. `ended` is told when the clip finished, was stopped or failed: bytes
    // that are no audio it can decode, or a sound output it cannot open, fail to start.
    [[nodiscard]] virtual std::unique_ptr<SoundPlayback> play(QByteArray audio, PlaybackEndCallback ended) = 0;
};

}  // namespace corvane
