#pragma once

#include "core/model/BrowserTab.h"
#include "core/model/ButtonConfig.h"
#include "core/model/Config.h"
#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"
#include "core/model/DockApp.h"
#include "core/model/MacSpace.h"
#include "core/model/SectionType.h"
#include "core/model/ShownButtonCounts.h"
#include "core/model/TranscriptionData.h"
#include "core/model/VSCodeWindow.h"
#include "core/services/ConfigDiff.h"
#include "host/config/ConfigDeliveryTransport.h"
#include "host/config/ConfigEditPublishing.h"
#include "host/config/ConfigRecipient.h"
#include "host/config/ConfigResyncSnapshot.h"
#include "host/config/HostConfigReading.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

struct ServerMessage;

// Decides what each phone is sent of the effective deck, and when: the manifest and first page
// after authentication or on request, full and differential updates when the deck changes,
// the outcome of a phone's edit for the other phones, small state broadcasts, and the live
// section data (Dock apps, browser tabs, VS Code windows, Spaces) of the kinds each phone holds.
//
// Phones only ever get the deck's phone encodings (manifest, pages, diffs), which leave out the
// AI block's access keys; never the deck itself.
//
// Every operation reads the current effective deck and the transport's current connections,
// sends, and returns: nothing fails, is retried or reported. The one memory of its own is the
// manifest last built for a delivery (the baseline that page button counts are compared with).
// Main thread only.
class ConfigPublicationCoordinator final : public ConfigEditPublishing {
public:
    // Without a transport; every delivery does nothing.
    explicit ConfigPublicationCoordinator(const HostConfigReading& configState);
    // The transport (the phone link server) is held weakly: once it is destroyed, every
    // delivery does nothing.
    template <class Transport>
    requires std::derived_from<Transport, QObject> && std::derived_from<Transport, ConfigDeliveryTransport>
    ConfigPublicationCoordinator(const HostConfigReading& configState, Transport* transport)
        : configState_(configState), transportObject_(transport), transport_(transport) {}

    // ---- Deck deliveries

    // Every authenticated phone: manifest_updated, the first visible page, and the section data
    // of every enabled kind to phones that have had section data before. Needs a running
    // transport and an effective deck.
    void publishFull();
    // Every authenticated phone gets the diff with the page button counts that changed since
    // the baseline merged in; a manifest-affecting diff first brings every phone what
    // publishFull() does. An empty diff sends nothing. Needs a running transport and an
    // effective deck.
    void publishDiff(const ConfigDiff& diff);
    // The other authenticated phones: a full update of `current` when there is no previous deck
    // or no diff, else the diff however large; nothing when the diff is empty.
    void publishEdit(const std::optional<Config>& previous, const Config& current,
                     const std::optional<QUuid>& excluding) override;
    // A phone that has just authenticated: manifest, the first visible page and the section
    // data of the kinds that page shows.
    void deliverAfterAuthentication(const QUuid& connection);
    // A phone that asked for the deck: manifest, the first visible page and the section data
    // of every enabled kind.
    void deliverRequestedConfig(const QUuid& connection);
    // The baseline (else the effective deck's manifest) and the first visible page; absent
    // when there is neither a baseline nor an effective deck. Changes nothing.
    std::optional<ConfigResyncSnapshot> resyncSnapshot() const;

    // ---- State broadcasts

    // The origin gets the button with its transaction id (while it is authenticated), every
    // other authenticated phone without.
    void publishButtonEdit(const ButtonConfig& button, const std::optional<std::string>& transactionId,
                           const QUuid& origin);
    // Every authenticated phone, the scanning one included, without a transaction id.
    void publishBarcodeToggle(const ButtonConfig& button);
    // Every authenticated phone but the origin; nothing without a value.
    void publishGroupEdit(const std::string& groupId, std::optional<bool> collapsed, const QUuid& origin);
    void publishTranscriptions(const std::string& buttonId, const TranscriptionData& data);

    // ---- Live section data. A phone is given a kind's data the first time it needs it; from
    // then on the kind is recorded for its connection and every change of it reaches the phone.

    // After the server answered a page request: the section data of the kinds the page shows
    // that the phone has not been given.
    void pageDelivered(const ConfigPage& page, const QUuid& connection);
    // After chrome rows became enabled or shown: each authenticated phone gets those of `kinds`
    // that some visible page shows and that it has not been given.
    void deliverLackingSectionData(const std::set<SectionType>& kinds);
    // A kind's new data, to the authenticated phones that hold the kind.
    void publishDockData(std::vector<DockApp> apps);
    void publishTabsData(std::vector<BrowserTab> tabs, std::optional<std::map<std::string, std::int64_t>> counts);
    void publishVSCodeData(std::vector<VSCodeWindow> windows);
    void publishSpacesData(std::vector<MacSpace> spaces);

    // The manifest last built for a delivery, to any phones or none.
    const std::optional<ConfigManifest>& manifestBaseline() const;

private:
    ConfigDeliveryTransport* transport() const { return transportObject_ ? transport_ : nullptr; }
    ConfigDeliveryTransport* runningTransport() const;
    static std::vector<ConfigRecipient> authenticatedRecipients(const ConfigDeliveryTransport& transport,
                                                                const std::optional<QUuid>& excluding = {});

    void setBaseline(ConfigManifest manifest);
    // Makes `deck`'s manifest the baseline, building again only the headers of the pages it does
    // not share with the baseline's deck; gives the pages whose button counts changed.
    std::map<std::string, std::int64_t> advanceBaseline(const Config& deck);
    // The deck's manifest to one phone, as the new baseline.
    void deliverManifest(const Config& deck, const QUuid& connection, ConfigDeliveryTransport& transport);
    void deliverFull(const Config& deck, const std::vector<ConfigRecipient>& recipients,
                     ConfigDeliveryTransport& transport);
    void deliverDiff(const ConfigDiff& diff, const Config& deck, const std::vector<ConfigRecipient>& recipients,
                     ConfigDeliveryTransport& transport);
    // Every recipient in turn: manifest_updated, the first visible page, section data again.
    static void deliverManifestUpdate(const ConfigManifest& manifest, const Config& deck,
                                      const std::vector<ConfigRecipient>& recipients,
                                      ConfigDeliveryTransport& transport);
    // Returns the number of phones reached.
    static std::size_t deliverButtonUpdate(const ButtonConfig& button, const std::optional<QUuid>& excluding,
                                           ConfigDeliveryTransport& transport);
    // Sends the section data of every enabled kind again, to a phone that has had any before.
    static void resendSectionData(const Config& deck, const ConfigRecipient& recipient,
                                  ConfigDeliveryTransport& transport);
    // Records the enabled ones of `kinds` as sent, then sends those whose data the deck holds.
    static void deliverSectionData(const std::set<SectionType>& kinds, const Config& deck, const QUuid& connection,
                                   ConfigDeliveryTransport& transport);
    void publishRuntimeSection(SectionType kind, const ServerMessage& message);

    const HostConfigReading& configState_;
    QPointer<QObject> transportObject_;
    ConfigDeliveryTransport* transport_ = nullptr;
    // The baseline, or the deck it is to be built from once something needs it: an edit that no
    // other phone is to hear of keeps the deck (its pages shared) instead of diffing it and
    // building its manifest.
    // When present, the baseline is the manifest of the deck whose counts are kept.
    mutable std::optional<ConfigManifest> manifestBaseline_;
    mutable std::optional<Config> baselineDeck_;
    mutable ShownButtonCounts shownButtonCounts_;
};

}  // namespace corvane
