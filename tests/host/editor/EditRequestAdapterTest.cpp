/*
 * Runs deck edits through an EditRequestAdapter that stands on a real mutation service, a deck
 * file in a temporary home, a simulated Dock and tab list, and a recording publisher. A test first
 * calls adapter(), which starts editing and builds the adapter, and then sends edits with apply().
 * Results are checked where they surface: the answer returned, the text of the deck file and the
 * recorded publications. The fixture's result cache lies outside the adapter, so tests can look
 * into it directly. Two further tests drive EditResultCache on its own, without a deck.
 */
#include "host/editor/EditRequestAdapter.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "host/config/BrowserTabListing.h"
#include "host/config/DockAppLoading.h"
#include "host/editor/EditPickerDataProvider.h"
#include "host/editor/EditResultCache.h"
#include "host/editor/SaveRefusals.h"
#include "host/platform/files/FileSystem.h"
#include "tests/host/editor/EditorFixture.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>

#include <chrono>

namespace corvane {
namespace {

using host_test::LogCapture;

using host_test::editParams;
using host_test::updateButtonOperation;

// The list stays empty until loadDockApps() runs, so a caller that skips loading sees no apps, and
// loads tells how often it was asked. The folder entry has a path and an empty bundle id, which
// gives the picker test something to leave out.
class SimulatedDock final : public DockAppLoading {
public:
    void loadDockApps() override {
        ++loads;
        apps = {DockApp{.id = "mail", .label = "Mail", .bundleId = "mail"},
                DockApp{.id = "folder", .label = "Downloads", .bundleId = "", .folderPath = "/home/u/Downloads"},
                DockApp{.id = "term", .label = "Terminal", .bundleId = "term"}};
    }
    const std::vector<DockApp>& dockApps() const override { return apps; }
    std::vector<DockApp> apps;
    int loads = 0;
};

// Completes without ever suspending, so a wait for picker data does not depend on a browser.
class SimulatedTabs final : public BrowserTabListing {
public:
    QCoro::Task<BrowserTabResult> getBrowserTabs() override {
        BrowserTabResult result;
        result.tabs = {BrowserTab{.id = "t1", .url = "https://example.org", .title = "Example"}};
        result.counts = {{"Firefox", 1}};
        co_return result;
    }
};

class EditRequestAdapterTest : public host_test::EditorTest {
protected:
    // Must run before apply(), which dereferences made. Editing starts on the first call only; a
    // later call replaces the adapter over the same cache and pickers, and references from earlier
    // calls then dangle.
    EditRequestAdapter& adapter(bool editingAllowed = true) {
        if (!mutations) startEditing(host_test::labelledDeck(1));
        made.emplace(*mutations, cache, pickers, editingAllowed);
        return *made;
    }
    // An edit run to its end, as a phone's request makes it.
    EditRequestAdapter::Outcome apply(const ApplyEditsParams& params) {
        return host_test::run(made->applyEditsAwaited(params, phone));
    }
    // Aims at button b1, so edits from this helper differ only in edit id and label.
    ApplyEditsParams labelEdit(std::string editId, std::string label) {
        return editParams(std::move(editId), {updateButtonOperation("b1", "label", EditFieldValue::text(label))});
    }

    EditResultCache cache;
    SimulatedDock dock;
    SimulatedTabs tabs;
    // Members are built in declaration order, so dock and tabs have to stand above the provider
    // that receives them. The adapter below is likewise destroyed before the cache and pickers it
    // was built on.
    EditPickerDataProvider pickers{dock, tabs};
    std::optional<EditRequestAdapter> made;
    const QUuid phone = QUuid::createUuid();
};

TEST_F(EditRequestAdapterTest, ARepeatedEditIdIsAnsweredWithTheFirstOutcomeWithoutWritingAgain) {
    adapter();
    const auto first = apply(labelEdit("e1", "First"));
    ASSERT_TRUE(first);
    const std::string written = deckFile();
    LogCapture logs;
    // Same id but another label: an answer equal to the first shows that the id alone decides, not
    // the operations sent with it.
    EXPECT_EQ(apply(labelEdit("e1", "Other")), first);
    EXPECT_EQ(deckFile(), written);
    EXPECT_TRUE(logs.contains("Replaying the recorded outcome of edit e1"));
    // The replay publishes nothing, so the count stays at the one publication of the first run.
    EXPECT_EQ(publisher.publications.size(), 1u);

    // The deck has no button called nope, so this edit is refused. The next one under the same id
    // would be valid if it ran, which is how the test tells a replayed refusal from a fresh run.
    const auto refused = apply(editParams("e2", {updateButtonOperation("nope", "label", EditFieldValue::text("X"))}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(apply(labelEdit("e2", "Fine")), refused) << "refusals are replayed too";
    EXPECT_EQ(deckFile(), written);
}

TEST_F(EditRequestAdapterTest, AwaitedEditsAreAnsweredAndPublishedInTheOrderMade) {
    auto& edits = adapter();
    // Each later edit starts while the one before awaits its write's sync.
    std::optional<EditRequestAdapter::Outcome> first;
    std::optional<EditRequestAdapter::Outcome> second;
    std::optional<EditRequestAdapter::Outcome> replayed;
    // Who heard what, in order: an edit's answer, and how many publications had gone out then.
    std::vector<std::pair<std::string, std::size_t>> heard;
    // The inner lambda copies who because that parameter is gone once answer returns; heard is
    // held by reference and outlives the edits, which are waited for below.
    const auto answer = [&](std::string who) {
        return [&, who](const EditRequestAdapter::Outcome&) { heard.emplace_back(who, publisher.publications.size()); };
    };
    // The three edits are started without waiting for any of them, so they overlap; running each
    // to its end here would leave no order to test.
    host_test::keepResult(edits.applyEditsAwaited(labelEdit("e1", "First"), phone, answer("e1")), first);
    host_test::keepResult(edits.applyEditsAwaited(labelEdit("e2", "Second"), phone, answer("e2")), second);
    // Asked for third but answered second. When e1 and its repeat are answered nothing is
    // published yet, giving 0 and 0; e1 is then published, so e2 hears 1.
    host_test::keepResult(edits.applyEditsAwaited(labelEdit("e1", "Other"), phone, answer("e1 again")), replayed);
    ASSERT_TRUE(host_test::waitUntil([&] { return first && second && replayed; }));
    ASSERT_TRUE(*first && *second);
    EXPECT_EQ(*replayed, *first);
    // Each answer before its own publication and after the one of the edit before; the repeat
    // right after the run it repeats.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, std::size_t>>{{"e1", 0}, {"e1 again", 0}, {"e2", 1}}));
    ASSERT_EQ(publisher.publications.size(), 2u);
    const auto label = [](const Config& deck) { return deck.pages.at(0).buttons.at(0).button()->label; };
    // The recorder keeps its own copy of each configuration, so the first publication still reads
    // First after the second edit has changed the deck.
    EXPECT_EQ(label(publisher.publications[0].current), "First");
    EXPECT_EQ(label(publisher.publications[1].current), "Second");
    EXPECT_NE(deckFile().find("label: Second"), std::string::npos);
}

TEST_F(EditRequestAdapterTest, AnEditIdIsForgottenAfterSixtyFourNewerOnes) {
    adapter();
    ASSERT_TRUE(apply(labelEdit("first", "First")));
    // Refused edits take up room in the cache as well. The first id plus these 64 makes 65
    // outcomes, one more than are kept, so the oldest is dropped.
    for (int n = 0; n < 64; ++n) {
        apply(editParams("other" + std::to_string(n),
                         {updateButtonOperation("nope", "label", EditFieldValue::text("X"))}));
    }
    LogCapture logs;
    // The id is unknown again, so the edit really runs; a replay would have succeeded too, but
    // left the label First in the file.
    ASSERT_TRUE(apply(labelEdit("first", "Again")));
    EXPECT_FALSE(logs.contains("Replaying"));
    EXPECT_NE(deckFile().find("label: Again"), std::string::npos);
}

TEST(EditResultCacheTest, RecordingAgainMakesAnIdTheNewestAndReadingDoesNot) {
    EditResultCache cache(2);
    const EditResultCache::Outcome refused = std::unexpected(EditRejection::saveFailed());
    cache.record(refused, "a");
    cache.record(refused, "b");
    // With room for two, recording a again changes the order from a, b to b, a and replaces its
    // refusal with an accepted result. Recording c then pushes out b rather than a.
    cache.record(ApplyEditsResult{}, "a");
    cache.record(refused, "c");
    EXPECT_FALSE(cache.outcome("b"));
    EXPECT_EQ(cache.outcome("a"), EditResultCache::Outcome(ApplyEditsResult{}));
    ASSERT_TRUE(cache.outcome("c"));
    // The cache holds a and c, and a has just been read. If reading counted as use, c would go
    // here; instead a does.
    cache.record(refused, "d");
    EXPECT_FALSE(cache.outcome("a")) << "replaying does not make an outcome newer";
}

// Outcomes share the page headers they have alike; each replay must still be the answer given,
// written the same, whatever changed between the manifests recorded one after another.
TEST(EditResultCacheTest, EachReplayIsTheRecordedAnswerWhateverTheManifestsShare) {
    const auto header = [](std::string id, std::string label, double lat = 1.5) {
        return PageManifest{.id = std::move(id),
                            .label = std::move(label),
                            .triggers = std::vector<Trigger>{Trigger{.type = "location", .lat = lat}},
                            .buttonCount = 3};
    };
    // Only the manifest's pages and column count vary between accepted outcomes; the rest is
    // alike, so a mix-up in a replay must come from the manifest.
    const auto accepted = [](std::vector<PageManifest> pages, std::int64_t columns = 4) {
        ApplyEditsResult result{.changed = true, .pages = {ConfigPage{.id = "p1"}}};
        result.manifest.grid.columns = columns;
        result.manifest.pages = std::move(pages);
        return EditResultCache::Outcome(std::move(result));
    };
    // The order matters, since each entry is a step from the one before: an identical repeat, a
    // changed label, a refusal in between, a page inserted in front, p1 removed with p2 and p3
    // swapped, a changed latitude, a changed column count and two empty page lists.
    const std::vector<std::pair<std::string, EditResultCache::Outcome>> recorded = {
        {"first", accepted({header("p1", "One"), header("p2", "Two"), header("p3", "Three")})},
        {"same", accepted({header("p1", "One"), header("p2", "Two"), header("p3", "Three")})},
        {"relabelled", accepted({header("p1", "One"), header("p2", "Deux"), header("p3", "Three")})},
        {"refused", std::unexpected(EditRejection::saveFailed())},
        {"inserted",
         accepted({header("p0", "Zero"), header("p1", "One"), header("p2", "Deux"), header("p3", "Three")})},
        {"removed", accepted({header("p0", "Zero"), header("p3", "Three"), header("p2", "Deux")})},
        // Equal to the one before, but written "-0.0".
        {"negative zero", accepted({header("p0", "Zero", -0.0), header("p3", "Three"), header("p2", "Deux")})},
        {"zero", accepted({header("p0", "Zero", 0.0), header("p3", "Three"), header("p2", "Deux")})},
        {"settings", accepted({header("p0", "Zero", 0.0), header("p3", "Three"), header("p2", "Deux")}, 5)},
        {"empty", accepted({})},
        {"empty again", accepted({})},
    };
    EditResultCache cache;
    // All outcomes are recorded before the first is read, so early ones must survive whatever
    // storing the later ones did.
    for (const auto& [id, outcome] : recorded) cache.record(outcome, id);
    // Comparing the text as well is needed because 0.0 and -0.0 compare equal as numbers, so the
    // equality check alone would miss a lost sign. A refusal has no result to encode and is
    // compared by its message.
    const auto written = [](const EditResultCache::Outcome& outcome) {
        return outcome ? toJSONText(codec::encodeJSON(*outcome)).value() : outcome.error().message;
    };
    for (const auto& [id, outcome] : recorded) {
        const auto replayed = cache.outcome(id);
        ASSERT_TRUE(replayed) << id;
        EXPECT_EQ(*replayed, outcome) << id;
        EXPECT_EQ(written(*replayed), written(outcome)) << id;
    }
}

TEST_F(EditRequestAdapterTest, AnEditWaitsOnTheEventLoopWhileAnotherProgramSavesTheDeck) {
    EditRequestAdapter& edits = adapter();
    const QString deck = home.filePath(".corvane/buttons.yaml");
    // The test depends on learning whether the deck is open for writing elsewhere; where the file
    // system cannot tell, it is skipped rather than failed.
    if (!FileSystem::openForWritingElsewhere(deck)) GTEST_SKIP() << "this file system takes no read leases";
    // Nobody writing: it ends at once.
    host_test::run(edits.untilDeckSaved());

    QFile writer(deck);
    // Append keeps the deck's text; opening with WriteOnly alone would truncate it, and the later
    // edits need the deck intact.
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    bool ended = false;
    // The references are parameters, not captures: the lambda is a temporary that dies after this
    // statement, while parameters are kept in the coroutine's frame across the suspension.
    [](EditRequestAdapter& edits, bool& ended) -> QCoro::Task<> {
        co_await edits.untilDeckSaved();
        ended = true;
    }(edits, ended);
    // That this returns with the wait still pending shows the wait suspends and leaves the event
    // loop running.
    host_test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(ended);
    writer.close();
    EXPECT_TRUE(host_test::waitUntil([&] { return ended; }));
    EXPECT_TRUE(apply(labelEdit("after", "After")));

    // A writer that stays: the wait ends by itself, and the edit is refused saying why.
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    // Returns although writer is still open, so the wait is bounded; the edit that follows has to
    // detect the other writer itself.
    host_test::run(edits.untilDeckSaved());
    const auto refused = apply(labelEdit("held", "Held"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), SaveRefusals::beingSavedElsewhere());
}

TEST_F(EditRequestAdapterTest, AHostThatOnlyRendersRefusesEditsAndPickerData) {
    auto& edits = adapter(false);
    EXPECT_EQ(apply(labelEdit("e1", "X")),
              EditRequestAdapter::Outcome(std::unexpected(EditRejection::editingUnavailable())));
    // The refusal is not recorded, so e1 is not tied to this answer in the cache.
    EXPECT_FALSE(cache.outcome("e1"));
    EXPECT_EQ(host_test::run(edits.pickerData()), std::unexpected(EditRejection::editingUnavailable()));
    EXPECT_EQ(deckFile(), host_test::labelledDeck(1));
}

TEST_F(EditRequestAdapterTest, PickerDataLoadsTheDockFirstAndOffersNoFolders) {
    auto& edits = adapter();
    const auto data = host_test::run(edits.pickerData());
    ASSERT_TRUE(data);
    EXPECT_EQ(dock.loads, 1);
    std::vector<std::string> ids;
    for (const DockApp& app : data->dockApps) ids.push_back(app.id);
    // Downloads, the folder entry, is left out and the other two keep their Dock order.
    EXPECT_EQ(ids, (std::vector<std::string>{"mail", "term"}));
    ASSERT_EQ(data->browserTabs.size(), 1u);
    EXPECT_EQ(data->browserTabs[0].id, "t1");
    ASSERT_TRUE(host_test::run(edits.pickerData()));
    EXPECT_EQ(dock.loads, 1) << "a loaded Dock is not read again";
}

}  // namespace
}  // namespace corvane
