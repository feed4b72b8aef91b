#include "host/platform/audio/SoundPlayback.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <utility>

namespace corvane {

void PlaybackEndNotice::post(QObject& context, PlaybackEnd end) {
    if (!*callback_) return;
    QMetaObject::invokeMethod(
        &context,
        [callback = callback_, end = std::move(end)] {
            // Taken out first: the call may destroy the handle that holds this notice.
            if (PlaybackEndCallback deliver = std::exchange(*callback, nullptr)) deliver(end);
        },
        Qt::QueuedConnection);
}

}  // namespace corvane
