#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace corvane::host_test {

// Waits until the window manager of the X display (DISPLAY when empty) has handled everything
// sent to it before the call: it manages a window mapped now and, once that window is gone,
// has let it go. A window manager handles events in order, so whatever backlog an earlier
// program left it is behind it then: for each keyboard-mapping change (typing that borrows key
// codes makes one for each batch of new symbols) openbox opens its input method again, reading
// the locale's whole Compose table, and grabs its key bindings anew, which on a busy machine
// takes it long (the test services' openbox does neither, see scripts/with-test-services).
// Also ready for a window manager that has only just started.
// Each of the two waits is bounded.
bool waitForWindowManager(const std::string& display, std::chrono::milliseconds bound);

// Waits until the window manager of DISPLAY has handled everything that reached it before the
// call, without mapping anything (a new window would take the focus): it asks for the frame
// extents of an unmapped window of its own, which the window manager answers by setting them.
// What the window manager still had queued (the focus it gives a window it just mapped, the
// focus events of an activation) is behind it once the answer comes. Bounded.
bool windowManagerRoundTrip(std::chrono::milliseconds bound);

// Makes the window the active one and waits until it still is once the window manager has
// caught up: seeing it active once is not enough, as a focus change the window manager had
// queued may land right after. `windows` is the window layer that asks for it (`activate`) and
// tells the active one (`activeWindow`). Bounded.
template <class WindowLayer>
bool activateSettled(WindowLayer& windows, std::uint32_t window, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        windows.activate(window);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!windowManagerRoundTrip(left)) return false;
        if (const auto active = windows.activeWindow(); active && active->id == window) return true;
    }
    return false;
}

}  // namespace corvane::host_test
