#pragma once

#include "host/platform/audio/AudioPlayer.h"

#include <QtCore/QObject>

#include <string>

namespace corvane {

// Audio through GStreamer's playbin, which detects the format and decodes it (MP3 through the
// good plugins), on ALSA's default output. A clip counts as started once the pipeline plays:
// bytes it cannot recognise or decode and an output it cannot open fail before that. GStreamer
// is opened at the first clip; when it is not installed, every clip fails to start and says so.
class GStreamerAudioPlayer final : public AudioPlayer {
public:
    // GStreamer as the library of that file name (its application source library).
    explicit GStreamerAudioPlayer(std::string library = "libgstapp-1.0.so.0");
    ~GStreamerAudioPlayer() override;

    std::unique_ptr<SoundPlayback> play(QByteArray audio, PlaybackEndCallback ended) override;

private:
    class Clip;

    std::string library_;
    Clip* current_ = nullptr;
    // Where the ends are delivered from.
    QObject relay_;
};

}  // namespace corvane
