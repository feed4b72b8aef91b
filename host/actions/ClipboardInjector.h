#pragma once

#include "host/actions/InjectionError.h"
#include "host/actions/KeyboardLane.h"
#include "host/platform/clipboard/Clipboard.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class Clock;
class ScheduledCall;
class WindowLayer;

// Pastes text through the clipboard and puts the user's contents back afterwards.
//
// The user's contents (every format) are saved before the text is written, and restored once,
// half a second after the last paste. An injection that comes within that delay reuses the
// saved contents, so overlapping presses end with the user's own clipboard rather than an
// earlier press's text. The restore is skipped when another program wrote the clipboard in
// the meantime, since that is now the user's. Used from the main thread.
class ClipboardInjector {
public:
    static constexpr std::chrono::milliseconds restoreDelay{500};

    ClipboardInjector(Clipboard& clipboard, WindowLayer& windows, KeyboardLane& keyboard, Clock& clock);
    ~ClipboardInjector();

    // Writes the text (as plain text, or also under the rich-text type) and pastes it into the
    // active window during the press's turn. A paste whose key events cannot be made fails
    // with eventCreationFailed, and the user's contents come back at once.
    QCoro::Task<ActionOutcome> inject(const KeyboardLane::Turn& turn, std::string text, bool plainText);

    // Whether a restore is waiting for its time.
    bool restorePending() const { return pending_.has_value(); }

private:
    struct PendingRestore {
        ClipboardSnapshot saved;
        std::uint64_t changeCountAfterPaste = 0;
        std::chrono::steady_clock::time_point due;
    };

    ClipboardSnapshot takeUsersContents();
    void putBack(const ClipboardSnapshot& saved);
    void restoreWhenDue();
    void restore();

    Clipboard& clipboard_;
    WindowLayer& windows_;
    KeyboardLane& keyboard_;
    Clock& clock_;
    std::optional<PendingRestore> pending_;
    // One call for a run of pastes: when a later paste has moved the restore on, the call is
    // scheduled again for the rest, rather than each paste replacing it.
    std::unique_ptr<ScheduledCall> restoreCall_;
};

}  // namespace corvane
