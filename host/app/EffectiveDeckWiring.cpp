/*
 * Combines the configured deck with lists read from the running desktop and installs the result in
 * the shared HostConfigState. Start-up has two stages: start() installs a deck holding at most the
 * Dock's apps, then a queued coroutine adds the other live sections. Later updates come through
 * the state's change signal, the handler set on the configuration service, and the two list
 * setters. Each of them replaces the installed deck, so the coroutine has to check after its wait
 * whether the deck it began with is still the current one.
 */
#include "host/app/EffectiveDeckWiring.h"

#include "host/app/AppLogging.h"
#include "host/config/ChromeSectionDataLoader.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/ConfigService.h"
#include "host/config/DockAppLoading.h"
#include "host/config/EffectiveConfigComposer.h"
#include "host/config/HostConfigState.h"
#include "host/config/SpaceListing.h"

#include <QtCore/QPointer>

namespace corvane {

namespace {

// The deck with the loaded lists of the live sections it enables; the others as they are.
Config withLoadedSections(Config deck, const EffectiveConfigComposer::RuntimeSections& sections) {
    // The kinds come from the deck as it stands now, since a reload may have switched a section
    // off while its list was loading: tabs loaded for a deck that no longer enables them are
    // dropped. A list that did not load leaves the deck's own value alone.
    const std::set<SectionType> enabled = EffectiveConfigComposer::enabledKinds(deck);
    if (enabled.contains(SectionType::tabs) && sections.browserTabs) {
        deck.browserTabs = sections.browserTabs;
        deck.browserTabCounts = sections.browserTabCounts;
    }
    if (enabled.contains(SectionType::vscode) && sections.vscodeWindows) deck.vscodeWindows = sections.vscodeWindows;
    if (enabled.contains(SectionType::spaces) && sections.macSpaces) deck.macSpaces = sections.macSpaces;
    return deck;
}

}  // namespace

EffectiveDeckWiring::EffectiveDeckWiring(Collaborators collaborators, QObject* parent)
    : QObject(parent), collaborators_(std::move(collaborators)) {
    connect(&collaborators_.state, &HostConfigState::configuredChanged, this, &EffectiveDeckWiring::configuredChanged);
}

EffectiveDeckWiring::~EffectiveDeckWiring() = default;

// Needs a configured deck in the state, which the first lines dereference. The Dock's apps are
// read before composing, so the first effective deck already has them.
void EffectiveDeckWiring::start() {
    HostConfigState& state = collaborators_.state;
    const Config& configured = *state.configured();
    std::optional<std::vector<DockApp>> dockApps;
    if (configured.dock) dockApps = collaborators_.loader.loadDockApps();
    state.installEffective(EffectiveConfigComposer::startupInitial(configured, std::move(dockApps)));
    // The other live sections load in a task of their own, for the deck composed now.
    QMetaObject::invokeMethod(
        this, [this, captured = *state.effective()] { loadStartupSections(captured); }, Qt::QueuedConnection);
    collaborators_.loader.start();
    collaborators_.configService.onConfigChanged = [this](const Config& config, const std::optional<ConfigDiff>& diff) {
        publishConfigChange(config, diff);
    };
}

void EffectiveDeckWiring::dockAppsChanged(const std::vector<DockApp>& apps) {
    HostConfigState& state = collaborators_.state;
    if (!state.effective()) return;
    state.installEffective(EffectiveConfigComposer::replacingDockApps(apps, *state.effective()));
    collaborators_.publication.publishDockData(apps);
}

void EffectiveDeckWiring::spacesChanged(const std::vector<MacSpace>& spaces) {
    HostConfigState& state = collaborators_.state;
    if (!state.effective()) return;
    state.installEffective(EffectiveConfigComposer::replacingMacSpaces(spaces, *state.effective()));
    collaborators_.publication.publishSpacesData(spaces);
}

// Recomposes without publishing; that is left to publishConfigChange. Until the configuration
// service is ready the signal is ignored.
void EffectiveDeckWiring::configuredChanged() {
    HostConfigState& state = collaborators_.state;
    if (!state.configured() || !collaborators_.configService.isReady()) return;
    state.installEffective(
        EffectiveConfigComposer::configuredChange(*state.configured(), collaborators_.serverPort(), state.effective()));
}

void EffectiveDeckWiring::publishConfigChange(const Config& config, const std::optional<ConfigDiff>& diff) {
    const std::int64_t port = collaborators_.serverPort();
    // At port 0 no server runs, so there is nothing to differ from. With the server on 7000 and a
    // new deck asking for 7100, the line is logged and reload() below still gets 7000.
    if (port > 0 && port != config.server.port) {
        qCInfo(lcApp, "Server port change to %ld requires an app restart; continuing on %ld",
               static_cast<long>(config.server.port), static_cast<long>(port));
    }
    std::optional<std::vector<DockApp>> dockApps;
    if (config.dock) {
        collaborators_.dock.loadDockApps();
        dockApps = collaborators_.dock.dockApps();
    }
    collaborators_.spaces.updateConfig(config.spaces);
    HostConfigState& state = collaborators_.state;
    // Installed before publishing, because neither publishing call is handed the effective deck.
    state.installEffective(EffectiveConfigComposer::reload(config, port, std::move(dockApps), state.effective()));
    if (diff) collaborators_.publication.publishDiff(*diff);
    else collaborators_.publication.publishFull();
    Q_EMIT deckPublished(config);
}

// The deck is taken by value so that it lives in the coroutine's frame across the wait; a
// reference to the queued lambda's copy would dangle. The Dock is left out of the kinds because
// start() has already read it.
QCoro::Task<> EffectiveDeckWiring::loadStartupSections(Config captured) {
    auto kinds = EffectiveConfigComposer::enabledKinds(captured);
    kinds.erase(SectionType::dock);
    // The wiring may be destroyed during the wait, so no member is touched afterwards until this
    // pointer is found still set.
    QPointer<EffectiveDeckWiring> self(this);
    const EffectiveConfigComposer::RuntimeSections sections =
        co_await collaborators_.loader.loadRuntimeSections(kinds, captured);
    if (!self) co_return;
    HostConfigState& state = collaborators_.state;
    // A deck installed while the sections loaded stays: it only takes the loaded lists.
    const Config composed = state.effective() == captured
                                ? EffectiveConfigComposer::startupRuntime(std::move(captured), sections)
                                : withLoadedSections(*state.effective(), sections);
    state.installEffective(composed);
    ConfigPublicationCoordinator& publication = collaborators_.publication;
    if (composed.dockApps) publication.publishDockData(*composed.dockApps);
    if (composed.browserTabs) publication.publishTabsData(*composed.browserTabs, composed.browserTabCounts);
    if (composed.vscodeWindows) publication.publishVSCodeData(*composed.vscodeWindows);
    if (composed.macSpaces) publication.publishSpacesData(*composed.macSpaces);
}

}  // namespace corvane
