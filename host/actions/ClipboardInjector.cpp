/*
 * Pastes a text by lending it a clipboard and sending the paste keys to the active window. The
 * active window decides the route, which picks both the keys and one of two ClipboardRestore
 * objects. Each paste runs in a fixed order: replaceWith saves and writes, postKey sends the keys,
 * then pasted starts the way back or putBackNow ends it early. The object last used is kept in
 * lastPaste_, so that untilPasteFetched waits on the right one.
 */
#include "host/actions/ClipboardInjector.h"

#include "core/model/GraphemeText.h"
#include "host/actions/TextInjectionLog.h"
#include "host/platform/keyboard/PasteShortcut.h"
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

ClipboardInjector::ClipboardInjector(Clipboard& clipboard, Clipboard& selection, WindowLayer& windows,
                                     KeyboardLane& keyboard, Clock& clock)
    : clipboard_(clipboard, clock), selection_(selection, clock), windows_(windows), keyboard_(keyboard) {}

QCoro::Task<ActionOutcome> ClipboardInjector::inject(const KeyboardLane::Turn& turn, std::string text, bool plainText) {
    qCInfo(lcTextInjection, "Injecting via clipboard (plainText: %d), text length: %lld", plainText ? 1 : 0,
           static_cast<long long>(GraphemeText::characterCount(text)));
    const PasteShortcut::PasteRoute route = PasteShortcut::forWindow(windows_.activeWindow());
    const bool viaSelection = route.source == PasteShortcut::PasteRoute::Source::selection;
    ClipboardRestore& target = viaSelection ? selection_ : clipboard_;
    // Set before the write: if that fails, the target has no paste pending and untilPasteFetched
    // returns at once.
    lastPaste_ = &target;
    if (!target.replaceWith(clipboardContents(text, plainText))) {
        qCCritical(lcTextInjection, "Failed to copy to clipboard");
        co_return std::unexpected(InjectionError::clipboardFailed());
    }
    qCDebug(lcTextInjection,
            viaSelection ? "Copied to the selection, simulating paste" : "Copied to clipboard, simulating paste");

    // The restore has no due time until pasted() is called, so the user's contents cannot come
    // back while this await is still suspended.
    if (!co_await keyboard_.postKey(turn, route.keys)) {
        const std::string detail = keyboard_.failureDetail();
        qCCritical(lcTextInjection, "Failed to create paste key events (%s)", detail.c_str());
        target.putBackNow();
        co_return std::unexpected(InjectionError::eventCreationFailed(detail));
    }
    qCDebug(lcTextInjection, "Simulated paste");
    target.pasted();
    qCInfo(lcTextInjection, "Text injected via clipboard");
    co_return ActionOutcome{};
}

QCoro::Task<void> ClipboardInjector::untilPasteFetched() {
    // Before the first paste there is nothing to wait for.
    if (lastPaste_) co_await lastPaste_->untilFetched(fetchWaitBeforeNextKey);
}

}  // namespace corvane
