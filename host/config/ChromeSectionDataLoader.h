#pragma once

#include "core/model/Config.h"
#include "core/model/DockApp.h"
#include "core/model/SectionType.h"
#include "host/config/EffectiveConfigComposer.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>

#include <optional>
#include <set>
#include <vector>

namespace corvane {

class BrowserTabListing;
class ConfigPublicationCoordinator;
class DockAppLoading;
class HostConfigState;
class SpaceListing;
class VSCodeWindowListing;

// Loads the data of the live sections (Dock apps, browser tabs, VS Code windows, Spaces) when
// the deck starts needing it after start-up: a change of the configured deck that enables a
// kind without data yet, makes a page show a row it did not show, or changes the Spaces
// labels. It installs what it loaded into the effective deck, pushes it to the phones that
// follow the kind and has the phones that lack it served. Its two loading operations also
// fill the first effective deck at start-up.
//
// Loads of tabs and VS Code windows are awaited, so refreshes may overlap; each one composes
// onto the effective deck as it stands when its data arrives, keeping only the kinds that deck
// enables. Main thread only.
class ChromeSectionDataLoader final : public QObject {
    Q_OBJECT
public:
    ChromeSectionDataLoader(HostConfigState& state, DockAppLoading& dockService, BrowserTabListing& browserTabService,
                            VSCodeWindowListing& vscodeService, SpaceListing& spacesService,
                            ConfigPublicationCoordinator& publication, QObject* parent = nullptr);
    ~ChromeSectionDataLoader() override;

    // Follows the configured deck from now on; a later call starts over from the deck then.
    void start();

    // Reads the Dock again and returns its apps.
    std::vector<DockApp> loadDockApps();
    // Loads the given kinds (the Spaces under the deck's "spaces" block); the others stay absent.
    QCoro::Task<EffectiveConfigComposer::RuntimeSections> loadRuntimeSections(std::set<SectionType> kinds, Config deck);

private:
    void configuredWillChange(const Config& next);
    QCoro::Task<> refresh(std::set<SectionType> newlyEnabled, std::set<SectionType> newlyShown, bool spacesChanged);
    void publishLoaded(const EffectiveConfigComposer::RuntimeSections& sections, const Config& effective);

    HostConfigState& state_;
    DockAppLoading& dockService_;
    BrowserTabListing& browserTabService_;
    VSCodeWindowListing& vscodeService_;
    SpaceListing& spacesService_;
    ConfigPublicationCoordinator& publication_;
    std::optional<Config> lastConfigured_;
    QMetaObject::Connection subscription_;
};

}  // namespace corvane
