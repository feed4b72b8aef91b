#pragma once

#include "core/model/Config.h"
#include "core/services/ConfigDiff.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

class ChromeSectionDataLoader;
class ConfigPublicationCoordinator;
class ConfigService;
class DockAppLoading;
class HostConfigState;
class SpaceListing;

// Keeps the effective deck (the deck phones see) in step with the configured deck and has its
// changes published. At start-up it composes the first effective deck, loads the live sections
// and starts the live-section loader; from then on it recomposes the effective deck whenever
// the configured deck changes, and for each deck the configuration service announces it reads
// the Dock again, hands the Spaces settings over, recomposes keeping the running port and
// publishes the whole deck or the diff. Main thread only.
class EffectiveDeckWiring final : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        HostConfigState& state;
        ConfigService& configService;
        ConfigPublicationCoordinator& publication;
        ChromeSectionDataLoader& loader;
        DockAppLoading& dock;
        SpaceListing& spaces;
        // The port the phone link server runs on; 0 before it has started.
        std::function<std::int64_t()> serverPort;
    };

    explicit EffectiveDeckWiring(Collaborators collaborators, QObject* parent = nullptr);
    ~EffectiveDeckWiring() override;

    // The start-up once the configuration service is ready with a deck; installs its
    // configuration-change handler.
    void start();
    // A changed list of the desktop's Dock or Spaces replaces the effective deck's and goes to
    // the phones; without an effective deck it is dropped.
    void dockAppsChanged(const std::vector<DockApp>& apps);
    void spacesChanged(const std::vector<MacSpace>& spaces);

Q_SIGNALS:
    // A deck the configuration service announced has been published.
    void deckPublished(const corvane::Config& config);

private:
    void configuredChanged();
    void publishConfigChange(const Config& config, const std::optional<ConfigDiff>& diff);
    QCoro::Task<> loadStartupSections(Config captured);

    Collaborators collaborators_;
};

}  // namespace corvane
