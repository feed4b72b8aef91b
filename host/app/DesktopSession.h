#pragma once

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <functional>
#include <memory>
#include <string>

namespace corvane {

class AutomationChecker;
class Clipboard;
class Clock;
class KeyEvents;
class PrimarySelection;
class WindowGrabber;
class WindowLayer;

// The desktop mechanisms the presses, the windows and the checks run on. In an X11 session:
// XTest, EWMH, the X11 clipboard and PRIMARY selection, window grabs. In a Wayland session
// (XDG_SESSION_TYPE or WAYLAND_DISPLAY): the routes the compositor offers, each followed as
// the compositor starts or stops offering it: keys through its virtual keyboard (else the
// RemoteDesktop portal, started when the host starts without a virtual keyboard), the
// clipboard and the selection through data-control, windows through the foreign toplevel
// protocol (else KWin's scripting), the screen through screencopy (else the Screenshot
// portal). A route the compositor lacks answers as missing, never as done. The session follows
// the compositor's globals and the portal's presence on the bus, and the log tells each change
// of route.
class DesktopSession {
public:
    virtual ~DesktopSession() = default;

    // `restoreToken` and `saveRestoreToken`: the RemoteDesktop portal's restore token, as the
    // host's settings keep it.
    static std::unique_ptr<DesktopSession> forThisSession(Clock& clock, const QString& restoreToken,
                                                          std::function<void(const QString&)> saveRestoreToken);
    // A Wayland session on the compositor at `socket` (empty: the one WAYLAND_DISPLAY names),
    // whose desktop services are on `bus`.
    static std::unique_ptr<DesktopSession> forWayland(QDBusConnection bus, const std::string& socket,
                                                      const QString& restoreToken,
                                                      std::function<void(const QString&)> saveRestoreToken);

    virtual WindowLayer& windows() = 0;
    virtual KeyEvents& keys() = 0;
    // Key events on a connection of their own, for the selection probe.
    virtual KeyEvents& probeKeys() = 0;
    virtual Clipboard& clipboard() = 0;
    // The selection as a clipboard (what Shift+Insert pastes in terminals).
    virtual Clipboard& selection() = 0;
    virtual PrimarySelection& primarySelection() = 0;
    virtual WindowGrabber& windowGrabber() = 0;
    virtual AutomationChecker& automation() = 0;
};

}  // namespace corvane
