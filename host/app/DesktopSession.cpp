#include "host/app/DesktopSession.h"

#include "host/platform/clipboard/DataControlClipboard.h"
#include "host/platform/clipboard/DataControlPrimarySelection.h"
#include "host/platform/clipboard/QtClipboard.h"
#include "host/platform/clipboard/X11PrimarySelection.h"
#include "host/platform/keyboard/RemoteDesktopKeyEvents.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/keyboard/WaylandKeyRoutes.h"
#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/EwmhAutomationChecker.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/KWinScriptWindowLayer.h"
#include "host/platform/windows/ScreencopyWindowGrabber.h"
#include "host/platform/windows/ScreenshotPortalGrabber.h"
#include "host/platform/windows/WaylandAutomationChecker.h"
#include "host/platform/windows/WaylandScreenRoutes.h"
#include "host/platform/windows/WaylandWindowRoutes.h"
#include "host/platform/windows/X11WindowGrabber.h"
#include "host/platform/windows/X11WindowLayer.h"

#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusConnection>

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

class WaylandDesktopSession final : public DesktopSession {
public:
    WaylandDesktopSession(const QString& restoreToken, std::function<void(const QString&)> saveRestoreToken)
        : toplevels_(display_),
          kwinWindows_(QDBusConnection::sessionBus()),
          windows_(toplevels_, kwinWindows_),
          portalKeys_(QDBusConnection::sessionBus(), restoreToken, std::move(saveRestoreToken)),
          keys_(keyboard_, portalKeys_),
          probeKeys_(probeKeyboard_, portalKeys_),
          clipboard_(display_, DataControlClipboard::Selection::clipboard),
          selection_(display_, DataControlClipboard::Selection::primary),
          primarySelection_(selection_),
          screencopy_(display_, [this](std::uint32_t windowId) { return toplevels_.outputOf(windowId); }),
          screenshotPortal_(QDBusConnection::sessionBus()),
          windowGrabber_(screencopy_, screenshotPortal_),
          automation_(toplevels_, kwinWindows_) {
        display_.watch();
        // GNOME and KDE Plasma offer no virtual keyboard: their keys need the user's approval.
        if (!keyboard_.isTrusted()) startPortalKeys(portalKeys_);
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
    // One connection on the main thread for the clipboard, the selection, the windows and the
    // screen; each keyboard has its own, used by the thread that posts.
    static QCoro::Task<> startPortalKeys(RemoteDesktopKeyEvents& portal) {
        const auto started = co_await portal.start();
        if (!started) qCWarning(lcDesktopSession, "%s", started.error().c_str());
    }

    WaylandDisplay display_;
    ForeignToplevelWindowLayer toplevels_;
    KWinScriptWindowLayer kwinWindows_;
    WaylandWindowRoutes windows_;
    VirtualKeyboardKeyEvents keyboard_;
    VirtualKeyboardKeyEvents probeKeyboard_;
    RemoteDesktopKeyEvents portalKeys_;
    WaylandKeyRoutes keys_;
    WaylandKeyRoutes probeKeys_;
    DataControlClipboard clipboard_;
    DataControlClipboard selection_;
    DataControlPrimarySelection primarySelection_;
    ScreencopyWindowGrabber screencopy_;
    ScreenshotPortalGrabber screenshotPortal_;
    WaylandScreenRoutes windowGrabber_;
    WaylandAutomationChecker automation_;
};

}  // namespace

std::unique_ptr<DesktopSession> DesktopSession::forThisSession(Clock& clock, const QString& restoreToken,
                                                               std::function<void(const QString&)> saveRestoreToken) {
    if (WaylandDisplay::isWaylandSession())
        return std::make_unique<WaylandDesktopSession>(restoreToken, std::move(saveRestoreToken));
    return std::make_unique<X11DesktopSession>(clock);
}

}  // namespace corvane
