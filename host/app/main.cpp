// corvane-host: the desktop host of the Corvane button deck. On a desktop it lives in the tray
// (or, without one, in a small status window); without a display it still serves the deck to
// phones, which can browse and edit it, but refuses their presses. Runs until "Quit" or an
// interrupt.

#include "core/model/ProductInfo.h"
#include "host/actions/KeyboardLane.h"
#include "host/app/AppDelegate.h"
#include "host/app/AppLogging.h"
#include "host/app/CorvaneHostApp.h"
#include "host/app/DesktopSession.h"
#include "host/app/HostSettings.h"
#include "host/app/LaunchOptions.h"
#include "host/app/RunningHostLock.h"
#include "host/app/SelectionProbe.h"
#include "host/app/TrayApplication.h"
#include "host/config/ConfigDocumentStore.h"
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "host/external/SelectionCaptureService.h"
#include "host/platform/applications/GioApplicationLauncher.h"
#include "host/platform/applications/XdgDesktopApplications.h"
#include "host/platform/audio/GStreamerAudioPlayer.h"
#include "host/platform/audio/PulseAudioOutputSource.h"
#include "host/platform/base/RandomSource.h"
#include "host/platform/bluetooth/BlueZPeripheral.h"
#include "host/platform/desktop/DesktopSettingsPanes.h"
#include "host/platform/desktop/DesktopSystemActions.h"
#include "host/platform/desktop/QtDesktopOpener.h"
#include "host/platform/files/InotifyFileEventSource.h"
#include "host/platform/files/XdgLocations.h"
#include "host/platform/firewall/DesktopFirewall.h"
#include "host/platform/firewall/FirewalldFirewall.h"
#include "host/platform/firewall/UfwFirewall.h"
#include "host/platform/http/QtHttpClient.h"
#include "host/platform/icons/ApplicationIconLookup.h"
#include "host/platform/icons/IconCache.h"
#include "host/platform/icons/IconTheme.h"
#include "host/platform/icons/ThemeDesktopIcons.h"
#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/network/AvahiServicePublisher.h"
#include "host/platform/network/NetworkManagerWiFiSource.h"
#include "host/platform/network/QtNetworkPathMonitor.h"
#include "host/platform/network/QtTcpListener.h"
#include "host/platform/network/SystemComputerName.h"
#include "host/platform/network/SystemNetworkInterfaceSource.h"
#include "host/platform/notifications/DBusNotifications.h"
#include "host/platform/process/HugePageHeap.h"
#include "host/platform/process/UnixSignalWatcher.h"
#include "host/platform/screen/QtScreenSource.h"
#include "host/platform/scripting/ProcessShortcutRunner.h"
#include "host/platform/secrets/LibsecretStore.h"
#include "host/platform/speech/QtSpeechSynthesizer.h"
#include "host/platform/time/LocalDates.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/XdgWindowApplications.h"
#include "host/server/RecoveringListener.h"
#include "host/views/ApplicationIcon.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtDBus/QDBusConnection>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSystemTrayIcon>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Without a display the host still serves phones; Qt then draws nothing. In a Wayland session
// the host's own windows are native Wayland windows (XWayland only where Qt's Wayland
// platform is missing): they need no X server, which a Wayland desktop may not run, and they
// follow the compositor's scaling; the tray is the StatusNotifierItem on D-Bus either way.
void chooseDisplayPlatform() {
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (!hasDisplay) qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (corvane::WaylandDisplay::isWaylandSession()) qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

// The offscreen and minimal platforms draw nowhere a user could see.
bool hasDesktop() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QString productName() {
    return QString::fromUtf8(corvane::ProductInfo::displayName.data(),
                             static_cast<qsizetype>(corvane::ProductInfo::displayName.size()));
}

QCoro::Task<bool> pressOnLane(corvane::KeyboardLane& lane, corvane::KeyCombination keys) {
    const corvane::KeyboardLane::Turn turn = co_await lane.waitForTurn();
    co_return co_await lane.postKey(turn, keys);
}

void printLine(const QString& line) {
    std::fputs(qUtf8Printable(line + '\n'), stdout);
    std::fflush(stdout);
}

QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int index = 0; index < argc; ++index) arguments.push_back(QString::fromLocal8Bit(argv[index]));
    return arguments;
}

// Help and version are answered before anything starts, display or not. Nothing: go on.
std::optional<int> answerWithoutStarting(const QStringList& arguments) {
    const auto request = corvane::LaunchOptions::parse(arguments);
    if (request == corvane::LaunchOptions::Request::showHelp) {
        std::fputs(qUtf8Printable(corvane::LaunchOptions::usage(arguments.value(0))), stdout);
        return 0;
    }
    if (request == corvane::LaunchOptions::Request::showVersion) {
        printLine(corvane::LaunchOptions::versionLine());
        return 0;
    }
    return std::nullopt;
}

// What the host does not understand: refused before anything starts (Qt would complain about the
// session first).
std::optional<int> refuseUnknownArguments(const QStringList& arguments) {
    const auto request = corvane::LaunchOptions::parse(arguments);
    if (request) return std::nullopt;
    const QString program = QFileInfo(arguments.value(0)).fileName();
    std::fputs(qUtf8Printable(program + QStringLiteral(": ") + request.error() + QLatin1Char('\n') +
                              corvane::LaunchOptions::usage(arguments.value(0))),
               stderr);
    return 2;
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Built with AddressSanitizer, the program names Qt 6.4's own leaks at its end, in addition to
// scripts/lib/lsan.supp. Both libraries keep no frame pointers, so the fast unwinder's stacks
// of these allocations end in the library: the names are of libraries, which is why they are
// the program's and not the tests' (whose processes check this project's Wayland and D-Bus code
// without them).
// - QtWaylandClient's QWaylandDisplay binds the compositor's registry and globals (wl_compositor,
//   wl_seat, wl_output, wl_shm, ... 80 bytes each) and, when QApplication ends, disconnects
//   without destroying their proxies: wl_display_disconnect() frees the table that held them.
// - QtDBus's QDBusInterface registers a stand-in meta-type (136 bytes and its name) for each
//   signature of the remote object it has no Qt type for, and never frees it. QtGui's tray
//   makes one, once, to ask whether a StatusNotifierWatcher with a host is on the bus.
extern "C" const char* __lsan_default_suppressions() { return "leak:libwayland-client.so\nleak:libQt6DBus.so\n"; }
#endif
#endif

int main(int argc, char** argv) {
    // A large deck's records arrive in huge pages rather than in a page fault per 4 KiB.
    corvane::offerHugePagesToHeap(std::size_t{32} * 1024 * 1024);
    // The line as the host reads it once Qt has taken its own options out.
    const QStringList arguments = corvane::LaunchOptions::withoutToolkitOptions(argumentList(argc, argv));
    if (const auto answered = answerWithoutStarting(arguments)) return *answered;
    if (const auto refused = refuseUnknownArguments(arguments)) return *refused;
    // Debug lines on request only (QT_LOGGING_RULES="corvane.*.debug=true").
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=false"));
    qSetMessagePattern(QStringLiteral("%{if-category}[%{category}] %{endif}%{message}"));
    // The log file takes every line, Qt's from its start on; the terminal shows the host's
    // warnings and errors, or every line of the host's that the user's own logging rules ask
    // for. While the host starts, the terminal's log lines wait until the start's own lines
    // are out.
    const QString logPath = corvane::AppLog::defaultPath();
    const bool logged =
        corvane::AppLog::install(logPath, corvane::AppLog::rulesNameTheHost(qEnvironmentVariable("QT_LOGGING_RULES")));
    corvane::AppLog::holdTerminal();
    // One host per deck, refused before it touches the deck: a start puts back what an edit it
    // did not finish left beside the deck, which would undo another host's edit under way.
    std::optional<corvane::RunningHostLock> runningLock;
    if (auto taken = corvane::RunningHostLock::take(
            corvane::RunningHostLock::defaultFolder(),
            corvane::ConfigDocumentStore::launchDocumentPath(arguments, corvane::XdgLocations::homeDirectory()))) {
        runningLock.emplace(std::move(*taken));
    } else if (const auto* held = std::get_if<corvane::RunningHostLock::HeldElsewhere>(&taken.error())) {
        const QString details = corvane::RunningHostLock::details(held->holder, corvane::XdgLocations::homeDirectory());
        std::fputs(qUtf8Printable(QStringLiteral("Not started: %1 is already running on this deck%2.\n")
                                      .arg(productName(), details.isEmpty() ? QString() : " (" + details + ')')),
                   stderr);
        return 1;
    } else {
        qCWarning(corvane::lcApp, "The deck's lock could not be taken, so a second host on it would not be told: %s",
                  std::get<corvane::FileError>(taken.error()).describe().c_str());
    }
    chooseDisplayPlatform();
    QApplication application(argc, argv);
    QApplication::setApplicationName(productName());
    QApplication::setOrganizationName(QString::fromLatin1(corvane::XdgLocations::applicationFolderName));
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("dev.corvane.host"));

    corvane::SystemClock clock;
    corvane::QtHttpClient http(clock);
    corvane::LibsecretStore keyring;
    corvane::SecretsStore secretsStore(keyring);
    const corvane::SecretResolver secrets(secretsStore);
    corvane::SystemRandomSource random;
    corvane::SystemNetworkInterfaceSource interfaces;
    const corvane::FirewalldFirewall firewalld;
    const corvane::UfwFirewall ufw;
    const corvane::DesktopFirewall firewall(firewalld, ufw);
    const corvane::SystemComputerName computerName;
    corvane::AvahiServicePublisher servicePublisher;
    // The phone link tells its listener's failures on the terminal itself, naming the deck.
    QStringList toldByThePhoneLink;
    for (const std::string_view text : corvane::RecoveringListener::failureLogTexts)
        toldByThePhoneLink << QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    corvane::AppLog::keepFromTerminal(toldByThePhoneLink);
    const corvane::PhoneLinkPlatform phoneLink{
        .random = random,
        .keyring = keyring,
        .interfaces = interfaces,
        .firewall = firewall,
        .computerName = computerName,
        .servicePublisher = servicePublisher,
        .bluetooth = corvane::BlueZPeripheral::factory(),
        .listeners = corvane::QtTcpListener::factory(QHostAddress::Any),
        .pathMonitors = corvane::QtNetworkPathMonitor::factory(),
    };
    corvane::QtDesktopOpener opener(clock);
    corvane::HostSettings settings = corvane::HostSettings::load();
    const std::unique_ptr<corvane::DesktopSession> desktop = corvane::DesktopSession::forThisSession(
        clock, settings.remoteDesktopRestoreToken, &corvane::HostSettings::saveRemoteDesktopRestoreToken);
    corvane::WindowLayer& windows = desktop->windows();
    corvane::QtScreenSource screens;
    corvane::XdgDesktopApplications desktopApplications;
    corvane::ThemeDesktopIcons desktopIcons(
        corvane::IconTheme(corvane::IconTheme::desktopSearch(), clock),
        corvane::IconCache(corvane::XdgLocations::cacheHome() + QLatin1Char('/') +
                           QLatin1String(corvane::XdgLocations::applicationFolderName) + QStringLiteral("/icons")));
    const corvane::ApplicationIconLookup applicationIcons(desktopApplications, desktopIcons);
    corvane::XdgWindowApplications windowApplications;
    corvane::NetworkManagerWiFiSource wifiNetwork;
    corvane::PulseAudioOutputSource audioOutput(clock);
    corvane::KeyEvents& keys = desktop->keys();
    corvane::Clipboard& clipboard = desktop->clipboard();
    corvane::GioApplicationLauncher launcher(windows);
    corvane::DBusNotifications notifications;
    corvane::ProcessShortcutRunner shortcuts(clock, settings.shortcutTool);
    corvane::DesktopSystemActions systemActions(windows, clock);
    corvane::GStreamerAudioPlayer audio;
    corvane::QtSpeechSynthesizer speech;
    corvane::CorvaneHostApp app({.clock = clock,
                                 .http = http,
                                 .secrets = secrets,
                                 .fileEvents = [] { return std::make_unique<corvane::InotifyFileEventSource>(); },
                                 .applicationIcons = applicationIcons,
                                 .opener = opener,
                                 .dates = corvane::LocalDates::user(),
                                 .windows = windows,
                                 .screens = screens,
                                 .desktopApplications = desktopApplications,
                                 .desktopIcons = desktopIcons,
                                 .windowApplications = windowApplications,
                                 .wifiNetwork = wifiNetwork,
                                 .audioOutput = audioOutput,
                                 .interfaces = interfaces,
                                 .locale = corvane::LocaleSettings::system(),
                                 .press = {.keys = keys,
                                           .clipboard = clipboard,
                                           .selection = desktop->selection(),
                                           .primarySelection = desktop->primarySelection(),
                                           .windowGrabber = desktop->windowGrabber(),
                                           .launcher = launcher,
                                           .notifications = notifications,
                                           .shortcuts = shortcuts,
                                           .systemActions = systemActions,
                                           .audio = audio,
                                           .speech = speech}},
                                phoneLink, std::move(settings), printLine);
    // The pairing code is shown to a person at a terminal, never written to a file or a pipe.
    app.phoneLink().setShowsPairingCode(::isatty(STDOUT_FILENO) == 1);

    // The desktop side: the tray (or status window), and the test mode's selection probe. The
    // probe presses its keys through a connection and lane of its own, apart from the presses'.
    corvane::KeyboardLane probeKeyboard(desktop->probeKeys());
    corvane::SelectionCaptureService selectionCapture(
        windows, desktop->primarySelection(), clipboard,
        [&probeKeyboard](corvane::KeyCombination combination) { return pressOnLane(probeKeyboard, combination); },
        clock);
    corvane::SelectionProbe selectionProbe([&selectionCapture] { return selectionCapture.probeBothMethods(); },
                                           [&windows, &windowApplications] {
                                               const auto front = windows.activeWindow();
                                               return front ? windowApplications.applicationOf(*front)
                                                            : corvane::WindowApplication{};
                                           });
    corvane::AppDelegate delegate(keys, selectionProbe, QDBusConnection::sessionBus());
    corvane::DesktopSettingsPanes settingsPanes;
    corvane::AutomationChecker& automation = desktop->automation();
    std::unique_ptr<corvane::TrayApplication> tray;
    // Windows and the tray are drawn only on a desktop, and so is the host's icon (an SVG image,
    // whose library is not loaded otherwise).
    if (hasDesktop()) {
        QApplication::setWindowIcon(corvane::ApplicationIcon::icon());
        tray = std::make_unique<corvane::TrayApplication>(
            app, corvane::TrayApplication::Platform{.clipboard = clipboard,
                                                    .opener = opener,
                                                    .settings = settingsPanes,
                                                    .keyEvents = keys,
                                                    .automation = automation,
                                                    .clock = clock,
                                                    .secrets = secretsStore,
                                                    .loginItem = corvane::LoginItem::forApplication(),
                                                    .trayAvailable = QSystemTrayIcon::isSystemTrayAvailable()});
    }

    corvane::UnixSignalWatcher interrupts({SIGINT, SIGTERM, SIGHUP});
    // Not quit(), which lets a window that refuses to close (the status window) cancel it.
    QObject::connect(&interrupts, &corvane::UnixSignalWatcher::received, &application, [] { QApplication::exit(0); });
    QObject::connect(&app, &corvane::CorvaneHostApp::initialSetupFinished, &application,
                     [&audioOutput] { audioOutput.start(); });
    // The terminal at start: the deck, the pairing card, then what this session lacks (the
    // warnings the start held back, each once), where the log is, and that the host runs.
    app.setTrayShown(tray != nullptr);
    if (runningLock) app.setRunningHostLock(&*runningLock);
    QObject::connect(&app, &corvane::CorvaneHostApp::startupReported, &application, [&app, logged, &logPath] {
        corvane::AppLog::releaseTerminal(app.toldOnTerminal());
        if (logged) printLine(QStringLiteral("Log: ") + logPath);
        printLine(QStringLiteral("Running; press Ctrl+C to stop."));
    });
    // Without a tray a listener that cannot listen stays down: the host stops, and says so
    // rather than "Running". The phone link has said why.
    QObject::connect(&app, &corvane::CorvaneHostApp::cannotServe, &application, [&app, logged, &logPath] {
        corvane::AppLog::releaseTerminal(app.toldOnTerminal());
        if (logged) printLine(QStringLiteral("Log: ") + logPath);
        printLine(
            QStringLiteral("Stopped: the phone link cannot listen, and without a tray nothing could start it "
                           "again."));
        QApplication::exit(1);
    });

    QMetaObject::invokeMethod(
        &delegate, [&delegate, &application] { delegate.applicationDidFinishLaunching(application.arguments()); },
        Qt::QueuedConnection);
    app.start(application.arguments());
    const int status = application.exec();
    // Stopped before the start was told: what the start held back is still worth seeing.
    corvane::AppLog::releaseTerminal(app.toldOnTerminal());
    return status;
}
