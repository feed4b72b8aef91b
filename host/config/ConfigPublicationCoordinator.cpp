/*
 * Turns the deck in effect, or a change to it, into server messages and hands them to the phones
 * through the transport. Deck deliveries send a manifest with the first visible page and section
 * data, or a diff, and share one manifest baseline, from which the next diff's button count
 * changes are worked out. State broadcasts carry a single button, group or transcription list and
 * leave that baseline alone. Live section data goes to connections marked as having been sent its
 * kind; deliverSectionData() sets that mark, so a phone has to pass through it before runtime
 * updates reach it.
 */
#include "host/config/ConfigPublicationCoordinator.h"

#include "core/protocol/ServerMessage.h"
#include "core/services/ConfigDiffEngine.h"
#include "host/config/ConfigLogging.h"
#include "host/config/EffectiveConfigComposer.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace corvane {

namespace {

// Section data always goes out in this order.
constexpr std::array sectionDataOrder = {SectionType::dock, SectionType::tabs, SectionType::vscode,
                                         SectionType::spaces};

// Points into `deck.pages`, so the result is good only while that deck lives unchanged. Null when
// the deck has no visible page.
const ConfigPage* firstVisiblePage(const Config& deck) {
    const auto page = std::ranges::find_if(deck.pages, &ConfigPage::isVisible);
    return page == deck.pages.end() ? nullptr : &*page;
}

// Hands a null page on as an absent message, so the result of firstVisiblePage() can be passed in
// unchecked.
std::optional<ServerMessage> pageContent(const ConfigPage* page) {
    if (!page) return std::nullopt;
    return ServerMessage{ServerMessage::PageContent{page->id, *page}};
}

// The kind's section data message from the deck's live list; absent while the list is.
std::optional<ServerMessage> sectionData(SectionType kind, const Config& deck) {
    // An absent list leaves the switch and ends in nullopt; a list that is present but empty still
    // makes a message.
    switch (kind) {
        case SectionType::dock:
            if (deck.dockApps) return ServerMessage{ServerMessage::DockData{*deck.dockApps}};
            break;
        case SectionType::tabs:
            // The tab list alone decides whether there is a message; the counts go along as they
            // stand.
            if (deck.browserTabs)
                return ServerMessage{ServerMessage::TabsData{*deck.browserTabs, deck.browserTabCounts}};
            break;
        case SectionType::vscode:
            if (deck.vscodeWindows) return ServerMessage{ServerMessage::VSCodeData{*deck.vscodeWindows}};
            break;
        case SectionType::spaces:
            if (deck.macSpaces) return ServerMessage{ServerMessage::SpacesData{*deck.macSpaces}};
            break;
        // Buttons have no live list to send, which is why sectionDataOrder leaves them out too.
        case SectionType::buttons: break;
    }
    return std::nullopt;
}

// The algorithm needs both inputs sorted alike, which std::set gives. Taking {tabs} from {dock,
// tabs, spaces} leaves {dock, spaces}.
std::set<SectionType> difference(const std::set<SectionType>& kinds, const std::set<SectionType>& removed) {
    std::set<SectionType> result;
    std::ranges::set_difference(kinds, removed, std::inserter(result, result.end()));
    return result;
}

std::set<SectionType> intersection(const std::set<SectionType>& left, const std::set<SectionType>& right) {
    std::set<SectionType> result;
    std::ranges::set_intersection(left, right, std::inserter(result, result.end()));
    return result;
}

}  // namespace

ConfigPublicationCoordinator::ConfigPublicationCoordinator(const HostConfigReading& configState)
    : configState_(configState) {}

// Folds a missing transport and a stopped one into null, so callers test one pointer. Deliveries
// to a given connection and the state broadcasts take transport() directly and do not ask whether
// it runs.
ConfigDeliveryTransport* ConfigPublicationCoordinator::runningTransport() const {
    ConfigDeliveryTransport* current = transport();
    return current && current->isRunning() ? current : nullptr;
}

// With `excluding` absent the id comparison is false for each recipient, so just the
// unauthenticated ones are dropped.
std::vector<ConfigRecipient> ConfigPublicationCoordinator::authenticatedRecipients(
    const ConfigDeliveryTransport& transport, const std::optional<QUuid>& excluding) {
    std::vector<ConfigRecipient> recipients = transport.configRecipients();
    std::erase_if(recipients, [&](const ConfigRecipient& recipient) {
        return !recipient.isAuthenticated || recipient.id == excluding;
    });
    return recipients;
}

// ---- Deck deliveries

void ConfigPublicationCoordinator::publishFull() {
    ConfigDeliveryTransport* transport = runningTransport();
    const std::optional<Config>& deck = configState_.effective();
    if (!transport || !deck) return;
    const std::vector<ConfigRecipient> recipients = authenticatedRecipients(*transport);
    qCInfo(lcConfigPublication, "Broadcasting manifest update to %ld authenticated clients (total: %ld)",
           static_cast<long>(recipients.size()), static_cast<long>(transport->configRecipients().size()));
    // Called even when nobody is connected: deliverFull() still renews the baseline, so the next
    // diff counts from this deck.
    deliverFull(*deck, recipients, *transport);
}

void ConfigPublicationCoordinator::publishDiff(const ConfigDiff& diff) {
    ConfigDeliveryTransport* transport = runningTransport();
    const std::optional<Config>& deck = configState_.effective();
    if (!transport || !deck) return;
    // Returns before deliverDiff(), so an empty diff leaves the baseline as it was.
    if (!diff.hasChanges()) {
        qCDebug(lcConfigPublication, "Skipping empty config diff broadcast");
        return;
    }
    deliverDiff(diff, *deck, authenticatedRecipients(*transport), *transport);
}

// Works on the decks it is given instead of configState_.effective(). The edit goes out as a full
// update when no diff can be had, as a diff when something changed, and otherwise not at all.
void ConfigPublicationCoordinator::publishEdit(const std::optional<Config>& previous, const Config& current,
                                               const std::optional<QUuid>& excluding) {
    ConfigDeliveryTransport* transport = runningTransport();
    if (!transport) return;
    const std::vector<ConfigRecipient> recipients = authenticatedRecipients(*transport, excluding);
    if (recipients.empty()) {
        // The phone that made the edit is answered with the changes: nothing to diff for others.
        manifestBaseline_.reset();
        // Keeps the deck instead of computing its manifest. manifestBaseline() does that when
        // first asked, so a run of edits from the only connected phone computes none, and the last
        // deck kept is the one that counts.
        baselineDeck_ = current;
        return;
    }
    // Both decks were checked, and share the pages the edit left alone: those are not read.
    const std::optional<ConfigDiff> diff =
        previous ? ConfigDiffEngine::diffSharing(*previous, current) : std::optional<ConfigDiff>();
    // No diff means there was no previous deck or the engine gave none for the pair; the phones
    // then get the whole manifest again.
    if (!diff) {
        qCInfo(lcConfigPublication, "Publishing edit as a full update to %ld clients",
               static_cast<long>(recipients.size()));
        deliverFull(current, recipients, *transport);
    } else if (diff->hasChanges()) {
        deliverDiff(*diff, current, recipients, *transport);
    } else {
        qCDebug(lcConfigPublication, "Skipping empty edit diff publication");
    }
}

// Sends the manifest, then the first visible page, then the live data of the sections that page
// shows. Kinds shown on other pages follow through pageDelivered() when such a page goes out.
// Authentication is not checked here, so the caller must have settled it.
void ConfigPublicationCoordinator::deliverAfterAuthentication(const QUuid& connection) {
    ConfigDeliveryTransport* transport = this->transport();
    const std::optional<Config>& deck = configState_.effective();
    if (!transport || !deck) return;
    deliverManifest(*deck, connection, *transport);
    const ConfigPage* page0 = firstVisiblePage(*deck);
    if (!page0) return;
    transport->deliver(*pageContent(page0), connection);
    const std::set<SectionType> shown = EffectiveConfigComposer::shownKinds(*page0, *deck);
    if (!shown.empty()) deliverSectionData(shown, *deck, connection, *transport);
}

// Unlike the delivery after authentication, this sends the data of all enabled kinds, not just
// those on the first page, and does so even when the deck has no visible page.
void ConfigPublicationCoordinator::deliverRequestedConfig(const QUuid& connection) {
    ConfigDeliveryTransport* transport = this->transport();
    const std::optional<Config>& deck = configState_.effective();
    if (!transport || !deck) return;
    deliverManifest(*deck, connection, *transport);
    if (auto page0 = pageContent(firstVisiblePage(*deck))) transport->deliver(*page0, connection);
    deliverSectionData(EffectiveConfigComposer::enabledKinds(*deck), *deck, connection, *transport);
}

// Settles a deck that publishEdit() put aside before giving the baseline. Read the baseline
// through here, or after a call to it or setBaseline(); manifestBaseline_ alone may be empty while
// a deck is waiting.
const std::optional<ConfigManifest>& ConfigPublicationCoordinator::manifestBaseline() const {
    if (baselineDeck_) {
        manifestBaseline_ = shownButtonCounts_.manifestOf(*baselineDeck_);
        baselineDeck_.reset();
    }
    return manifestBaseline_;
}

// Empty only when there is neither a baseline nor a deck. With a baseline but no deck the snapshot
// has a manifest and no page.
std::optional<ConfigResyncSnapshot> ConfigPublicationCoordinator::resyncSnapshot() const {
    const std::optional<Config>& deck = configState_.effective();
    const std::optional<ConfigManifest>& baseline = manifestBaseline();
    if (!baseline && !deck) return std::nullopt;
    // The baseline comes before the current deck's manifest because the next diff's button counts
    // start from it. A manifest computed here is not stored as the baseline.
    ConfigResyncSnapshot snapshot{baseline ? *baseline : shownButtonCounts_.manifestOf(*deck), std::nullopt};
    if (deck) {
        if (const ConfigPage* page0 = firstVisiblePage(*deck)) snapshot.page0 = *page0;
    }
    return snapshot;
}

// A deck still waiting must go as well, or the next manifestBaseline() would replace this manifest
// with one made from that older deck.
void ConfigPublicationCoordinator::setBaseline(ConfigManifest manifest) {
    manifestBaseline_ = std::move(manifest);
    baselineDeck_.reset();
}

// Moves the baseline on to `deck` and gives the page button count changes for the diff message.
// Without a baseline, the deck's own manifest becomes one and the changes are taken against
// nothing.
std::map<std::string, std::int64_t> ConfigPublicationCoordinator::advanceBaseline(const Config& deck) {
    if (!manifestBaseline()) {
        setBaseline(shownButtonCounts_.manifestOf(deck));
        return manifestBaseline_->buttonCountChanges(std::nullopt);
    }
    // The call above has already settled a waiting deck and shown that the baseline holds a value,
    // so it can be dereferenced directly.
    return shownButtonCounts_.advance(*manifestBaseline_, deck);
}

// The manifest is stored first and sent from there, so the phone starts from the same manifest the
// next diff counts from. There is one baseline for all connections, not one for each.
void ConfigPublicationCoordinator::deliverManifest(const Config& deck, const QUuid& connection,
                                                   ConfigDeliveryTransport& transport) {
    setBaseline(shownButtonCounts_.manifestOf(deck));
    transport.deliver(ServerMessage{ServerMessage::Manifest{*manifestBaseline_}}, connection);
}

void ConfigPublicationCoordinator::deliverFull(const Config& deck, const std::vector<ConfigRecipient>& recipients,
                                               ConfigDeliveryTransport& transport) {
    setBaseline(shownButtonCounts_.manifestOf(deck));
    deliverManifestUpdate(*manifestBaseline_, deck, recipients, transport);
}

void ConfigPublicationCoordinator::deliverDiff(const ConfigDiff& diff, const Config& deck,
                                               const std::vector<ConfigRecipient>& recipients,
                                               ConfigDeliveryTransport& transport) {
    // Must come before the manifest update below: advanceBaseline() makes sure there is a
    // baseline, and that update sends it.
    const ServerMessage message{ServerMessage::ConfigDiff{diff.mergingPageButtonCounts(advanceBaseline(deck))}};
    const bool manifestAffecting = diff.hasManifestAffectingChanges();
    if (manifestAffecting) deliverManifestUpdate(*manifestBaseline_, deck, recipients, transport);
    qCInfo(lcConfigPublication, "Broadcasting config diff to %ld clients: changes=%ld, manifestAffecting=%s",
           static_cast<long>(recipients.size()), static_cast<long>(diff.changes ? diff.changes->size() : 0),
           flagText(manifestAffecting));
    // With manifest-affecting changes no phone gets the diff before every phone has its new
    // manifest, so none applies it to pages it does not hold yet.
    for (const ConfigRecipient& recipient : recipients) transport.deliver(message, recipient.id);
}

void ConfigPublicationCoordinator::deliverManifestUpdate(const ConfigManifest& manifest, const Config& deck,
                                                         const std::vector<ConfigRecipient>& recipients,
                                                         ConfigDeliveryTransport& transport) {
    // The callers have dealt with the baseline by now, so leaving here skips only the messages.
    if (recipients.empty()) return;
    const ServerMessage update{ServerMessage::ManifestUpdated{manifest}};
    const std::optional<ServerMessage> page0 = pageContent(firstVisiblePage(deck));
    for (const ConfigRecipient& recipient : recipients) {
        // Each phone gets the manifest before the page and the section data that belong to it.
        transport.deliver(update, recipient.id);
        if (page0) transport.deliver(*page0, recipient.id);
        resendSectionData(deck, recipient, transport);
    }
}

// ---- State broadcasts

void ConfigPublicationCoordinator::publishButtonEdit(const ButtonConfig& button,
                                                     const std::optional<std::string>& transactionId,
                                                     const QUuid& origin) {
    ConfigDeliveryTransport* transport = this->transport();
    if (!transport) return;
    // The change was awaited, so the origin's session may have ended meanwhile; deck content
    // goes to authenticated connections only.
    const std::vector<ConfigRecipient> connections = transport->configRecipients();
    // An origin that has disconnected, or is no longer authenticated, gets no answer here; the
    // other phones are still told.
    const bool originAuthenticated = std::ranges::any_of(connections, [&](const ConfigRecipient& recipient) {
        return recipient.id == origin && recipient.isAuthenticated;
    });
    // Only the origin's copy carries the transaction id; deliverButtonUpdate() sends the others
    // theirs without one.
    if (originAuthenticated)
        transport->deliver(ServerMessage{ServerMessage::ButtonUpdated{button, transactionId}}, origin);
    // Leaves the origin out so that it does not get the button twice. The logged number therefore
    // does not count it.
    const std::size_t reached = deliverButtonUpdate(button, origin, *transport);
    qCDebug(lcConfigPublication, "Broadcasted button update: %s to %ld clients", button.id.c_str(),
            static_cast<long>(reached));
}

void ConfigPublicationCoordinator::publishBarcodeToggle(const ButtonConfig& button) {
    ConfigDeliveryTransport* transport = this->transport();
    if (!transport) return;
    // A barcode toggle has no originating phone to leave out, so all authenticated phones get it.
    const std::size_t reached = deliverButtonUpdate(button, std::nullopt, *transport);
    qCDebug(lcConfigPublication, "Broadcasted button update: %s to %ld clients", button.id.c_str(),
            static_cast<long>(reached));
}

// Gives the number of phones the message was handed to the transport for, for the callers' log
// lines.
std::size_t ConfigPublicationCoordinator::deliverButtonUpdate(const ButtonConfig& button,
                                                              const std::optional<QUuid>& excluding,
                                                              ConfigDeliveryTransport& transport) {
    const std::vector<ConfigRecipient> recipients = authenticatedRecipients(transport, excluding);
    const ServerMessage message{ServerMessage::ButtonUpdated{button, std::nullopt}};
    for (const ConfigRecipient& recipient : recipients) transport.deliver(message, recipient.id);
    return recipients.size();
}

void ConfigPublicationCoordinator::publishGroupEdit(const std::string& groupId, std::optional<bool> collapsed,
                                                    const QUuid& origin) {
    ConfigDeliveryTransport* transport = this->transport();
    // The collapsed state is all this message carries, so an update that does not set it has
    // nothing to send.
    if (!collapsed || !transport) return;
    const std::vector<ConfigRecipient> recipients = authenticatedRecipients(*transport, origin);
    const ServerMessage message{ServerMessage::GroupUpdated{groupId, *collapsed}};
    for (const ConfigRecipient& recipient : recipients) transport->deliver(message, recipient.id);
    qCDebug(lcConfigPublication, "Broadcasted group update: %s collapsed=%s to %ld clients", groupId.c_str(),
            flagText(*collapsed), static_cast<long>(recipients.size()));
}

void ConfigPublicationCoordinator::publishTranscriptions(const std::string& buttonId, const TranscriptionData& data) {
    ConfigDeliveryTransport* transport = this->transport();
    if (!transport) return;
    const std::vector<ConfigRecipient> recipients = authenticatedRecipients(*transport);
    qCInfo(lcConfigPublication, "Broadcasting transcription update for '%s' to %ld clients (%ld entries)",
           buttonId.c_str(), static_cast<long>(recipients.size()), static_cast<long>(data.entries.size()));
    const ServerMessage message{ServerMessage::TranscriptionsUpdated{buttonId, data}};
    for (const ConfigRecipient& recipient : recipients) transport->deliver(message, recipient.id);
}

// ---- Live section data

void ConfigPublicationCoordinator::pageDelivered(const ConfigPage& page, const QUuid& connection) {
    // A page without chrome needs no section data, so the connection is not even looked up.
    if (!page.showChrome()) return;
    ConfigDeliveryTransport* transport = this->transport();
    if (!transport) return;
    const std::vector<ConfigRecipient> connections = transport->configRecipients();
    const auto recipient = std::ranges::find(connections, connection, &ConfigRecipient::id);
    const std::optional<Config>& deck = configState_.effective();
    if (recipient == connections.end() || !deck) return;
    // If the page shows dock and tabs and the phone was already sent dock, only tabs goes out;
    // later dock changes reach it through publishDockData().
    const std::set<SectionType> lacking =
        difference(EffectiveConfigComposer::shownKinds(page, *deck), recipient->sectionKindsSent);
    if (!lacking.empty()) deliverSectionData(lacking, *deck, connection, *transport);
}

// Brings phones up to date on kinds they were not sent yet. With `kinds` {dock, spaces} and a deck
// showing dock and tabs, only dock is a candidate, and phones already marked for dock are passed
// over.
void ConfigPublicationCoordinator::deliverLackingSectionData(const std::set<SectionType>& kinds) {
    ConfigDeliveryTransport* transport = runningTransport();
    const std::optional<Config>& deck = configState_.effective();
    if (!transport || !deck) return;
    const std::set<SectionType> candidates = intersection(EffectiveConfigComposer::shownKinds(*deck), kinds);
    if (candidates.empty()) return;
    for (const ConfigRecipient& recipient : authenticatedRecipients(*transport)) {
        const std::set<SectionType> lacking = difference(candidates, recipient.sectionKindsSent);
        if (!lacking.empty()) deliverSectionData(lacking, *deck, recipient.id, *transport);
    }
}

// Like the three methods after it, this sends the list it is given and does not read the deck's
// own.
void ConfigPublicationCoordinator::publishDockData(std::vector<DockApp> apps) {
    publishRuntimeSection(SectionType::dock, ServerMessage{ServerMessage::DockData{std::move(apps)}});
}

void ConfigPublicationCoordinator::publishTabsData(std::vector<BrowserTab> tabs,
                                                   std::optional<std::map<std::string, std::int64_t>> counts) {
    publishRuntimeSection(SectionType::tabs,
                          ServerMessage{ServerMessage::TabsData{std::move(tabs), std::move(counts)}});
}

void ConfigPublicationCoordinator::publishVSCodeData(std::vector<VSCodeWindow> windows) {
    publishRuntimeSection(SectionType::vscode, ServerMessage{ServerMessage::VSCodeData{std::move(windows)}});
}

void ConfigPublicationCoordinator::publishSpacesData(std::vector<MacSpace> spaces) {
    publishRuntimeSection(SectionType::spaces, ServerMessage{ServerMessage::SpacesData{std::move(spaces)}});
}

void ConfigPublicationCoordinator::publishRuntimeSection(SectionType kind, const ServerMessage& message) {
    ConfigDeliveryTransport* transport = runningTransport();
    if (!transport) return;
    for (const ConfigRecipient& recipient : transport->configRecipients()) {
        // The mark, not the deck, decides who gets a runtime update. A phone without it gets the
        // kind through pageDelivered() or deliverLackingSectionData() first.
        if (recipient.isAuthenticated && recipient.sectionKindsSent.contains(kind)) {
            transport->deliver(message, recipient.id);
        }
    }
}

void ConfigPublicationCoordinator::resendSectionData(const Config& deck, const ConfigRecipient& recipient,
                                                     ConfigDeliveryTransport& transport) {
    // A phone that was sent no section data so far gets none here. One sent any kind gets all
    // enabled ones: a phone marked for dock alone also gets tabs if the deck enables them.
    if (recipient.sectionKindsSent.empty()) return;
    deliverSectionData(EffectiveConfigComposer::enabledKinds(deck), deck, recipient.id, transport);
}

void ConfigPublicationCoordinator::deliverSectionData(const std::set<SectionType>& kinds, const Config& deck,
                                                      const QUuid& connection, ConfigDeliveryTransport& transport) {
    // Kinds the deck does not enable are dropped whatever the caller asked for, so they are
    // neither marked nor sent.
    const std::set<SectionType> sending = intersection(kinds, EffectiveConfigComposer::enabledKinds(deck));
    if (sending.empty()) return;
    // Recorded first, whether or not the deck holds the data yet: a kind whose list is still
    // absent reaches the phone with its next publication.
    transport.markSectionDataSent(sending, connection);
    // Walks the fixed order instead of the set, whose order would follow the enum's values.
    for (SectionType kind : sectionDataOrder) {
        if (!sending.contains(kind)) continue;
        if (auto message = sectionData(kind, deck)) transport.deliver(*message, connection);
    }
}

}  // namespace corvane
