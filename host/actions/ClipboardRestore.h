#pragma once

#include "host/platform/base/QueuedWake.h"
#include "host/platform/clipboard/Clipboard.h"
#include "host/platform/time/Clock.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The user's contents of one of the desktop's clipboards while a pasted text stands in for
// them: saved before the text is written, and written back once the paste has fetched the text.
//
// The paste's program takes the text from us when it handles the keys, which may be well after
// they were sent (it, or the host, may be busy), so the time is counted from its fetch, not from
// the keys. A paste that comes before the restore saves nothing new: it reuses the saved
// contents while its predecessor's text is still on the clipboard, so overlapping pastes end
// with the user's own contents. The restore is skipped when another program wrote the
// clipboard meanwhile, since that is now the user's. Used from the main thread.
class ClipboardRestore {
public:
    // The user's contents come back this long after the last fetch of the text (a program may
    // take several formats, one after the other) ...
    static constexpr std::chrono::milliseconds afterFetch{500};
    // ... or this long after the paste when nobody fetched it: the window ignored the keys, or
    // the desktop cannot tell.
    static constexpr std::chrono::milliseconds withoutFetch{5000};
    // A restore that comes this much later than due found the event loop stalled: requests for
    // the text may be queued behind it, so it waits once more.
    static constexpr std::chrono::milliseconds stallTolerance{100};

    ClipboardRestore(Clipboard& clipboard, Clock& clock);
    ~ClipboardRestore();
    ClipboardRestore(const ClipboardRestore&) = delete;
    ClipboardRestore& operator=(const ClipboardRestore&) = delete;

    // Saves the user's contents and writes the text in their place. False when the clipboard
    // could not be written; the user's contents are then back.
    bool replaceWith(const ClipboardSnapshot& text);
    // The paste's keys went out: the user's contents come back after the fetch.
    void pasted();
    // The paste's keys could not be sent: the user's contents come back at once.
    void putBackNow();
    // Returns once the pasted text was fetched, or after `bound`: at once when it was fetched
    // already or no paste is pending. A terminal takes a paste's text from us while it handles
    // the keys that follow, so a key meant to come after the text waits for this.
    QCoro::Task<void> untilFetched(std::chrono::milliseconds bound);

    // Whether user's contents wait to come back.
    bool pending() const { return pending_.has_value(); }
    // Whether the clipboard can be set while another program has the focus.
    bool writable() const { return clipboard_.writable(); }

private:
    struct Pending {
        ClipboardSnapshot saved;
        std::uint64_t changeCountAfterWrite = 0;
        std::optional<Clock::MonotonicTime> lastFetch;
        // Set once the paste went out.
        std::optional<Clock::MonotonicTime> due;
        bool waitedOutStall = false;
    };

    ClipboardSnapshot takeUsersContents();
    void fetched(std::uint64_t write);
    void scheduleRestore(Clock::MonotonicTime due);
    void restoreWhenDue();
    void restore();
    void putBack(const ClipboardSnapshot& saved);
    void wakeFetchWaits();

    Clipboard& clipboard_;
    Clock& clock_;
    std::optional<Pending> pending_;
    // Tells our writes apart, so that a late fetch of an earlier text counts for nothing.
    std::uint64_t writes_ = 0;
    std::unique_ptr<ScheduledCall> restoreCall_;
    std::vector<std::shared_ptr<QueuedWake>> fetchWaits_;
    // Fetch notices may still be on their way when this object goes.
    std::shared_ptr<ClipboardRestore*> self_;
};

}  // namespace corvane
