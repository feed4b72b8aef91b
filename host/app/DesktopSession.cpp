/*
 * Builds the set of desktop objects (windows, keys, clipboards, screen capture, automation check)
 * for the session the host runs in, one set for X11 and one for Wayland. The X11 set only owns its
 * objects and hands them out. The Wayland set also follows the compositor, the portal and the
 * window list as they come and go: a signal updates the state the routes depend on, may start the
 * portal's keys, and ends by having the route log compare again. Its signal handlers and its
 * pending portal start are tied to one context object, so none of them touches a session that is
 * gone.
 */
#include "host/app/DesktopSession.h"

#include "host/app/DesktopRouteLog.h"

#include "host/platform/clipboard/DataControlClipboard.h"
#include "host/platform/clipboard/DataControlPrimarySelection.h"
#include "host/platform/clipboard/QtClipboard.h"
#include "host/platform/clipboard/X11PrimarySelection.h"
#include "host/platform/keyboard/RemoteDesktopKeyEvents.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/keyboard/WaylandKeyRoutes.h"
#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/portal/PortalRequest.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/EwmhAutomationChecker.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/KWinScriptWindowLayer.h"
#include "host/platform/windows/ScreencopyWindowGrabber.h"
#include "host/platform/windows/ScreenshotPortalGrabber.h"
#include "host/platform/windows/SwayWindowFrames.h"
#include "host/platform/windows/WaylandAutomationChecker.h"
#include "host/platform/windows/WaylandScreenRoutes.h"
#include "host/platform/windows/WaylandWindowRoutes.h"
#include "host/platform/windows/X11WindowGrabber.h"
#include "host/platform/windows/X11WindowLayer.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusServiceWatcher>

#include <chrono>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcDesktopSession, "corvane.DesktopSession")

class X11DesktopSession final : public DesktopSession {
public:
    explicit X11DesktopSession(Clock& clock)
        : selection_(QClipboard::Selection), primarySelection_(clock), automation_(clock) {}

    WindowLayer& windows() override { return windows_; }
    KeyEvents& keys() override { return keys_; }
    KeyEvents& probeKeys() override { return probeKeys_; }
    Clipboard& clipboard() override { return clipboard_; }
    Clipboard& selection() override { return selection_; }
    PrimarySelection& primarySelection() override { return primarySelection_; }
    WindowGrabber& windowGrabber() override { return windowGrabber_; }
    AutomationChecker& automation() override { return automation_; }

private:
    X11WindowLayer windows_;
    X11KeyEvents keys_;
    X11KeyEvents probeKeys_;
    QtClipboard clipboard_;
    QtClipboard selection_;
    X11PrimarySelection primarySelection_;
    X11WindowGrabber windowGrabber_;
    EwmhAutomationChecker automation_;
};

// The members refer to one another, so their declaration order below is part of the design: they
// are built from the top down, whatever the order of the initializer list, and destroyed from the
// bottom up. A new member belongs below whatever its constructor uses.
class WaylandDesktopSession final : public DesktopSession {
public:
    WaylandDesktopSession(QDBusConnection bus, const std::string& socket, const QString& restoreToken,
                          std::function<void(const QString&)> saveRestoreToken)
        : display_(socket),
          toplevels_(display_),
          kwinWindows_(bus),
          windows_(toplevels_, kwinWindows_),
          keyboard_(socket),
          probeKeyboard_(socket),
          portalKeys_(bus, restoreToken, std::move(saveRestoreToken)),
          keys_(keyboard_, portalKeys_),
          probeKeys_(probeKeyboard_, portalKeys_),
          clipboard_(display_, DataControlClipboard::Selection::clipboard),
          selection_(display_, DataControlClipboard::Selection::primary),
          primarySelection_(selection_),
          swayFrames_(SwayWindowFrames::fromEnvironment()),
          screencopy_(
              display_, [this](std::uint32_t windowId) { return toplevels_.outputOf(windowId); }, placeOfWindows()),
          screenshotPortal_(bus),
          windowGrabber_(screencopy_, screenshotPortal_),
          automation_(toplevels_, kwinWindows_, [this] { return screenContext(); }),
          portalWatcher_(QString::fromLatin1(PortalRequest::service), bus,
                         QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration),
          portalReachable_(PortalRequest::reachable(bus)),
          routes_(capabilities()) {
        display_.watch();
        // The routes bind their protocols again on the same signal, before this hears it.
        QObject::connect(&display_, &WaylandDisplay::globalsChanged, &context_, [this] { followCompositor(); });
        // The keyboards and the route log hear of the loss first; then the timer asks for the
        // compositor until it answers.
        QObject::connect(&display_, &WaylandDisplay::disconnected, &context_, [this] {
            qCWarning(lcDesktopSession,
                      "Lost the connection to the Wayland compositor; connecting again once it "
                      "answers at its socket");
            followCompositor();
            reconnectTimer_.start();
        });
        // A compositor that restarts comes back on the same socket: the routes follow it there.
        reconnectTimer_.setInterval(reconnectInterval);
        // One attempt each 1000 ms. A failed one leaves the timer running; the first that succeeds
        // stops it, so a connection that works is not replaced, and then brings the keyboards and
        // the log up to date.
        QObject::connect(&reconnectTimer_, &QTimer::timeout, &context_, [this] {
            if (!display_.reconnect()) {
                qCDebug(lcDesktopSession, "The Wayland compositor does not answer yet");
                return;
            }
            reconnectTimer_.stop();
            qCInfo(lcDesktopSession, "Connected to the Wayland compositor again");
            followCompositor();
        });
        // Registration itself shows that the portal is there, so the bus is not asked. If the
        // compositor gives no keyboard, this is also the moment to try the portal's keys, for
        // instance when the portal came up after the host.
        QObject::connect(&portalWatcher_, &QDBusServiceWatcher::serviceRegistered, &context_, [this] {
            portalReachable_ = true;
            startPortalKeysWhenNeeded();
            routes_.check();
        });
        QObject::connect(&portalWatcher_, &QDBusServiceWatcher::serviceUnregistered, &context_, [this] {
            // The bus may start it again on the next call.
            portalReachable_ = PortalRequest::reachable(portalWatcher_.connection());
            // Told before the log compares, so that the keys' route is read after the portal's
            // keys know of the stop.
            portalKeys_.portalStopped();
            routes_.check();
        });
        // KWin coming or going shows as a change of the window list.
        windowsObservation_ = windows_.observe([this](WindowLayerChange) { routes_.check(); });
        // GNOME and KDE Plasma offer no virtual keyboard: their keys need the user's approval.
        startPortalKeysWhenNeeded();
    }

    WindowLayer& windows() override { return windows_; }
    KeyEvents& keys() override { return keys_; }
    KeyEvents& probeKeys() override { return probeKeys_; }
    Clipboard& clipboard() override { return clipboard_; }
    Clipboard& selection() override { return selection_; }
    PrimarySelection& primarySelection() override { return primarySelection_; }
    WindowGrabber& windowGrabber() override { return windowGrabber_; }
    AutomationChecker& automation() override { return automation_; }

private:
    // The route log calls these functions already in its constructor, which runs in this class's
    // initializer list. What they read must therefore be declared above routes_: the keys, the
    // clipboard, the automation checker, the screen grabbers and portalReachable_. An empty route
    // means none is usable; keys that are not trusted count as none, whatever keys_.route() would
    // say.
    std::vector<DesktopRouteLog::Capability> capabilities() {
        return {
            {.name = "Keys and typing",
             .route = [this] { return keys_.isTrusted() ? keys_.route() : std::string(); },
             .missing = [this] { return keys_.missingRoute(); }},
            {.name = "Clipboard pastes",
             .route = [this] { return clipboard_.available() ? std::string("Wayland data-control") : std::string(); },
             .missing =
                 [] {
                     return std::string(
                         "This Wayland compositor offers no zwlr_data_control_manager_v1: clipboard "
                         "pastes are typed instead, and the clipboard is not restored.");
                 }},
            {.name = "Windows and workspaces",
             .route = [this] { return automation_.route(); },
             .missing = [this] { return automation_.missingRoute(); }},
            {.name = "Screen capture",
             .route =
                 [this] {
                     // Screencopy is named first and the portal only without it. With screencopy
                     // available and no window places, the log says "Wayland screencopy, the whole
                     // output", even while the portal is reachable.
                     if (screencopy_.available())
                         return std::string(screencopy_.findsWindows()
                                                ? "Wayland screencopy, cropped to the front window"
                                                : "Wayland screencopy, the whole output");
                     return portalReachable_ ? std::string("Screenshot portal") : std::string();
                 },
             .missing =
                 [this] {
                     // Asked only when the route above is empty; the text is the grabber's own
                     // error for a capture of the display.
                     const auto display = windowGrabber_.display();
                     return display ? std::string() : display.error();
                 }},
        };
    }

    // Where the front window lies, where the compositor tells (sway's IPC): screen captures are
    // cropped to it. The capture asks for the window that has the focus, as sway reports it.
    ScreencopyWindowGrabber::PlaceOf placeOfWindows() {
        // Decided once, while screencopy_ is being constructed, so swayFrames_ must be declared
        // above it. Without sway's IPC the grabber receives an empty function rather than one that
        // finds nothing.
        if (!swayFrames_.available()) return {};
        // The window id is ignored in favour of the focused window. When no focused window is
        // reported, the place is nullopt.
        return [this](std::uint32_t) -> std::optional<ScreencopyWindowGrabber::WindowPlace> {
            const auto frame = swayFrames_.focusedWindow();
            if (!frame) return std::nullopt;
            return ScreencopyWindowGrabber::WindowPlace{.window = frame->window, .output = frame->output};
        };
    }

    // What an AI button's screen context holds, as the health check tells it.
    std::string screenContext() const {
        // The same preference as in the route log's "Screen capture": screencopy, then the portal.
        // An empty string means that there is no screen context to tell.
        if (!screencopy_.available())
            return portalReachable_ ? "screen context: the whole screen (through the Screenshot portal)" : "";
        if (screencopy_.findsWindows()) return "screen context: the front window (located through sway's IPC)";
        return "screen context: the whole output (this compositor tells no window's place)";
    }

    // The compositor started or stopped offering a protocol, or went away.
    void followCompositor() {
        const bool keyboardOffered =
            display_.connected() && display_.global("zwp_virtual_keyboard_manager_v1").has_value();
        // Worked out before the loop, because telling the keyboards can change what isTrusted()
        // returns. A trusted keyboard whose protocol goes gives true, and the portal is tried; a
        // keyboard that was not trusted before gives false, and a new output alone asks the user
        // nothing.
        const bool keyboardWithdrawn = keyboard_.isTrusted() && !keyboardOffered;
        // Both keyboards are told, as each has its own connection. While the display is connected
        // they hear whether the protocol is offered; a lost connection is reported as a stop
        // instead, since the compositor's globals then say nothing.
        for (VirtualKeyboardKeyEvents* keyboard : {&keyboard_, &probeKeyboard_}) {
            if (display_.connected()) keyboard->compositorOffers(keyboardOffered);
            else keyboard->compositorStopped();
        }
        // Only when the keyboard just went: a user who refused the portal is not asked again
        // each time an output comes or goes.
        if (keyboardWithdrawn) startPortalKeysWhenNeeded();
        routes_.check();
    }

    // Keys through the portal where the compositor offers no virtual keyboard, once at a time.
    void startPortalKeysWhenNeeded() {
        // A trusted keyboard of either kind makes the portal needless. portalStarting_ covers the
        // time between asking and the answer, when portalKeys_ is not trusted yet: without it, a
        // portal registration in that time would start a second request.
        if (keyboard_.isTrusted() || portalKeys_.isTrusted() || portalStarting_) return;
        portalStarting_ = true;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        startPortalKeys(*this, &context_);
    }

    // Static, with the session's context as a QPointer, because the session may be destroyed while
    // the user is still being asked.
    static QCoro::Task<> startPortalKeys(WaylandDesktopSession& session, QPointer<QObject> alive) {
        const auto started = co_await session.portalKeys_.start();
        // Must stay the first step after the await: once context_ is gone, the session reference
        // may not be used, not even to clear the flag.
        if (!alive) co_return;
        if (!started) qCWarning(lcDesktopSession, "%s", started.error().c_str());
        // Cleared after a failure too, so that a later trigger, such as the portal registering
        // again, can make another attempt.
        session.portalStarting_ = false;
        session.routes_.check();
    }

    // First, and so destroyed last: the window list, both clipboards and screencopy are built on
    // this connection.
    WaylandDisplay display_;
    ForeignToplevelWindowLayer toplevels_;
    KWinScriptWindowLayer kwinWindows_;
    WaylandWindowRoutes windows_;
    // Each keyboard has a connection of its own, used by the thread that posts; the one above
    // serves the main thread.
    VirtualKeyboardKeyEvents keyboard_;
    VirtualKeyboardKeyEvents probeKeyboard_;
    RemoteDesktopKeyEvents portalKeys_;
    WaylandKeyRoutes keys_;
    WaylandKeyRoutes probeKeys_;
    DataControlClipboard clipboard_;
    // The primary selection is reached through this clipboard object, which primarySelection_ is
    // built on; it has to stay above it.
    DataControlClipboard selection_;
    DataControlPrimarySelection primarySelection_;
    SwayWindowFrames swayFrames_;
    ScreencopyWindowGrabber screencopy_;
    ScreenshotPortalGrabber screenshotPortal_;
    WaylandScreenRoutes windowGrabber_;
    WaylandAutomationChecker automation_;
    QDBusServiceWatcher portalWatcher_;
    bool portalReachable_ = false;
    bool portalStarting_ = false;
    // Below what its capabilities read, and above windowsObservation_ and context_, which go
    // before it and so end the callbacks that call check().
    DesktopRouteLog routes_;
    std::unique_ptr<Observation> windowsObservation_;
    // How often a lost compositor is asked for again.
    static constexpr std::chrono::milliseconds reconnectInterval{1000};
    QTimer reconnectTimer_;
    // What the signals above call into; gone first, when the session goes.
    QObject context_;
};

}  // namespace

// The restore token and its saver serve only the Wayland session's portal keys; on X11 they are
// not used, and the clock is used only there.
std::unique_ptr<DesktopSession> DesktopSession::forThisSession(Clock& clock, const QString& restoreToken,
                                                               std::function<void(const QString&)> saveRestoreToken) {
    if (WaylandDisplay::isWaylandSession())
        return forWayland(QDBusConnection::sessionBus(), {}, restoreToken, std::move(saveRestoreToken));
    return std::make_unique<X11DesktopSession>(clock);
}

// Builds the Wayland session without looking at the environment's session type, on whichever bus
// and socket the caller names.
std::unique_ptr<DesktopSession> DesktopSession::forWayland(QDBusConnection bus, const std::string& socket,
                                                           const QString& restoreToken,
                                                           std::function<void(const QString&)> saveRestoreToken) {
    return std::make_unique<WaylandDesktopSession>(std::move(bus), socket, restoreToken, std::move(saveRestoreToken));
}

}  // namespace corvane
