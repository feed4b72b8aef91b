#pragma once

#include "host/external/TTSError.h"
#include "host/platform/audio/SoundPlayback.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QLoggingCategory>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class Clock;

// The wait of a speech provider for its sound: it returns when the sound ended and never
// hangs a press, since a sound still playing long past what its text needs is stopped. That
// happens: speech-dispatcher without a working sound output says "speaking" for ever.
class SpeechPlayback {
public:
    // What the start of the sound is given, before it returns, to report its end.
    using Start = std::function<std::unique_ptr<SoundPlayback>(PlaybackEndCallback ended)>;
    // The provider's log category, for a sound cut short after it started.
    using LogCategory = const QLoggingCategory& (*)();

    // How long the sound of a text may play: a margin for starting and a slow reading pace for
    // each character, divided by the speed (speeds under a quarter count as a quarter).
    static std::chrono::milliseconds allowance(std::size_t characters, std::optional<double> speed);

    // Starts the sound and waits for its end, at most `allowance`. A sound that could not
    // start or ran out of time fails with `audioPlaybackFailed`; one cut short by an error
    // after it started counts as played (part of it was heard), as does one that a newer
    // sound stopped.
    static QCoro::Task<std::expected<void, TTSError>> play(Clock& clock, std::chrono::milliseconds allowance,
                                                           LogCategory log, Start start);

private:
    struct Ending;
};

}  // namespace corvane
