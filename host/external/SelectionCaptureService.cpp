/*
 * Finds the selected text by trying two sources in turn: the PRIMARY selection, then a simulated
 * copy whose effect on the clipboard is polled for and undone. A blank result from either counts
 * as no selection. Both are coroutines that look up the front window for themselves when they
 * start, because it may change while the earlier one is suspended.
 */
#include "host/external/SelectionCaptureService.h"

#include "core/model/GraphemeText.h"
#include "host/platform/clipboard/Clipboard.h"
#include "host/platform/clipboard/PrimarySelection.h"
#include "host/platform/keyboard/PasteShortcut.h"
#include "host/platform/time/Clock.h"
#include "host/platform/windows/WindowLayer.h"

#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcSelectionCapture, "corvane.SelectionCapture")

constexpr KeyCombination copyKeys{8, ModifierFlag::control};  // Ctrl+C

bool isBlank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

long long characters(const std::string& text) { return static_cast<long long>(GraphemeText::characterCount(text)); }

// The outer loop runs over the types, so the one with the explicit charset wins wherever it stands
// among the formats.
std::optional<std::string> plainText(const ClipboardSnapshot& contents) {
    for (const char* type : {"text/plain;charset=utf-8", Clipboard::plainTextType})
        for (const auto& [format, data] : contents.formats)
            if (format == QLatin1String(type)) return data.toStdString();
    return std::nullopt;
}

}  // namespace

SelectionCaptureService::SelectionCaptureService(WindowLayer& windows, PrimarySelection& primary, Clipboard& clipboard,
                                                 KeyPresser pressKeys, Clock& clock)
    : windows_(windows), primary_(primary), clipboard_(clipboard), pressKeys_(std::move(pressKeys)), clock_(clock) {}

QCoro::Task<std::optional<std::string>> SelectionCaptureService::captureSelectedText() {
    const std::optional<std::string> selected = co_await selectedTextViaPrimary();
    // Whitespace alone sends the search on to the copy path; text that passes is returned with its
    // own surrounding blanks.
    if (selected && !isBlank(*selected)) {
        qCInfo(lcSelectionCapture, "Captured selection via PRIMARY selection (%lld chars)", characters(*selected));
        co_return selected;
    }
    const std::optional<std::string> copied = co_await selectedTextViaCopy();
    if (copied && !isBlank(*copied)) {
        qCInfo(lcSelectionCapture, "Captured selection via Ctrl+C fallback (%lld chars)", characters(*copied));
        co_return copied;
    }
    qCInfo(lcSelectionCapture, "No text selection found");
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> SelectionCaptureService::selectedTextViaPrimary() {
    const std::optional<DesktopWindow> front = windows_.activeWindow();
    const std::optional<WindowDetails> details = front ? windows_.details(front->id) : std::nullopt;
    // A missing process id ends the attempt only if the selection can tell its holder. Otherwise
    // there is nothing to compare, and 0 is passed in place of the id.
    if (!details || (!details->processId && primary_.tellsHolder())) co_return std::nullopt;
    const std::optional<QString> text = co_await primary_.textHeldBy(details->processId.value_or(0));
    if (!text) co_return std::nullopt;
    co_return text->toStdString();
}

QCoro::Task<std::optional<std::string>> SelectionCaptureService::selectedTextViaCopy() {
    // An unknown front window may be a terminal too.
    const std::optional<DesktopWindow> front = windows_.activeWindow();
    if (!front) {
        qCInfo(lcSelectionCapture, "No front window to copy the selection from");
        co_return std::nullopt;
    }
    if (PasteShortcut::isTerminal(*front)) {
        qCInfo(lcSelectionCapture, "Not sending Ctrl+C to a terminal window");
        co_return std::nullopt;
    }

    // The contents and the change count must both be taken before the keys are pressed. Taken
    // later, the snapshot could already hold the copied text, and the count could include the
    // change the loop waits for.
    const ClipboardSnapshot saved = clipboard_.snapshot();
    const std::uint64_t changeCount = clipboard_.changeCount();
    if (!co_await pressKeys_(copyKeys)) {
        qCCritical(lcSelectionCapture, "Failed to create Ctrl+C key events");
        co_return std::nullopt;
    }

    // The time allowed starts once the key press has completed, so waiting for a turn to press
    // does not use it up.
    const Clock::MonotonicTime deadline = clock_.monotonicNow() + copyTimeout;
    while (clock_.monotonicNow() < deadline) {
        // Sleeping first gives the front application time to answer. With a 20 ms interval and a
        // 500 ms limit there are about 25 checks, and the last may fall slightly after the
        // deadline.
        co_await clock_.sleep(pollInterval);
        if (clipboard_.changeCount() == changeCount) continue;
        // Read before the saved formats go back, as writing them replaces the copy. If the copy
        // holds no plain text, the result is absent but the clipboard is still restored.
        const std::optional<std::string> copied = plainText(clipboard_.snapshot());
        // Written back only when the copy replaced it: an untouched clipboard stays with
        // the program that offers it.
        clipboard_.write(saved);
        co_return copied;
    }
    // The count did not move in time, so there is nothing to write back.
    co_return std::nullopt;
}

QCoro::Task<SelectionProbeResult> SelectionCaptureService::probeBothMethods() {
    SelectionProbeResult result;
    // Awaited one after the other, so the key press of the copy path cannot disturb the PRIMARY
    // read.
    result.primaryText = co_await selectedTextViaPrimary();
    result.copyText = co_await selectedTextViaCopy();
    co_return result;
}

}  // namespace corvane
