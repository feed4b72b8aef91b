/*
 * Compares each new configured deck with the one before and, when the change calls for it, fetches
 * live section data and hands it to the phones. A change arrives in configuredWillChange(), which
 * works out what is new through the helpers above it and queues refresh(). That loads the missing
 * lists, installs them into the effective deck held by the shared state, then publishes them and
 * serves what phones lack. Nothing is followed until start() has taken the first deck to compare
 * with.
 */
#include "host/config/ChromeSectionDataLoader.h"

#include "core/codec/EnumCoding.h"
#include "core/model/FormerPages.h"
#include "host/config/BrowserTabListing.h"
#include "host/config/ConfigLogging.h"
#include "host/config/ConfigPublicationCoordinator.h"
#include "host/config/DockAppLoading.h"
#include "host/config/HostConfigState.h"
#include "host/config/SpaceListing.h"
#include "host/config/VSCodeWindowListing.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

using EffectiveConfigComposer::RuntimeSections;
using Kinds = std::set<SectionType>;

namespace {

// Set difference of the enabled kinds: with dock enabled before and dock and tabs now, the result
// is tabs. Without an earlier deck nothing counts as new.
Kinds newlyEnabledKinds(const std::optional<Config>& previous, const Config& current) {
    if (!previous) return {};
    Kinds kinds = EffectiveConfigComposer::enabledKinds(current);
    for (SectionType kind : EffectiveConfigComposer::enabledKinds(*previous)) kinds.erase(kind);
    return kinds;
}

// The kinds that visible pages kept by id show now and did not show before; new pages add none.
// A page both decks share shows what it showed while the deck's section settings stay.
Kinds newlyShownKinds(const std::optional<Config>& previous, const Config& current) {
    if (!previous) return {};
    const std::vector<SectionType> previousOrder = previous->resolvedSectionOrder();
    const Kinds previousEnabled = EffectiveConfigComposer::enabledKinds(*previous);
    const std::vector<SectionType> order = current.resolvedSectionOrder();
    const Kinds enabled = EffectiveConfigComposer::enabledKinds(current);
    // Both decks resolve to the same order and kinds, so a page that is itself unchanged must show
    // the same rows. Only then may the loop skip pages without working out their kinds.
    const bool sameSettings = order == previousOrder && enabled == previousEnabled;

    const FormerPages previousPages(previous->pages);
    Kinds kinds;
    for (std::size_t place = 0; place < current.pages.size(); ++place) {
        const ConfigPage& page = current.pages[place];
        if (!page.isVisible()) continue;
        if (sameSettings && previousPages.sharesAt(place, page)) continue;
        const ConfigPage* before = previousPages.withIdOf(place, page);
        // A page that was hidden until now is treated like a new one and adds nothing. The address
        // comparison catches a page object that both decks hold, even at another place.
        if (!before || !before->isVisible() || (sameSettings && before == &page)) continue;
        Kinds shown = EffectiveConfigComposer::shownKinds(page, order, enabled);
        // The earlier page is judged under the earlier order and enabled kinds, so a change of
        // settings alone can make a row new on an untouched page. If it showed dock and now shows
        // dock and tabs, tabs is left.
        for (SectionType kind : EffectiveConfigComposer::shownKinds(*before, previousOrder, previousEnabled)) {
            shown.erase(kind);
        }
        kinds.merge(shown);
    }
    return kinds;
}

bool spacesSettingsChanged(const std::optional<Config>& previous, const Config& current) {
    // Adding or removing the whole "spaces" block does not count: both decks must have one for
    // their labels to be compared.
    if (!previous || !previous->spaces || !current.spaces) return false;
    return previous->spaces->labels != current.spaces->labels;
}

// Whether the deck holds a live list for the kind (an empty one counts); `buttons` always does.
bool hasData(const Config& config, SectionType kind) {
    switch (kind) {
        case SectionType::dock: return config.dockApps.has_value();
        case SectionType::tabs: return config.browserTabs.has_value();
        case SectionType::vscode: return config.vscodeWindows.has_value();
        case SectionType::spaces: return config.macSpaces.has_value();
        case SectionType::buttons: return true;
    }
    return true;
}

// The loaded data of the given kinds only.
RuntimeSections restricting(const RuntimeSections& loaded, const Kinds& kinds) {
    // Fields left unset mean "not loaded", which later keeps them from being published. The tab
    // counts go with the tabs, so the two stay from the same load.
    RuntimeSections kept;
    if (kinds.contains(SectionType::dock)) kept.dockApps = loaded.dockApps;
    if (kinds.contains(SectionType::tabs)) {
        kept.browserTabs = loaded.browserTabs;
        kept.browserTabCounts = loaded.browserTabCounts;
    }
    if (kinds.contains(SectionType::vscode)) kept.vscodeWindows = loaded.vscodeWindows;
    if (kinds.contains(SectionType::spaces)) kept.macSpaces = loaded.macSpaces;
    return kept;
}

// "dock, tabs": raw values in text order.
std::string kindList(const Kinds& kinds) {
    std::vector<std::string_view> names;
    for (SectionType kind : kinds) names.push_back(codec::rawText(kind));
    // The set is ordered by enum value, so the names are sorted here to get text order.
    std::ranges::sort(names);
    std::string text;
    for (std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

}  // namespace

// Only keeps references, so the services, the state and the coordinator must outlive this object.
ChromeSectionDataLoader::ChromeSectionDataLoader(HostConfigState& state, DockAppLoading& dockService,
                                                 BrowserTabListing& browserTabService,
                                                 VSCodeWindowListing& vscodeService, SpaceListing& spacesService,
                                                 ConfigPublicationCoordinator& publication, QObject* parent)
    : QObject(parent),
      state_(state),
      dockService_(dockService),
      browserTabService_(browserTabService),
      vscodeService_(vscodeService),
      spacesService_(spacesService),
      publication_(publication) {}

ChromeSectionDataLoader::~ChromeSectionDataLoader() = default;

void ChromeSectionDataLoader::start() {
    lastConfigured_ = state_.configured();
    // Drops the connection of an earlier start(), without which each change would be handled
    // twice. On the first call there is nothing to drop.
    disconnect(subscription_);
    subscription_ =
        connect(&state_, &HostConfigState::configuredWillChange, this, &ChromeSectionDataLoader::configuredWillChange);
}

void ChromeSectionDataLoader::configuredWillChange(const Config& next) {
    // Stores the next deck and yields the earlier one in a single step, before the early return
    // below, so that even a change needing no refresh becomes the basis of the next comparison.
    const std::optional<Config> previous = std::exchange(lastConfigured_, next);
    Kinds newlyEnabled = newlyEnabledKinds(previous, next);
    Kinds newlyShown = newlyShownKinds(previous, next);
    const bool spacesChanged = spacesSettingsChanged(previous, next);
    if (newlyEnabled.empty() && newlyShown.empty() && !spacesChanged) return;
    // Runs once the change is done (the effective deck recomposed for it), as a task of its own;
    // an earlier refresh still under way goes on.
    QMetaObject::invokeMethod(
        this,
        [this, newlyEnabled = std::move(newlyEnabled), newlyShown = std::move(newlyShown), spacesChanged] {
            // The returned task is not kept: a QCoro task starts at once and runs on without its
            // handle. The sets are passed by value, so the coroutine has its own copies once this
            // lambda is gone.
            refresh(newlyEnabled, newlyShown, spacesChanged);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ChromeSectionDataLoader::refresh(Kinds newlyEnabled, Kinds newlyShown, bool spacesChanged) {
    const std::optional<Config>& effective = state_.effective();
    if (!effective) co_return;
    // Two sets with different uses: `lacking` is what phones may need sent, `toLoad` what must be
    // fetched first. With dock and tabs newly enabled, vscode newly shown and only the Dock list
    // present, `lacking` is all three and `toLoad` is tabs.
    Kinds lacking = newlyEnabled;
    lacking.insert(newlyShown.begin(), newlyShown.end());
    Kinds toLoad;
    for (SectionType kind : newlyEnabled) {
        if (!hasData(*effective, kind)) toLoad.insert(kind);
    }
    // New labels: the Spaces are read again even when the deck has them.
    if (spacesChanged) toLoad.insert(SectionType::spaces);
    if (toLoad.empty()) {
        publication_.deliverLackingSectionData(lacking);
        co_return;
    }
    qCInfo(lcChromeSectionDataLoader, "Loading chrome sections: %s", kindList(toLoad).c_str());

    // This object may be destroyed while the load is suspended. The guard is checked before any
    // member is touched again.
    QPointer<ChromeSectionDataLoader> self(this);
    const RuntimeSections loaded = co_await loadRuntimeSections(toLoad, *effective);
    if (!self) co_return;
    // The deck may have changed during the load: compose onto the one served now.
    const std::optional<Config>& latest = state_.effective();
    if (!latest) co_return;
    // A kind disabled during the load is dropped here, as are Spaces read for new labels while
    // their section is off.
    const RuntimeSections kept = restricting(loaded, EffectiveConfigComposer::enabledKinds(*latest));
    state_.installEffective(EffectiveConfigComposer::replacingRuntimeSections(kept, *latest));
    // Must follow the installation, because the deck passed here supplies the tab counts that go
    // out with the tabs.
    publishLoaded(kept, *state_.effective());
    publication_.deliverLackingSectionData(lacking);
}

std::vector<DockApp> ChromeSectionDataLoader::loadDockApps() {
    dockService_.loadDockApps();
    // Asked for after the reload above, so that the list is the fresh one.
    std::vector<DockApp> apps = dockService_.dockApps();
    qCInfo(lcChromeSectionDataLoader, "Dock sync enabled with %ld apps", static_cast<long>(apps.size()));
    return apps;
}

// Loads one kind after another, so the waits for tabs and windows add up. Both parameters are
// copies because the caller's deck may change while this is suspended. If the loader is destroyed
// during a wait, the partial result is returned and refresh() discards it.
QCoro::Task<RuntimeSections> ChromeSectionDataLoader::loadRuntimeSections(Kinds kinds, Config deck) {
    RuntimeSections sections;
    QPointer<ChromeSectionDataLoader> self(this);
    if (kinds.contains(SectionType::dock)) sections.dockApps = loadDockApps();
    if (kinds.contains(SectionType::tabs)) {
        BrowserTabListing::BrowserTabResult listed = co_await browserTabService_.getBrowserTabs();
        if (!self) co_return sections;
        qCInfo(lcChromeSectionDataLoader, "Loaded %ld browser tabs", static_cast<long>(listed.tabs.size()));
        sections.browserTabs = std::move(listed.tabs);
        sections.browserTabCounts = std::move(listed.counts);
    }
    if (kinds.contains(SectionType::vscode)) {
        std::vector<VSCodeWindow> windows = co_await vscodeService_.getVSCodeWindows();
        if (!self) co_return sections;
        qCInfo(lcChromeSectionDataLoader, "Loaded %ld VS Code windows", static_cast<long>(windows.size()));
        sections.vscodeWindows = std::move(windows);
    }
    if (kinds.contains(SectionType::spaces)) {
        // The service gets the block before it is asked for the Spaces. It is the block from when
        // the load began, not from a deck installed since.
        spacesService_.updateConfig(deck.spaces);
        std::vector<MacSpace> spaces = spacesService_.getSpaces(deck.spaces);
        qCInfo(lcChromeSectionDataLoader, "Loaded %ld workspaces", static_cast<long>(spaces.size()));
        sections.macSpaces = std::move(spaces);
    }
    co_return sections;
}

// Presence decides, not size: an empty list that was loaded is still published, while a kind that
// was not loaded or was dropped is skipped.
void ChromeSectionDataLoader::publishLoaded(const RuntimeSections& sections, const Config& effective) {
    if (sections.dockApps) publication_.publishDockData(*sections.dockApps);
    if (sections.browserTabs) publication_.publishTabsData(*sections.browserTabs, effective.browserTabCounts);
    if (sections.vscodeWindows) publication_.publishVSCodeData(*sections.vscodeWindows);
    if (sections.macSpaces) publication_.publishSpacesData(*sections.macSpaces);
}

}  // namespace corvane
