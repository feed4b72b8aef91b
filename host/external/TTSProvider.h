#pragma once

#include "host/external/TTSFailure.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using TTSResult = std::expected<void, TTSFailure>;

// A speech provider: reads a text aloud on the desktop. Providers hold no state of a speech:
// one instance serves any number of calls, and a caller that keeps the instance it was handed
// (through a shared pointer) is unaffected when a newer one replaces it.
class TTSProvider {
public:
    virtual ~TTSProvider() = default;

    // The display name: "OpenAI TTS" or "System TTS".
    virtual std::string_view name() const = 0;

    // Speaks the text and returns once the speech has ended. `voice` names a voice (absent:
    // the provider's default); `speed` is a factor of the normal speed (absent: normal). A
    // speech that is still playing long after the text should have ended is stopped and fails.
    // The provider must outlive the returned task.
    virtual QCoro::Task<TTSResult> speak(std::string text, std::optional<std::string> voice,
                                         std::optional<double> speed) const = 0;
};

}  // namespace corvane
