#pragma once

#include "host/actions/BrowserTabService.h"
#include "host/actions/ContextMonitorService.h"
#include "host/actions/DockService.h"
#include "host/actions/SpacesService.h"
#include "host/actions/VSCodeService.h"
#include "host/app/ActionServices.h"
#include "host/app/DiscoveryRunner.h"
#include "host/app/EffectiveDeckWiring.h"
#include "host/app/HostSettings.h"
#include "host/app/PhoneLink.h"
#include "host/app/PressPlatform.h"
#include "host/app/ServerButtonUpdateChecks.h"
#include "host/app/ServerDiscoveryRequests.h"
#include "host/app/ServerEditRequests.h"
#include "host/config/ChromeSectionDataLoader.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/ConfigService.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/HostConfigState.h"
#include "host/discovery/DiscoveryCoordinator.h"
#include "host/editor/EditPickerDataProvider.h"
#include "host/editor/EditRequestAdapter.h"
#include "host/editor/EditResultCache.h"
#include "host/platform/browser/DevToolsBrowserAutomation.h"
#include "host/platform/browser/FirefoxBrowserAutomation.h"
#include "host/platform/files/FileEventSource.h"
#include "host/platform/time/LocalDates.h"
#include "host/platform/time/LocaleSettings.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <chrono>

#include <functional>
#include <optional>

namespace corvane {

class ApplicationIcons;
class Clock;
class DesktopApplications;
class DesktopIcons;
class DesktopOpener;
class HttpClient;
class KeptNameSource;
class NetworkInterfaceSource;
class RunningHostLock;
class ScreenSource;
class SecretResolver;
class WindowApplications;
class WindowLayer;

// The platform objects the services run on: the real ones in the program, simulated ones in
// tests.
struct HostPlatform {
    Clock& clock;
    HttpClient& http;
    const SecretResolver& secrets;
    FileEventSourceFactory fileEvents;
    const ApplicationIcons& applicationIcons;
    DesktopOpener& opener;
    LocalDates dates;
    // The desktop the live sections mirror; without a display these list nothing.
    WindowLayer& windows;
    ScreenSource& screens;
    DesktopApplications& desktopApplications;
    DesktopIcons& desktopIcons;
    // What the desktop's context is made of besides the windows and screens.
    WindowApplications& windowApplications;
    KeptNameSource& wifiNetwork;
    KeptNameSource& audioOutput;
    NetworkInterfaceSource& interfaces;
    // The locale the discovered groups' dates and label order follow.
    LocaleSettings locale;
    // What button presses run on.
    PressPlatform press;
};

// The composition root: builds the host's services in start-up order, passes each its
// collaborators, and when the deck is ready wires what runs on it. Tells the user on the
// terminal where the deck is and what was loaded, or why it was not, and then each reload and
// each failed one.
class CorvaneHostApp final : public QObject {
    Q_OBJECT
public:
    using TerminalOutput = std::function<void(const QString& line)>;

    CorvaneHostApp(HostPlatform platform, PhoneLinkPlatform phoneLink, HostSettings settings, TerminalOutput terminal,
                   QObject* parent = nullptr);
    ~CorvaneHostApp() override;

    // Starts the configuration service with the process's full argument list.
    void start(const QStringList& arguments);

    HostConfigState& configState() { return configState_; }
    ConfigService& configService() { return configService_; }
    PhoneLink& phoneLink() { return phoneLink_; }
    ConfigPublicationCoordinator& publication() { return publication_; }
    DockService& dockService() { return dockService_; }
    SpacesService& spacesService() { return spacesService_; }
    ContextMonitorService& contextMonitor() { return contextMonitor_; }
    // Runs the phones' presses.
    TextInjectionService& textInjectionService() { return actions_.textInjection(); }
    // Present once a deck was loaded at start-up.
    ConfigSnapshotStore* snapshotStore() { return snapshotStore_ ? &*snapshotStore_ : nullptr; }
    // The deck editor's entry for the phones' edit requests; present once a deck was loaded
    // at start-up.
    EditRequestAdapter* editRequests() { return editRequests_ ? &*editRequests_ : nullptr; }

    // <XDG data folder>/Corvane/ConfigBackups.
    static QString backupsDirectory();

    // Whether the user has the tray menu (or the status window): its "Reload Config" picks up a
    // fixed deck and its health check starts the phone link again; without it, only a new
    // start does either.
    void setTrayShown(bool shown) { trayShown_ = shown; }
    // The lock this process holds on its deck: the port the phone link listens on is written
    // there, and a port in use is looked up among the other hosts'.
    void setRunningHostLock(RunningHostLock* lock) { runningHostLock_ = lock; }
    // The sentences the start told on the terminal (the deck's error), which the log's own
    // terminal lines need not repeat.
    const QStringList& toldOnTerminal() const { return toldOnTerminal_; }

Q_SIGNALS:
    // The start-up after the configuration service became ready has run.
    void initialSetupFinished();
    // The start's own lines are on the terminal: the deck and whether it loaded, then the
    // pairing card (or why the phone link did not start) and the keyring's failure. Once.
    void startupReported();
    // The phone link cannot listen (its port is in use, say) and, without a tray, nothing
    // could start it again: the host serves nothing. The phone link has told why. Once; a
    // start that ends so reports no startupReported().
    void cannotServe();

private:
    void handleInitialSetup();
    void awaitFirstDeck();
    void reportServerStart(std::uint16_t port);
    // Whether the listener is down for good: cannotServe() has been or is now emitted.
    bool listenerGaveUp();
    void noteListener();
    void reportPortChange();
    void reportStartup();
    void finishStartupReport();
    // The first deck's indexes (the deck editor's, the served deck's buttons) wait until the
    // start has ended.
    void holdIndexing();
    void releaseIndexing();
    void reportError();
    void noteConfiguredDeck();
    void reportPublishedDeck(const Config& published);
    void installServerCallbacks();
    void installDesktopCallbacks();
    void startDiscovery();
    void startDeckEditor();

    HostPlatform platform_;
    TerminalOutput terminal_;
    DiscoveryService discoveryService_;
    DiscoveryRunner discoveryRunner_{discoveryService_};
    ServerDiscoveryRequests discoveryRequests_{discoveryService_};
    HostConfigState configState_;
    ConfigService configService_;
    // Keeps the push providers' groups current once a deck is served.
    DiscoveryCoordinator discoveryCoordinator_;
    // The phones' side: the server and its advertising, and the deck's publication through it.
    PhoneLink phoneLink_;
    ConfigPublicationCoordinator publication_;
    // The phones' presses.
    ActionServices actions_;
    // The live sections' sources. Of the two browsers the tabs come from, Firefox takes the
    // first place and a Chromium-family browser reached over DevTools the second.
    DockService dockService_;
    FirefoxBrowserAutomation firefox_;
    DevToolsBrowserAutomation chromium_;
    BrowserTabService browserTabService_;
    VSCodeService vscodeService_;
    SpacesService spacesService_;
    // Follows the desktop once a deck is served; its contexts go to the phones while the
    // server runs.
    ContextMonitorService contextMonitor_;
    ChromeSectionDataLoader chromeSectionDataLoader_;
    EffectiveDeckWiring deckWiring_;
    std::optional<ConfigSnapshotStore> snapshotStore_;
    // The deck editor: made by the configuration service on first use.
    ConfigMutationService* mutationService_ = nullptr;
    std::optional<ServerButtonUpdateChecks> buttonUpdateChecks_;
    EditResultCache editResults_;
    EditPickerDataProvider editPickerData_{dockService_, browserTabService_};
    std::optional<EditRequestAdapter> editRequests_;
    std::optional<ServerEditRequests> serverEditRequests_;
    // Set while a setup that found no deck waits for the first one to load.
    QMetaObject::Connection firstDeckArrival_;
    QMetaObject::Connection firstDeckErrors_;
    QMetaObject::Connection serverStart_;
    QMetaObject::Connection serverFailure_;
    // The configured deck as its file makes it (no discovered groups, no live lists), whether
    // the last change of the configured deck changed that, and whether an error that cleared
    // waits to be told.
    std::optional<Config> deckAsWritten_;
    bool deckFileChangedLast_ = false;
    bool deckLoadsAgainPending_ = false;
    bool trayShown_ = false;
    RunningHostLock* runningHostLock_ = nullptr;
    bool cannotServeTold_ = false;
    // The deck's port last told as waiting for a new start.
    std::int64_t portChangeTold_ = 0;
    bool startupReported_ = false;
    bool startupTold_ = false;
    QMetaObject::Connection bonjourAnswer_;
    // How long the start waits for Bonjour's first answer.
    static constexpr std::chrono::milliseconds bonjourAnswerBound{2000};
    QStringList toldOnTerminal_;
};

}  // namespace corvane
