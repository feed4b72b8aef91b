/*
 * Wires a real keyboard lane, clipboard injector and text injector to simulated devices and a
 * simulated clock, so a test can press, move time and read the outcome from one object.
 */
#pragma once

// The keyboard, clipboard and windows of a simulated desktop with the text injector over them.

#include "host/actions/ClipboardInjector.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/TextInjector.h"
#include "tests/host/support/simulated/SimulatedClipboard.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedKeyEvents.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

namespace corvane::host_test {

struct SimulatedKeyboardDesk {
    SimulatedKeyEvents keys;
    SimulatedClipboard clipboard;
    SimulatedClipboard selection;
    SimulatedWindowLayer windows;
    SimulatedClock clock;
    // Members are constructed in declaration order, so the simulated devices have to stay above
    // the lane and the injectors built from them.
    KeyboardLane lane{keys};
    ClipboardInjector clipboardInjector{clipboard, selection, windows, lane, clock};
    TextInjector injector{lane, clipboardInjector};

    static ClipboardSnapshot text(const QByteArray& text) { return {{{QStringLiteral("text/plain"), text}}}; }
};

}  // namespace corvane::host_test
