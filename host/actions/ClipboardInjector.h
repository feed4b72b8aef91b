#pragma once

#include "host/actions/ClipboardRestore.h"
#include "host/actions/InjectionError.h"
#include "host/actions/KeyboardLane.h"
#include "host/platform/clipboard/Clipboard.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <string>

namespace corvane {

class Clock;
class WindowLayer;

// Pastes text into the active window and puts the user's contents back afterwards.
//
// The text goes through the clipboard, pasted with Ctrl+V (Ctrl+Shift+V in terminals), or, for
// the xterm family of terminals, which paste no clipboard, through the desktop's selection with
// Shift+Insert. The user's contents (every format) are saved before the text is written and come
// back once the window has fetched the text (see ClipboardRestore). Used from the main thread.
class ClipboardInjector {
public:
    // How long a key that follows a paste waits for the window to fetch the text.
    static constexpr std::chrono::milliseconds fetchWaitBeforeNextKey{1000};

    ClipboardInjector(Clipboard& clipboard, Clipboard& selection, WindowLayer& windows, KeyboardLane& keyboard,
                      Clock& clock);

    // Writes the text (as plain text, or also under the rich-text type) and pastes it into the
    // active window during the press's turn. A paste whose key events cannot be made fails
    // with eventCreationFailed, and the user's contents come back at once.
    QCoro::Task<ActionOutcome> inject(const KeyboardLane::Turn& turn, std::string text, bool plainText);
    // Returns once the window has fetched the text of the last paste, or after
    // `fetchWaitBeforeNextKey`. Terminals of the xterm family fetch it while they already handle
    // the keys that follow, so a Return sent at once could come before the text.
    QCoro::Task<void> untilPasteFetched();

    // Whether the clipboard can be set for a paste into another program's window.
    bool canWrite() const { return clipboard_.writable(); }

    // Whether user's contents wait to come back.
    bool restorePending() const { return clipboard_.pending() || selection_.pending(); }

private:
    ClipboardRestore clipboard_;
    ClipboardRestore selection_;
    ClipboardRestore* lastPaste_ = nullptr;
    WindowLayer& windows_;
    KeyboardLane& keyboard_;
};

}  // namespace corvane
