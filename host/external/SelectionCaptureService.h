#pragma once

#include "host/external/SelectionCapturing.h"
#include "host/platform/keyboard/KeyEvents.h"

#include <chrono>
#include <functional>

namespace corvane {

class Clipboard;
class Clock;
class PrimarySelection;
class WindowLayer;

// What each way of finding the selection gave, unchanged.
struct SelectionProbeResult {
    std::optional<std::string> primaryText;
    std::optional<std::string> copyText;

    bool operator==(const SelectionProbeResult&) const = default;
};

// The text selected in the front application. First the desktop's PRIMARY selection, which
// selecting text sets without copying it, taken only when the front application holds it:
// text another program selected (a password manager, say) is never read. Else the copy
// path: the clipboard's formats are saved, Ctrl+C is pressed, the clipboard is watched for
// half a second and, once it changed, its text is read and the saved formats are written
// back. Ctrl+C is never sent to a terminal, where it would interrupt the running program;
// terminals set PRIMARY when text is selected in them. Used from the main thread.
class SelectionCaptureService final : public SelectionCapturing {
public:
    // Presses a key combination in the front window, taking its turn with the host's other
    // key events; false when the events could not be made.
    using KeyPresser = std::function<QCoro::Task<bool>(KeyCombination)>;

    static constexpr std::chrono::milliseconds copyTimeout{500};
    static constexpr std::chrono::milliseconds pollInterval{20};

    SelectionCaptureService(WindowLayer& windows, PrimarySelection& primary, Clipboard& clipboard, KeyPresser pressKeys,
                            Clock& clock);

    QCoro::Task<std::optional<std::string>> captureSelectedText() override;

    // The PRIMARY selection when the front application holds it (possibly empty).
    QCoro::Task<std::optional<std::string>> selectedTextViaPrimary();
    // The clipboard's text after Ctrl+C (possibly empty); absent when the clipboard did not
    // change in time, holds no text, or the front window is a terminal or unknown.
    QCoro::Task<std::optional<std::string>> selectedTextViaCopy();
    // Both ways, one after the other, whatever the first gives.
    QCoro::Task<SelectionProbeResult> probeBothMethods();

private:
    WindowLayer& windows_;
    PrimarySelection& primary_;
    Clipboard& clipboard_;
    KeyPresser pressKeys_;
    Clock& clock_;
};

}  // namespace corvane
