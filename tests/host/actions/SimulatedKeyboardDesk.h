#pragma once

// The keyboard, clipboard and windows of a simulated desktop with the text injector over them.

#include "host/actions/ClipboardInjector.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/TextInjector.h"
#include "host/platform/SimulatedClipboard.h"
#include "host/platform/SimulatedClock.h"
#include "host/platform/SimulatedKeyEvents.h"
#include "host/platform/SimulatedWindowLayer.h"

namespace corvane::host_test {

struct SimulatedKeyboardDesk {
    SimulatedKeyEvents keys;
    SimulatedClipboard clipboard;
    SimulatedClipboard selection;
    SimulatedWindowLayer windows;
    SimulatedClock clock;
    KeyboardLane lane{keys};
    ClipboardInjector clipboardInjector{clipboard, selection, windows, lane, clock};
    TextInjector injector{lane, clipboardInjector};

    static ClipboardSnapshot text(const QByteArray& text) { return {{{QStringLiteral("text/plain"), text}}}; }
};

}  // namespace corvane::host_test
