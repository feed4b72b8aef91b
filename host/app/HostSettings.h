#pragma once

#include "host/actions/FaviconFetcher.h"
#include "host/platform/browser/DevToolsBrowserAutomation.h"
#include "host/server/PairingCodeStore.h"

#include <QtCore/QUrl>

#include <string>

namespace corvane {

// The user's settings of the host, kept by QSettings in $XDG_CONFIG_HOME/Corvane.
struct HostSettings {
    static constexpr const char* starterDeckURLKey = "starterDeckURL";
    static constexpr const char* testModePairingCodeKey = "testModePairingCode";
    static constexpr const char* remoteDesktopRestoreTokenKey = "remoteDesktopRestoreToken";

    // Where a first run downloads its starter deck; empty (the default) for the built-in one.
    QUrl starterDeckURL;
    // The fixed pairing code of test mode ("--test-mode" or CORVANE_TEST_MODE).
    std::string testModePairingCode{PairingCodeStore::defaultTestModeCode};
    // How the browser's tabs are reached and where their favicons come from.
    DevToolsSettings devTools;
    FaviconSettings favicons;
    // The program that runs the shortcuts of "shortcut" buttons.
    QString shortcutTool;
    // The RemoteDesktop portal's token that restores the user's approval of the host's
    // keyboard in a Wayland session without asking again.
    QString remoteDesktopRestoreToken;

    static HostSettings load();
    // Written only while the settings file and its folder are the host's own (private, no
    // symbolic link); otherwise left unsaved, with a log line naming the link.
    static void saveRemoteDesktopRestoreToken(const QString& token);
};

}  // namespace corvane
