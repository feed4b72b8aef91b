#pragma once

#include <chrono>
#include <string>

namespace corvane::host_test {

// Waits until the window manager of the X display (DISPLAY when empty) has handled everything
// sent to it before the call: it manages a window mapped now and, once that window is gone,
// has let it go. A window manager handles events in order, so whatever backlog an earlier
// program left it is behind it then: typing that borrows key codes sends every client a
// keyboard-mapping change per character, and openbox grabs its keys anew for each one, which
// on a busy machine takes it far longer than the typing took. Each of the two waits is bounded.
bool waitForWindowManager(const std::string& display, std::chrono::milliseconds bound);

}  // namespace corvane::host_test
