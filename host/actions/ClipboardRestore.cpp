/*
 * Saves what a clipboard holds, writes the pasted text over it and brings the saved contents back
 * later. replaceWith fills pending_, pasted gives it a due time, and each fetch of the text moves
 * that time on. The timer ends in restoreWhenDue, which either waits again or hands over to
 * restore. The clipboard's change count, noted after our write, tells whether the text is still
 * ours to replace.
 */
#include "host/actions/ClipboardRestore.h"

#include "host/actions/TextInjectionLog.h"

#include <utility>

namespace corvane {

ClipboardRestore::ClipboardRestore(Clipboard& clipboard, Clock& clock)
    : clipboard_(clipboard), clock_(clock), self_(std::make_shared<ClipboardRestore*>(this)) {}

ClipboardRestore::~ClipboardRestore() = default;

bool ClipboardRestore::replaceWith(const ClipboardSnapshot& text) {
    ClipboardSnapshot saved = takeUsersContents();
    const std::uint64_t write = ++writes_;
    const std::weak_ptr<ClipboardRestore*> self = self_;
    // The notice holds only a weak pointer and the write's number, so it does nothing once this
    // object is gone or a newer text was written.
    const bool written = clipboard_.write(text, [self, write] {
        if (const auto alive = self.lock()) (*alive)->fetched(write);
    });
    if (!written) {
        putBack(saved);
        return false;
    }
    // The count is read after our own write, so a different value later means that somebody else
    // wrote.
    pending_ = Pending{std::move(saved), clipboard_.changeCount(), std::nullopt, std::nullopt};
    return true;
}

// The contents to bring back after this paste: those an earlier paste saved while its text is
// still on the clipboard, else what is on the clipboard now.
ClipboardSnapshot ClipboardRestore::takeUsersContents() {
    // The earlier paste's timer must go first, or it would cut short the paste now starting.
    restoreCall_.reset();
    if (pending_) {
        Pending earlier = std::move(*pending_);
        pending_.reset();
        // If our write left the count at 7 and it is still 7, the clipboard holds our text and the
        // older contents are reused; at 8 they are dropped for a new snapshot.
        if (clipboard_.changeCount() == earlier.changeCountAfterWrite) return std::move(earlier.saved);
    }
    return clipboard_.snapshot();
}

void ClipboardRestore::pasted() {
    if (!pending_) return;
    const Clock::MonotonicTime now = clock_.monotonicNow();
    // The fetch may come before this call, in which case the 500 ms run from the fetch.
    scheduleRestore(pending_->lastFetch ? *pending_->lastFetch + afterFetch : now + withoutFetch);
}

void ClipboardRestore::putBackNow() {
    restoreCall_.reset();
    if (!pending_) return;
    const ClipboardSnapshot saved = std::move(pending_->saved);
    pending_.reset();
    wakeFetchWaits();
    putBack(saved);
}

QCoro::Task<void> ClipboardRestore::untilFetched(std::chrono::milliseconds bound) {
    if (!pending_ || pending_->lastFetch) co_return;
    const auto fetched = QueuedWake::make();
    fetchWaits_.push_back(fetched);
    // Whichever comes first, fetch, restore or deadline, ends the wait, and the caller is not told
    // which.
    const std::unique_ptr<ScheduledCall> deadline = clock_.schedule(bound, [fetched] { fetched->wake(); });
    QueuedWake::Awaiter woken{fetched};
    co_await woken;
}

void ClipboardRestore::fetched(std::uint64_t write) {
    if (write != writes_ || !pending_) return;
    const Clock::MonotonicTime now = clock_.monotonicNow();
    qCDebug(lcTextInjection, "The pasted text was fetched");
    pending_->lastFetch = now;
    // Before pasted() there is no due time to move. Afterwards each fetch starts the wait anew:
    // fetches at 0 and 300 ms put the restore at 800 ms.
    if (pending_->due) scheduleRestore(now + afterFetch);
    wakeFetchWaits();
}

void ClipboardRestore::wakeFetchWaits() {
    for (const std::shared_ptr<QueuedWake>& wait : std::exchange(fetchWaits_, {})) wait->wake();
}

void ClipboardRestore::scheduleRestore(Clock::MonotonicTime due) {
    pending_->due = due;
    // Rounded up so that the timer is not set short of the due time: 499.2 ms becomes 500.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(due - clock_.monotonicNow());
    restoreCall_ = clock_.schedule(delay, [this] { restoreWhenDue(); });
}

void ClipboardRestore::restoreWhenDue() {
    restoreCall_.reset();
    if (!pending_ || !pending_->due) return;
    const Clock::MonotonicTime due = *pending_->due;
    const Clock::MonotonicTime now = clock_.monotonicNow();
    if (now < due) return scheduleRestore(due);
    // Due at 1000 ms but run at 1150, it is 150 ms late, so it waits until 1650. The flag allows
    // this once per paste, so a loop that stays slow cannot put the restore off forever.
    if (now - due > stallTolerance && !std::exchange(pending_->waitedOutStall, true))
        return scheduleRestore(now + afterFetch);
    restore();
}

void ClipboardRestore::restore() {
    const Pending due = std::move(*pending_);
    pending_.reset();
    wakeFetchWaits();
    if (clipboard_.changeCount() != due.changeCountAfterWrite) {
        qCDebug(lcTextInjection, "Clipboard changed since the paste; leaving it as it is");
        return;
    }
    if (!due.lastFetch) qCDebug(lcTextInjection, "Nothing fetched the pasted text");
    putBack(due.saved);
    qCDebug(lcTextInjection, "Clipboard contents restored");
}

void ClipboardRestore::putBack(const ClipboardSnapshot& saved) {
    // An empty clipboard is not written back: the pasted text then stays.
    if (!saved.empty()) clipboard_.write(saved);
}

}  // namespace corvane
