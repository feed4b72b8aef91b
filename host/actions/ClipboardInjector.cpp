#include "host/actions/ClipboardInjector.h"

#include "host/actions/TextInjectionLog.h"
#include "host/platform/keyboard/PasteShortcut.h"
#include "host/platform/text/GraphemeText.h"
#include "host/platform/time/Clock.h"
#include "host/platform/windows/WindowLayer.h"

namespace corvane {

namespace {

ClipboardSnapshot clipboardContents(const std::string& text, bool plainText) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    ClipboardSnapshot contents;
    // The rich-text flavour carries the text's own bytes; nothing converts it to markup.
    if (!plainText) contents.formats.emplace_back(QString::fromLatin1(Clipboard::richTextType), bytes);
    contents.formats.emplace_back(QString::fromLatin1(Clipboard::plainTextType), bytes);
    return contents;
}

}  // namespace

ClipboardInjector::ClipboardInjector(Clipboard& clipboard, WindowLayer& windows, KeyboardLane& keyboard, Clock& clock)
    : clipboard_(clipboard), windows_(windows), keyboard_(keyboard), clock_(clock) {}

ClipboardInjector::~ClipboardInjector() = default;

QCoro::Task<ActionOutcome> ClipboardInjector::inject(const KeyboardLane::Turn& turn, std::string text, bool plainText) {
    qCInfo(lcTextInjection, "Injecting via clipboard (plainText: %d), text length: %lld", plainText ? 1 : 0,
           static_cast<long long>(GraphemeText::characterCount(text)));
    ClipboardSnapshot saved = takeUsersContents();
    if (!clipboard_.write(clipboardContents(text, plainText))) {
        qCCritical(lcTextInjection, "Failed to copy to clipboard");
        putBack(saved);
        co_return std::unexpected(InjectionError::clipboardFailed());
    }
    qCDebug(lcTextInjection, "Copied to clipboard, simulating paste");

    const KeyCombination paste = PasteShortcut::forWindow(windows_.activeWindow());
    if (!co_await keyboard_.postKey(turn, paste)) {
        qCCritical(lcTextInjection, "Failed to create paste key events");
        putBack(saved);
        co_return std::unexpected(InjectionError::eventCreationFailed());
    }
    qCDebug(lcTextInjection, "Simulated paste");

    pending_ = PendingRestore{std::move(saved), clipboard_.changeCount(), clock_.monotonicNow() + restoreDelay};
    if (!restoreCall_) restoreCall_ = clock_.schedule(restoreDelay, [this] { restoreWhenDue(); });
    qCInfo(lcTextInjection, "Text injected via clipboard");
    co_return ActionOutcome{};
}

// The contents to bring back after this injection: those an earlier injection saved while
// its text is still on the clipboard, else what is on the clipboard now.
ClipboardSnapshot ClipboardInjector::takeUsersContents() {
    if (pending_) {
        PendingRestore earlier = std::move(*pending_);
        pending_.reset();
        if (clipboard_.changeCount() == earlier.changeCountAfterPaste) return std::move(earlier.saved);
    }
    return clipboard_.snapshot();
}

void ClipboardInjector::putBack(const ClipboardSnapshot& saved) {
    // An empty clipboard is not written back: the injected text then stays.
    if (!saved.empty()) clipboard_.write(saved);
}

void ClipboardInjector::restoreWhenDue() {
    restoreCall_.reset();
    if (!pending_) return;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(pending_->due - clock_.monotonicNow());
    if (remaining > std::chrono::milliseconds::zero()) {
        restoreCall_ = clock_.schedule(remaining, [this] { restoreWhenDue(); });
        return;
    }
    restore();
}

void ClipboardInjector::restore() {
    const PendingRestore due = std::move(*pending_);
    pending_.reset();
    if (clipboard_.changeCount() != due.changeCountAfterPaste) {
        qCDebug(lcTextInjection, "Clipboard changed since the paste; leaving it as it is");
        return;
    }
    putBack(due.saved);
    qCDebug(lcTextInjection, "Clipboard contents restored");
}

}  // namespace corvane
