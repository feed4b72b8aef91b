#pragma once

#include "host/platform/audio/AudioPlayer.h"

#include <QtCore/QObject>

namespace corvane {

// Audio through GStreamer's playbin, which detects the format and decodes it (MP3 through the
// good plugins), on ALSA's default output. A clip counts as started once the pipeline plays:
// bytes it cannot recognise or decode and an output it cannot open fail before that.
class GStreamerAudioPlayer final : public AudioPlayer {
public:
    GStreamerAudioPlayer();
    ~GStreamerAudioPlayer() override;

    std::unique_ptr<SoundPlayback> play(QByteArray audio, PlaybackEndCallback ended) override;

private:
    class Clip;

    Clip* current_ = nullptr;
    // Where the ends are delivered from.
    QObject relay_;
};

}  // namespace corvane
