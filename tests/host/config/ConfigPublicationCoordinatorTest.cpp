/*
 * Calls a ConfigPublicationCoordinator and checks which messages the recording transport took for
 * which phone, in what order and with what content. A test serves a deck, opens phones, makes the
 * call and reads trace(), whose entries have the form "phone:message". Two things outlast a call
 * and shape later ones: the manifest baseline, from which changed button counts are worked out,
 * and the section kinds recorded for each phone. Clearing the deliveries between steps resets
 * neither, so one step can build on what the one before it published.
 */
#include "core/services/ConfigDiffEngine.h"
#include "tests/host/config/PublicationFixture.h"
#include "tests/host/support/LogCapture.h"

#include <memory>

namespace corvane {
namespace {

using host_test::button;
using host_test::buttonIn;
using host_test::deck;
using host_test::Kinds;
using host_test::LogCapture;
using host_test::page;
using host_test::publishedDeck;
using host_test::RecordingDeliveryTransport;
using Strings = std::vector<std::string>;
using Counts = std::map<std::string, std::int64_t>;

class ConfigPublicationCoordinatorTest : public host_test::PublicationTest {
protected:
    // The phones open now hold `previous`: it was served and published to them in full.
    void phonesHold(const Config& previous) {
        // Has to come first, because publishFull sends nothing while there is no effective deck.
        serve(previous);
        coordinator.publishFull();
        // Forgets only the recorded messages. The baseline set by the full update stays, and the
        // diffs that follow are counted from it.
        transport.clearDeliveries();
    }

    // Serves `next` after `previous` and returns the diff between them.
    ConfigDiff change(const Config& previous, const Config& next) {
        // The new deck must be served before the diff is published, since the manifest sent with
        // it and the new baseline come from the served deck.
        serve(next);
        auto diff = ConfigDiffEngine::diff(previous, next);
        EXPECT_TRUE(diff);
        // A failed diff has already been reported by the check above. The empty one lets the test
        // go on without reading a missing value.
        return diff.value_or(ConfigDiff::empty());
    }
};

// ---- Authentication and requested deck

TEST_F(ConfigPublicationCoordinatorTest, AuthenticationBringsManifestFirstPageAndTheSectionDataThatPageShows) {
    const Config served = publishedDeck();
    serve(served);
    transport.setRunning(false);  // not needed for one phone's delivery
    const QUuid p = phone("p");
    coordinator.deliverAfterAuthentication(p);

    // The manifest comes before the page, and the section data after both.
    EXPECT_EQ(trace(), (Strings{"p:manifest", "p:page_content", "p:dock_data", "p:tabs_data"}));
    EXPECT_EQ(onlyPayloadTo<ServerMessage::Manifest>(p).manifest, served.buildManifest());
    EXPECT_EQ(onlyPayloadTo<ServerMessage::PageContent>(p).page, served.pages[0]);
    EXPECT_EQ(onlyPayloadTo<ServerMessage::TabsData>(p).counts, served.browserTabCounts);
    // What was sent is also recorded for the phone. Later full updates use this record to decide
    // whether it gets section data.
    EXPECT_EQ(transport.sectionKindsSent(p), (Kinds{SectionType::dock, SectionType::tabs}));
    expectSectionDataRecordedFirst();
    // Even a delivery to a single phone sets the baseline for the diffs that follow.
    EXPECT_EQ(coordinator.manifestBaseline(), served.buildManifest());
}

TEST_F(ConfigPublicationCoordinatorTest, AuthenticationOnAPageWithoutLiveRowsBringsManifestAndPageOnly) {
    Config served = publishedDeck();
    // With its chrome switched off, the first page shows no live rows, so the same deck now brings
    // no section data.
    served.pages[0].chrome = PageChrome(false);
    serve(served);
    const QUuid p = phone("p");
    coordinator.deliverAfterAuthentication(p);
    EXPECT_EQ(trace(), (Strings{"p:manifest", "p:page_content"}));
    EXPECT_EQ(transport.sectionKindsSent(p), Kinds{});

    transport.clearDeliveries();
    // The manifest still goes out when there is no visible page to follow it.
    for (ConfigPage& page : served.pages) page.visible = false;
    serve(served);
    coordinator.deliverAfterAuthentication(p);
    EXPECT_EQ(trace(), (Strings{"p:manifest"})) << "no visible page: no page and no section data";
}

TEST_F(ConfigPublicationCoordinatorTest, ARequestedDeckBringsTheSectionDataOfEveryEnabledKind) {
    Config served = host_test::withLiveLists(publishedDeck());
    // Default blocks are enough to enable these two sections, and their data is then sent along
    // with that of dock and tabs.
    served.vscode = VSCodeConfig{};
    served.spaces = SpacesConfig{};
    served.pages[0].chrome.reset();
    serve(served);
    // As after authentication, an answer to one phone does not need the transport to be running.
    transport.setRunning(false);
    const QUuid p = phone("p");
    coordinator.deliverRequestedConfig(p);
    EXPECT_EQ(trace(), (Strings{"p:manifest", "p:page_content", "p:dock_data", "p:tabs_data", "p:vscode_data",
                                "p:spaces_data"}));
    // All four kinds are recorded as sent, so a later full update treats this phone as one that
    // has section data.
    EXPECT_EQ(transport.sectionKindsSent(p),
              (Kinds{SectionType::dock, SectionType::tabs, SectionType::vscode, SectionType::spaces}));
    expectSectionDataRecordedFirst();
    EXPECT_EQ(coordinator.manifestBaseline(), served.buildManifest());
}

// ---- Full updates and diffs

TEST_F(ConfigPublicationCoordinatorTest, AFullUpdateReachesTheAuthenticatedPhonesWithSectionDataForThoseThatHadSome) {
    serve(publishedDeck());
    // Three situations side by side: "a" is authenticated but never had section data, "b" had
    // some, and "c" is not authenticated and must get nothing.
    const QUuid a = phone("a");
    const QUuid b = phone("b", true, {SectionType::dock});
    phone("c", false);
    LogCapture log;
    coordinator.publishFull();

    EXPECT_EQ(trace(), (Strings{"a:manifest_updated", "a:page_content", "b:manifest_updated", "b:page_content",
                                "b:dock_data", "b:tabs_data"}));
    EXPECT_EQ(onlyPayloadTo<ServerMessage::ManifestUpdated>(b).manifest, publishedDeck().buildManifest());
    EXPECT_EQ(transport.sectionKindsSent(a), Kinds{});
    // "b" had only dock data before and now gets tabs data too: the record decides whether a phone
    // gets section data, not which kinds.
    EXPECT_EQ(transport.sectionKindsSent(b), (Kinds{SectionType::dock, SectionType::tabs}));
    expectSectionDataRecordedFirst();
    // The unauthenticated phone counts towards the total of 3 but not towards the 2 that are
    // served.
    EXPECT_EQ(log.messages("ConfigPublication"),
              std::vector<QString>{"Broadcasting manifest update to 2 authenticated clients (total: 3)"});
}

TEST_F(ConfigPublicationCoordinatorTest, AManifestAffectingDiffReachesAnyPhoneOnlyAfterEveryPhoneHasItsManifest) {
    const QUuid a = phone("a");
    phone("b", true, {SectionType::tabs});
    const Config before = publishedDeck();
    phonesHold(before);

    Config after = before;
    // Hiding this group lowers the button count of "home" from 4 to 2, which changes the manifest
    // and not just the content of a page.
    after.pages[0].buttons[2].group()->visible = false;
    const ConfigDiff diff = change(before, after);
    ASSERT_TRUE(diff.hasManifestAffectingChanges());
    LogCapture log;
    coordinator.publishDiff(diff);

    // No config_diff may come before the last manifest_updated of any phone, so the diffs form a
    // second round instead of following each phone's own manifest.
    EXPECT_EQ(trace(), (Strings{"a:manifest_updated", "a:page_content", "b:manifest_updated", "b:page_content",
                                "b:dock_data", "b:tabs_data", "a:config_diff", "b:config_diff"}));
    const ConfigDiff sent = onlyPayloadTo<ServerMessage::ConfigDiff>(a).diff;
    EXPECT_EQ(sent.changes, diff.changes);
    // Only "home" is listed. The counts of the other pages equal those in the baseline that
    // phonesHold left behind.
    EXPECT_EQ(sent.pageButtonCounts, (Counts{{"home", 2}}));
    EXPECT_EQ(coordinator.manifestBaseline(), after.buildManifest());
    EXPECT_EQ(log.messages("ConfigPublication"),
              std::vector<QString>{"Broadcasting config diff to 2 clients: changes=1, manifestAffecting=true"});
}

TEST_F(ConfigPublicationCoordinatorTest, ALabelChangeIsOneConfigDiffPerPhone) {
    // This phone already has section data, yet a change of label brings it no new manifest, page
    // or section data.
    const QUuid a = phone("a", true, {SectionType::dock});
    phone("b");
    const Config before = publishedDeck();
    phonesHold(before);

    Config after = before;
    buttonIn(after, "a").label = "Renamed";
    const ConfigDiff diff = change(before, after);
    LogCapture log;
    coordinator.publishDiff(diff);

    EXPECT_EQ(trace(), (Strings{"a:config_diff", "b:config_diff"}));
    // Comparing the whole diff, counts included, shows that it goes out just as the diff engine
    // made it.
    EXPECT_EQ(onlyPayloadTo<ServerMessage::ConfigDiff>(a).diff, diff) << "no count changed, none added";
    EXPECT_EQ(log.messages("ConfigPublication"),
              std::vector<QString>{"Broadcasting config diff to 2 clients: changes=1, manifestAffecting=false"});
}

TEST_F(ConfigPublicationCoordinatorTest, DiffsCarryTheButtonCountsThatChangedSinceTheBaselineEveryPageWithoutOne) {
    const Config before = publishedDeck();
    // Only served and not published, so there is no baseline yet when the first diff goes out.
    serve(before);
    const QUuid p = phone("p");
    Config relabelled = before;
    buttonIn(relabelled, "c").label = "Renamed";
    coordinator.publishDiff(change(before, relabelled));
    // The relabelling changes no count, but without a baseline there is nothing to compare with,
    // so each page's count is sent.
    EXPECT_EQ(onlyPayloadTo<ServerMessage::ConfigDiff>(p).diff.pageButtonCounts,
              (Counts{{"home", 4}, {"work", 1}, {"archive", 1}}))
        << "no baseline yet: every page of the new manifest, hidden ones included";

    transport.clearDeliveries();
    Config grown = relabelled;
    // Raises "work" from 1 button to 2. The first diff has set the baseline by now, so this is the
    // only count that differs from it.
    grown.pages[1].buttons.push_back(button("c2"));
    ConfigDiff diff = change(relabelled, grown);
    // Counts the diff already has are merged with the computed ones: 99 for "work" gives way to 2,
    // while "elsewhere" keeps its 3 because nothing was computed for it. "home" is unchanged and
    // stays out.
    diff.pageButtonCounts = Counts{{"work", 99}, {"elsewhere", 3}};
    coordinator.publishDiff(diff);
    EXPECT_EQ(onlyPayloadTo<ServerMessage::ConfigDiff>(p).diff.pageButtonCounts,
              (Counts{{"work", 2}, {"elsewhere", 3}}))
        << "a changed count replaces the diff's own";
}

TEST_F(ConfigPublicationCoordinatorTest, AnEmptyDiffSendsNothing) {
    serve(publishedDeck());
    phone("p");
    LogCapture log;
    coordinator.publishDiff(ConfigDiff::empty());
    EXPECT_TRUE(transport.deliveries().empty());
    // A skipped diff does not set the baseline either, although a deck is being served.
    EXPECT_FALSE(coordinator.manifestBaseline());
    EXPECT_EQ(log.messages("ConfigPublication"), std::vector<QString>{"Skipping empty config diff broadcast"});
}

TEST_F(ConfigPublicationCoordinatorTest, DeckPublicationsNeedARunningTransportAndAnEffectiveDeck) {
    const QUuid p = phone("p", true, {SectionType::dock, SectionType::tabs});
    const Config served = publishedDeck();
    Config relabelled = served;
    buttonIn(relabelled, "a").label = "Renamed";
    // Calls the engine directly because change() would also serve the deck, and the first half of
    // this test needs there to be none.
    const ConfigDiff diff = *ConfigDiffEngine::diff(served, relabelled);

    // No effective deck yet.
    coordinator.publishFull();
    // Without a deck, the deliveries to a single phone are held back as well as the broadcasts.
    coordinator.publishDiff(diff);
    coordinator.deliverAfterAuthentication(p);
    coordinator.deliverRequestedConfig(p);
    coordinator.pageDelivered(served.pages[0], p);
    coordinator.deliverLackingSectionData({SectionType::dock});
    EXPECT_TRUE(transport.deliveries().empty());

    serve(relabelled);
    // Now there is a deck but no running transport, so each call below must be held back for that
    // reason.
    transport.setRunning(false);
    coordinator.publishFull();
    coordinator.publishDiff(diff);
    coordinator.publishEdit(served, relabelled, std::nullopt);
    coordinator.publishEdit(std::nullopt, relabelled, std::nullopt);
    coordinator.deliverLackingSectionData({SectionType::dock});
    coordinator.publishDockData({});
    EXPECT_TRUE(transport.deliveries().empty());
    // A publication that is held back must not move the baseline, or later diffs would be counted
    // from a manifest no phone was sent.
    EXPECT_FALSE(coordinator.manifestBaseline());
}

TEST_F(ConfigPublicationCoordinatorTest, WithoutATransportNothingIsSentAndTheSnapshotStillAnswers) {
    serve(publishedDeck());
    auto gone = std::make_unique<RecordingDeliveryTransport>();
    const QUuid p = gone->open(true, {SectionType::dock});
    // Has to be built while the transport still exists. The reset below then destroys the
    // transport under it, which the coordinator must notice before each use.
    ConfigPublicationCoordinator orphaned(state, gone.get());
    gone.reset();
    // Never had a transport. Both coordinators must behave alike in every call of the loop.
    ConfigPublicationCoordinator unconnected(state);
    const ButtonConfig pressed = button("a");
    for (ConfigPublicationCoordinator* each : {&orphaned, &unconnected}) {
        each->publishFull();
        each->publishDiff(ConfigDiff{.pageButtonCounts = Counts{{"home", 1}}});
        each->publishEdit(std::nullopt, publishedDeck(), std::nullopt);
        each->deliverAfterAuthentication(p);
        each->deliverRequestedConfig(p);
        each->publishButtonEdit(pressed, "t", p);
        each->publishBarcodeToggle(pressed);
        each->publishGroupEdit("g", true, p);
        each->publishTranscriptions("a", {});
        each->pageDelivered(publishedDeck().pages[0], p);
        each->deliverLackingSectionData({SectionType::dock});
        each->publishDockData({});
        // Still unset after the full update, the diff and the edit, because nothing was sent.
        EXPECT_FALSE(each->manifestBaseline());
        // The snapshot needs only the shared state, where the deck is still served, and so it does
        // not depend on a transport.
        ASSERT_TRUE(each->resyncSnapshot());
        EXPECT_EQ(each->resyncSnapshot()->manifest, publishedDeck().buildManifest());
    }
}

// ---- Phone edits

TEST_F(ConfigPublicationCoordinatorTest, AnEditWithoutAPreviousDeckIsAFullUpdateOfTheOtherPhones) {
    // The editor has section data like the other phone, so its absence from the trace is due only
    // to its being the origin of the edit.
    const QUuid editor = phone("editor", true, {SectionType::dock});
    phone("other", true, {SectionType::dock});
    LogCapture log;
    // No deck is served in this test: the update and the new baseline are taken from the deck
    // passed in.
    coordinator.publishEdit(std::nullopt, publishedDeck(), editor);
    EXPECT_EQ(trace(), (Strings{"other:manifest_updated", "other:page_content", "other:dock_data", "other:tabs_data"}));
    EXPECT_EQ(coordinator.manifestBaseline(), publishedDeck().buildManifest());
    EXPECT_EQ(log.messages("ConfigPublication"), std::vector<QString>{"Publishing edit as a full update to 1 clients"});
}

TEST_F(ConfigPublicationCoordinatorTest, AnEditIsADiffHoweverLargeAndNothingWhenNothingChanged) {
    Config before = publishedDeck();
    // A hundred buttons are added to one page so that the edit below changes many entries at once.
    // It must still go out as a diff and not turn into a full update.
    for (int index = 0; index < 100; ++index) before.pages[1].buttons.push_back(button("w" + std::to_string(index)));
    Config after = before;
    for (int index = 0; index < 100; ++index) buttonIn(after, "w" + std::to_string(index)).label = "Renamed";
    const QUuid editor = phone("editor");
    const QUuid other = phone("other");

    coordinator.publishEdit(before, after, editor);
    EXPECT_EQ(trace(), (Strings{"other:config_diff"}));
    EXPECT_EQ(onlyPayloadTo<ServerMessage::ConfigDiff>(other).diff.changes->size(), 100u);

    transport.clearDeliveries();
    LogCapture log;
    // The same deck on both sides gives an empty diff, which is logged and dropped.
    coordinator.publishEdit(after, after, editor);
    EXPECT_TRUE(transport.deliveries().empty());
    EXPECT_EQ(log.messages("ConfigPublication"), std::vector<QString>{"Skipping empty edit diff publication"});
}

TEST_F(ConfigPublicationCoordinatorTest, AnEditNoOtherPhoneHearsOfSendsNothingAndLaterDiffsCountFromIt) {
    const Config before = publishedDeck();
    Config added = before;
    added.pages[1].buttons.push_back(button("added"));
    const QUuid editor = phone("editor");
    // The editor is the only phone, so nothing is sent. The baseline still moves on to the deck
    // with "added", which the next step depends on.
    coordinator.publishEdit(before, added, editor);
    EXPECT_TRUE(transport.deliveries().empty());

    // A phone that joins later holds the edited deck: a relabelling changes no page's count.
    const QUuid other = phone("other");
    Config relabelled = added;
    buttonIn(relabelled, "added").label = "Renamed";
    coordinator.publishEdit(added, relabelled, editor);
    EXPECT_EQ(trace(), (Strings{"other:config_diff"}));
    // Had the baseline not moved with the first edit, this diff would carry counts, as any diff
    // does that is published without a baseline.
    EXPECT_FALSE(onlyPayloadTo<ServerMessage::ConfigDiff>(other).diff.pageButtonCounts);
    EXPECT_EQ(coordinator.manifestBaseline(), relabelled.buildManifest());
}

// ---- State broadcasts

TEST_F(ConfigPublicationCoordinatorTest, AButtonChangeEchoesItsTransactionToTheOriginOnly) {
    transport.setRunning(false);  // the broadcasts need the transport, not a running listener
    const QUuid origin = phone("origin");
    const QUuid other = phone("other");
    phone("stranger", false);
    const ButtonConfig changed = button("a", "Changed");
    LogCapture log;
    coordinator.publishButtonEdit(changed, "tx-1", origin);

    EXPECT_EQ(trace(), (Strings{"origin:button_updated", "other:button_updated"}));
    // The origin gets its transaction id back, while the other phone gets the same button without
    // one.
    EXPECT_EQ(onlyPayloadTo<ServerMessage::ButtonUpdated>(origin), (ServerMessage::ButtonUpdated{changed, "tx-1"}));
    EXPECT_EQ(onlyPayloadTo<ServerMessage::ButtonUpdated>(other),
              (ServerMessage::ButtonUpdated{changed, std::nullopt}));
    // The "1 clients" counts the other phones only. The origin is not included.
    EXPECT_EQ(log.messages("ConfigPublication"), std::vector<QString>{"Broadcasted button update: a to 1 clients"});

    transport.clearDeliveries();
    // After this the id belongs to no open connection, yet the caller still passes it as the
    // origin.
    transport.close(origin);
    coordinator.publishButtonEdit(changed, "tx-2", origin);
    EXPECT_EQ(trace(), (Strings{"other:button_updated"})) << "an origin that left does not keep the others waiting";
}

TEST_F(ConfigPublicationCoordinatorTest, AnOriginWhoseSessionEndedMeanwhileGetsNoButtonUpdate) {
    // Still connected but no longer authenticated, so it is left out even though it started the
    // edit, and the rest are served as usual.
    const QUuid origin = phone("origin", false);
    phone("other");
    coordinator.publishButtonEdit(button("a"), "tx-1", origin);
    EXPECT_EQ(trace(), (Strings{"other:button_updated"}));
}

TEST_F(ConfigPublicationCoordinatorTest, ABarcodeToggleReachesEveryAuthenticatedPhoneWithoutTransaction) {
    phone("scanner");
    phone("other");
    phone("stranger", false);
    // Takes no origin, so the phone that scanned gets the same update as the others.
    coordinator.publishBarcodeToggle(button("milk"));
    EXPECT_EQ(trace(), (Strings{"scanner:button_updated", "other:button_updated"}));
    for (const auto& delivery : transport.deliveries()) {
        EXPECT_EQ(std::get<ServerMessage::ButtonUpdated>(delivery.message.payload).transactionId, std::nullopt);
    }
}

TEST_F(ConfigPublicationCoordinatorTest, AGroupChangeReachesTheOtherPhonesWhenItHasAValue) {
    const QUuid origin = phone("origin");
    const QUuid other = phone("other");
    phone("stranger", false);
    // Without a collapsed value there is nothing to tell, and the call ends with no message.
    coordinator.publishGroupEdit("g", std::nullopt, origin);
    EXPECT_TRUE(transport.deliveries().empty());

    LogCapture log;
    coordinator.publishGroupEdit("g", true, origin);
    // Unlike a button change, a group change is not echoed to the phone it came from.
    EXPECT_EQ(trace(), (Strings{"other:group_updated"}));
    EXPECT_EQ(onlyPayloadTo<ServerMessage::GroupUpdated>(other), (ServerMessage::GroupUpdated{"g", true}));
    EXPECT_EQ(log.messages("ConfigPublication"),
              std::vector<QString>{"Broadcasted group update: g collapsed=true to 1 clients"});
}

TEST_F(ConfigPublicationCoordinatorTest, TranscriptionsReachEveryAuthenticatedPhone) {
    const QUuid a = phone("a");
    phone("b");
    phone("stranger", false);
    // The two entries are what the log line below counts, next to the two authenticated phones.
    const TranscriptionData data{.buttonId = "memo",
                                 .entries = {{"1", "2024-05-01", "hello"}, {"2", "2024-05-02", "again"}}};
    LogCapture log;
    coordinator.publishTranscriptions("memo", data);
    EXPECT_EQ(trace(), (Strings{"a:transcriptions_updated", "b:transcriptions_updated"}));
    EXPECT_EQ(onlyPayloadTo<ServerMessage::TranscriptionsUpdated>(a),
              (ServerMessage::TranscriptionsUpdated{"memo", data}));
    EXPECT_EQ(log.messages("ConfigPublication"),
              std::vector<QString>{"Broadcasting transcription update for 'memo' to 2 clients (2 entries)"});
}

// ---- Resynchronisation

TEST_F(ConfigPublicationCoordinatorTest, TheResyncSnapshotIsTheBaselineAndTheServedFirstPage) {
    // No deck is served yet, so there is no snapshot to give.
    EXPECT_FALSE(coordinator.resyncSnapshot());

    const Config first = publishedDeck();
    serve(first);
    // With a deck but no baseline, the manifest is built from the served deck.
    EXPECT_EQ(coordinator.resyncSnapshot(), (ConfigResyncSnapshot{first.buildManifest(), first.pages[0]}));
    EXPECT_FALSE(coordinator.manifestBaseline()) << "answering changes nothing";

    // Makes the manifest of the first deck the baseline.
    coordinator.deliverAfterAuthentication(phone("p"));
    // Starts with a hidden page, so the first page to show is the second one, pages[1].
    Config second = deck({host_test::hiddenPage("gone", {}), page("next", {button("n")})});
    serve(second);
    // The two halves now come from different decks: the manifest is still the baseline, which the
    // phones' diffs count from, while the page is taken from the newly served deck.
    EXPECT_EQ(coordinator.resyncSnapshot(), (ConfigResyncSnapshot{first.buildManifest(), second.pages[1]}));
}

// ---- Secrets

TEST_F(ConfigPublicationCoordinatorTest, NoMessageCarriesTheAIAccessKeys) {
    // Both keys start with "sk-", so the one search below finds either of them, and the rotated
    // key as well.
    const std::string llmKey = "sk-llm-0123456789";
    const std::string ttsKey = "sk-tts-9876543210";
    Config before = publishedDeck();
    before.ai = AIConfig{};
    before.ai->llm.provider = "anthropic";
    before.ai->llm.model = "claude-model-a";
    before.ai->llm.apiKey = llmKey;
    before.ai->tts = AITTSConfig{};
    before.ai->tts->provider = "openai";
    before.ai->tts->apiKey = ttsKey;
    Config after = before;
    // Changing the model next to the key puts the AI block among the changes, so the updates have
    // a reason to carry it.
    after.ai->llm.model = "claude-model-b";
    after.ai->llm.apiKey = llmKey + "-rotated";
    buttonIn(after, "b").visible = false;

    serve(before);
    const QUuid p = phone("p");
    const QUuid editor = phone("editor");
    coordinator.deliverAfterAuthentication(p);
    // From here the test goes through requested deck, full update, diff, and edits with and
    // without a previous deck, since each could carry the AI settings by its own route.
    coordinator.deliverRequestedConfig(p);
    coordinator.publishFull();
    coordinator.publishDiff(change(before, after));
    coordinator.publishEdit(before, after, editor);
    coordinator.publishEdit(std::nullopt, after, editor);
    ASSERT_FALSE(coordinator.resyncSnapshot()->manifest.ai->llm.apiKey);

    // Guards against passing for the wrong reason: if the AI block were left out altogether, the
    // searches for keys would find nothing either.
    bool modelSeen = false;
    for (const auto& delivery : transport.deliveries()) {
        // Searches the text of the message and not its fields, so that a key would be found
        // wherever it ended up.
        const std::string text = delivery.text();
        EXPECT_EQ(text.find("sk-"), std::string::npos) << text;
        // Not even the name of the field may appear, which also rules out an empty or masked key.
        EXPECT_EQ(text.find("apiKey"), std::string::npos) << text;
        modelSeen = modelSeen || text.find("claude-model-b") != std::string::npos;
    }
    EXPECT_TRUE(modelSeen) << "the AI block itself does reach the phones";
}

}  // namespace
}  // namespace corvane
