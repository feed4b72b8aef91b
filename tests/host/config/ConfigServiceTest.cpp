/*
 * Drives a ConfigService over a temporary home folder and checks what it installs in the shared
 * state, announces, writes, watches and logs. The usual path is to write a deck, start the
 * service, cause an event (an outside edit, a menu reload, a discovery push, a switch) and
 * compare. startService hooks up `changes` after readiness, so the first load is not among the
 * recorded announcements. An announcement with a diff is an incremental update, one without is the
 * whole deck. A discovery runner or special collaborators must be in place before the start,
 * because the first load already uses them.
 */
#include "host/config/ConfigService.h"

#include "core/services/ConfigDiffEngine.h"
#include "core/services/ConfigPageDiffApplier.h"
#include "host/config/DiscoveryRunning.h"
#include "host/config/StarterDeck.h"
#include "tests/host/config/ConfigServiceFixture.h"
#include "tests/host/config/TestDecks.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <unistd.h>
#include <cstdio>
#include <functional>

namespace corvane {
namespace {

using host_test::ConfigServiceTest;
using host_test::deckText;
using host_test::labelledDeck;
using host_test::LogCapture;

// Relative to the temporary home, as the home helpers take it. It has to stay the path that the
// fixture's writeDeck and editDeck use, or the tests would look at another file than the service
// loads.
const QString deckFile = QStringLiteral(".corvane/buttons.yaml");

// A group as discovery makes it: a provider, and buttons named after the group.
ButtonGroup discoveredGroup(const std::string& id, int buttons = 1) {
    ButtonGroup group;
    group.id = id;
    group.provider = "git";
    // Button ids count from 1: discoveredGroup("git-branches", 2) holds git-branches-1 and
    // git-branches-2. The same arguments give the same group again, which the push tests use to
    // send a page groups that did not change.
    for (int n = 1; n <= buttons; ++n) group.buttons.push_back(host_test::button(id + "-" + std::to_string(n)));
    return group;
}

// Answers every discovery with the groups a test sets, and records the blocks it was run with.
class FakeDiscovery final : public DiscoveryRunning {
public:
    // The body awaits nothing, so the run is complete when the call returns and tests can look at
    // `runs` straight after a refresh. The answer is a copy of `groups` as they stand at that
    // moment.
    QCoro::Task<std::optional<DiscoveredGroups>> runDiscovery(DiscoveryConfig config) override {
        runs.push_back(config);
        co_return DiscoveredGroups(groups);
    }

    // Groups by the id of the page they belong on. A page left out of the map has no groups in
    // that answer.
    DiscoveredGroups groups;
    std::vector<DiscoveryConfig> runs;
};

using host_test::entryIds;

// ---- Setup -----------------------------------------------------------------------------------

TEST_F(ConfigServiceTest, AFirstRunCreatesTheFolderAndTheStarterLoadsItAndWatchesIt) {
    LogCapture log;
    int readyReports = 0;
    // The service is made by hand so that the signal is connected before start; a readiness report
    // given during setup would otherwise be missed and the count below would be wrong.
    service = std::make_unique<ConfigService>(state, collaborators());
    QObject::connect(service.get(), &ConfigService::readyChanged, [&] { ++readyReports; });
    service->start({"corvane-host"});
    ASSERT_TRUE(host_test::waitUntil([&] { return service->isReady(); }));
    EXPECT_EQ(readyReports, 1);
    ASSERT_TRUE(service->config());
    // Addresses are compared, not values: the service hands out the very configuration the shared
    // state holds and keeps no second copy that could drift from it.
    EXPECT_EQ(&*service->config(), &*state.configured());
    EXPECT_FALSE(service->error());
    EXPECT_EQ(service->config()->shownButtonCount(), 6u);
    EXPECT_EQ(home.readFile(deckFile).toStdString(), StarterDeck::templateText());
    EXPECT_TRUE(holdsBaseline(std::string(StarterDeck::templateText())));
    EXPECT_TRUE(http.requests().empty());
    const QString folder = home.filePath(".corvane");
    // The first and last messages pin the order of setup: the folder is made before anything else
    // is logged, and the watcher starts after the starter deck is written and loaded.
    EXPECT_EQ(log.messages("ConfigService").front(), "Created config directory: " + folder);
    EXPECT_TRUE(log.contains("Created config file: " + folder + "/buttons.yaml"));
    EXPECT_TRUE(log.contains("Loaded config with 6 buttons"));
    EXPECT_EQ(log.messages("ConfigService").back(), "Started file watcher for config auto-reload");
    ASSERT_NE(service->fileWatcher(), nullptr);
    EXPECT_TRUE(service->fileWatcher()->isRunning());
    // One running source, covering the folders the deck file itself names as the ones to watch.
    EXPECT_EQ(fileEvents.runningSources(), std::vector{service->deckFile().watchDirectories()});
}

// A host killed while an edit had the deck moved aside (a file system without the exchanging
// rename) finds it there at the next start: it goes back rather than a starter deck, and the
// edit's new text, never answered, goes.
TEST_F(ConfigServiceTest, WhatAKilledEditLeftGoesAtTheNextStart) {
    // The two leftovers differ in their number of buttons, so the result tells which one was used:
    // two buttons means the deck that was moved aside, three would mean the edit's unanswered
    // text.
    home.writeFile(".corvane/.buttons.yaml.tmp.replaced", QByteArray::fromStdString(labelledDeck(2)));
    home.writeFile(".corvane/.buttons.yaml.tmp", QByteArray::fromStdString(labelledDeck(3)));
    LogCapture log;
    startService();
    EXPECT_EQ(home.readFile(deckFile).toStdString(), labelledDeck(2));
    EXPECT_EQ(state.configured()->pages[0].buttons.size(), 2u);
    // The Hidden filter matters, since both leftovers start with a dot and would not be listed
    // without it. One name in the list shows that they are gone.
    EXPECT_EQ(QDir(home.filePath(".corvane")).entryList(QDir::Files | QDir::Hidden), QStringList{"buttons.yaml"});
    EXPECT_TRUE(log.contains("The deck file was moved aside by an edit the host could not finish; it is back"));
}

TEST_F(ConfigServiceTest, ABrokenDeckIsReportedAndNothingIsWrittenOrWatched) {
    writeDeck("version: 1\npages: [\n");
    LogCapture log;
    // startService also expects readiness, so a setup that fails must still end in the ready
    // state, with the error set, and not leave its callers waiting.
    startService();
    EXPECT_FALSE(state.configured());
    ASSERT_TRUE(service->error());
    EXPECT_EQ(service->error()->errorCode(), "config_parse_error");
    EXPECT_TRUE(log.contains("Config setup failed: Invalid YAML config: YAML"));
    EXPECT_EQ(home.readFile(deckFile), "version: 1\npages: [\n");
    // Nothing was loaded or written, so there is no baseline text that a later change of the file
    // could be compared with.
    EXPECT_FALSE(turn().baseline());
    EXPECT_EQ(service->fileWatcher(), nullptr);
    EXPECT_TRUE(fileEvents.runningSources().empty());
}

// A deck that cannot be read is told with the file's reason; it is no fault of its syntax.
TEST_F(ConfigServiceTest, AnUnreadableDeckIsAnUnexpectedErrorThatSendsNoOneToTheSyntax) {
    // In the first case the byte 0xe9 would open a multi-byte UTF-8 sequence, but a line break
    // follows, so the text cannot be decoded. In the second a folder has the deck's name, so the
    // path exists and still cannot be read as a file.
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"not UTF-8", [this] { home.writeFile(deckFile, "label: caf\xe9\n"); }, "the file is not UTF-8 text."},
        {"a folder", [this] { QDir(home.path()).mkpath(deckFile); }, "Is a directory."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // startService makes a service only when there is none, so the previous one has to go for
        // each case to run setup from the beginning. The folder is emptied as well, or the first
        // case's file would stand where the second wants a folder.
        service.reset();
        QDir(home.filePath(".corvane")).removeRecursively();
        each.make();
        LogCapture log;
        startService();
        ASSERT_TRUE(service->error());
        EXPECT_EQ(service->error()->errorCode(), "config_parse_error");
        // Comparing the whole description also shows that the advice to check the syntax, which
        // other config errors carry, is not added here, although the error code is the same as for
        // a broken deck.
        EXPECT_EQ(service->error()->errorDescription(),
                  "Could not read " + home.filePath(deckFile).toStdString() + ": " + each.reason);
        EXPECT_TRUE(log.contains("Unexpected config error: Could not read " + home.filePath(deckFile)));
    }
}

TEST_F(ConfigServiceTest, ALaunchPathIntoAMissingFolderGetsTheDownloadedStarter) {
    const QByteArray downloaded = "version: 1\ngrid:\n  columns: 2\npages:\n  - id: a\n    buttons:\n      - id: x\n";
    http.setHandler([&](const HttpRequest& request) {
        EXPECT_EQ(request.url, QUrl("https://starter.example/deck.yaml"));
        EXPECT_EQ(request.timeout, StarterDeck::downloadTimeout);
        return SimulatedHttpClient::answer(200, downloaded);
    });
    // startService would build the service from the fixture's plain collaborators, so the service
    // is made here with an endpoint of its own. The HTTP handler is set before that, because the
    // download happens during setup.
    auto withEndpoint = collaborators();
    withEndpoint.starterEndpoint = QUrl("https://starter.example/deck.yaml");
    service = std::make_unique<ConfigService>(state, std::move(withEndpoint));
    LogCapture log;
    const QString deck = home.filePath("elsewhere/mine.yaml");
    service->start({"corvane-host", "--config", deck});
    ASSERT_TRUE(host_test::waitUntil([&] { return service->isReady(); }));
    // The streamed part is evaluated only when the assertion fails, that is when there is no
    // configuration, so reading the error there does not touch an empty optional on success.
    ASSERT_TRUE(service->config()) << service->error()->errorDescription();
    EXPECT_EQ(home.readFile("elsewhere/mine.yaml"), downloaded);
    // The home's own config folder is made even though the deck lives elsewhere.
    EXPECT_TRUE(QFileInfo(home.filePath(".corvane")).isDir());
    EXPECT_TRUE(log.contains("Using config from launch argument: " + deck));
}

// ---- File changes: when the phones get what ---------------------------------------------------

TEST_F(ConfigServiceTest, TheSameTextResavedReloadsNothing) {
    writeDeck(labelledDeck(2));
    startService();
    // Capturing starts after the setup, because the comparison at the end is with the complete
    // list of messages and the setup's own lines would break it.
    LogCapture log;
    editDeck(labelledDeck(2));
    EXPECT_TRUE(changes.empty());
    const QString triggered = "handleConfigFileChange: File watcher triggered";
    const QString ignored = "handleConfigFileChange: Document matches the loaded baseline, ignoring";
    EXPECT_EQ(log.messages("ConfigService"), (std::vector{triggered, ignored}));
}

TEST_F(ConfigServiceTest, OnlyChangesOfTheDeckItsLinksOrTheirFoldersWakeTheService) {
    // buttons.yaml -> ../shared/deck.yaml
    home.writeFile("shared/deck.yaml", QByteArray::fromStdString(labelledDeck(2)));
    ASSERT_TRUE(QDir().mkpath(home.filePath(".corvane")));
    // A relative link target is resolved from the folder of the link, so this reads as
    // .corvane/../shared/deck.yaml. The call does not create missing folders, hence the mkpath
    // before it.
    ASSERT_EQ(::symlink("../shared/deck.yaml", QFile::encodeName(home.filePath(deckFile)).constData()), 0);
    startService();
    // The files' contents stay as they are in these cases, so whether the service woke shows in
    // the log and not in `changes`. The path shared/deck.yaml.swp begins with the deck's full path
    // and must still not wake it: paths have to match whole, not by their beginning.
    const struct {
        const char* path;
        bool wakes;
    } cases[] = {
        {".corvane/buttons.yaml", true},
        {"shared/deck.yaml", true},
        {"shared", true},
        {".corvane", true},
        {".corvane/product_cache.db", false},
        {".corvane/product_cache.db-journal", false},
        {".corvane/transcriptions/b1/history.json", false},
        {"shared/deck.yaml.swp", false},
        {"shared/notes.txt", false},
    };
    for (const auto& change : cases) {
        LogCapture log;
        reportChange(home.filePath(change.path));
        EXPECT_EQ(log.contains("handleConfigFileChange: File watcher triggered"), change.wakes) << change.path;
    }
    // A real edit of the link's target after all those wakes. A count of exactly one also shows
    // that the wakes before it announced nothing.
    home.writeFile("shared/deck.yaml", QByteArray::fromStdString(labelledDeck(2, "Renamed ")));
    reportChange(home.filePath("shared/deck.yaml"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].diff);
}

// The deck replaced by a link to a file in a folder nobody watched: the link is followed from
// then on, so a save of its target reloads the deck; pointed back, the old folder is left.
TEST_F(ConfigServiceTest, ADeckSwappedForALinkWhileRunningIsFollowedToItsTarget) {
    writeDeck(labelledDeck(2));
    startService();
    // Kept for the comparison at the end, which expects exactly these folders again once the link
    // is gone.
    const QStringList watchedAtStart = fileEvents.runningSources().at(0);
    home.writeFile("elsewhere/deck.yaml", QByteArray::fromStdString(labelledDeck(2, "Linked ")));
    ASSERT_EQ(fileEvents.report(home.filePath("elsewhere/deck.yaml")), 0u) << "not watched yet";

    const QString deck = home.filePath(deckFile);
    const QString link = home.filePath(".corvane/buttons.yaml.link");
    ASSERT_EQ(::symlink("../elsewhere/deck.yaml", QFile::encodeName(link).constData()), 0);
    // symlink() fails on a name that exists, so the link is made under another name and renamed
    // over the deck. The rename replaces the deck in one step, so there is no moment at which the
    // path is missing.
    ASSERT_EQ(::rename(QFile::encodeName(link).constData(), QFile::encodeName(deck).constData()), 0);
    reportChange(deck, FileEvent::Kind::movedHere);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].config.pages[0].buttons[0].button()->label, "Linked 1");
    // The watch is replaced and not added to: there is still one source, and it now covers the
    // folder of the link's target too.
    ASSERT_EQ(fileEvents.runningSources().size(), 1u);
    EXPECT_TRUE(fileEvents.runningSources()[0].contains(home.filePath("elsewhere")));

    home.writeFile("elsewhere/deck.yaml", QByteArray::fromStdString(labelledDeck(2, "Saved ")));
    reportChange(home.filePath("elsewhere/deck.yaml"));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].config.pages[0].buttons[0].button()->label, "Saved 1");
    EXPECT_EQ(state.configured()->pages[0].buttons[0].button()->label, "Saved 1");

    // This removes the link and not the file it points to. Opening the path for writing while the
    // link stood would go through it into the elsewhere folder and leave the deck a link.
    ASSERT_TRUE(QFile::remove(deck));
    writeDeck(labelledDeck(2, "Plain "));
    reportChange(deck, FileEvent::Kind::created);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(fileEvents.runningSources(), std::vector{watchedAtStart});
}

TEST_F(ConfigServiceTest, ABrokenDeckKeepsThePreviousOneAndItsFixGoesOutAsADiff) {
    writeDeck(labelledDeck(2));
    startService();
    const Config before = *state.configured();
    LogCapture log;
    editDeck("version: 1\npages: [\n");
    EXPECT_EQ(state.configured(), before);
    ASSERT_TRUE(service->error());
    EXPECT_EQ(service->error()->errorCode(), "config_parse_error");
    EXPECT_TRUE(log.contains("Config reload failed, keeping previous config: Invalid YAML config: YAML"));
    EXPECT_TRUE(changes.empty());

    // While the error shows, any change of the deck attempts a reload, even to the same text;
    // other files in its folder are not the deck.
    log.clear();
    home.writeFile(".corvane/notes.txt", "unrelated");
    reportChange(home.filePath(".corvane/notes.txt"));
    EXPECT_TRUE(log.messages("ConfigService").empty());
    // The file still holds the same broken text. With a good deck a resave of the same text is
    // ignored, but while an error stands the reload is tried again, and the error remains because
    // the text is no better.
    reportChange(home.filePath(deckFile));
    EXPECT_TRUE(log.contains("handleConfigFileChange: Config file changed, reloading..."));
    EXPECT_TRUE(service->error());

    editDeck(labelledDeck(2, "Renamed "));
    EXPECT_FALSE(service->error());
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes[0].diff);
    // The diff is taken against the last deck that loaded, not against the broken text between:
    // Button 1 became Renamed 1 and Button 2 became Renamed 2, which makes two changes.
    EXPECT_EQ(changes[0].diff->changes->size(), 2u);
    EXPECT_EQ(changes[0].config, *state.configured());
    EXPECT_TRUE(log.contains("Sending differential update: changes=2, manifestAffecting=false"));
}

TEST_F(ConfigServiceTest, AnOutsideSaveOfOnePageRereadsThatPageAndLoadsWhatAWholeLoadDoes) {
    // Three pages in which only the label on page two and the button id on page three vary, so
    // each edit below touches one page. Passing "a" as the last id repeats the id of page one's
    // button.
    const auto deck = [](const std::string& label, const std::string& lastId) {
        return deckText(
            "  - id: one\n    buttons:\n      - id: a\n        label: A\n"
            "  - id: two\n    buttons:\n      - id: b\n        label: " +
            label + "\n  - id: three\n    buttons:\n      - id: " + lastId + "\n        label: C\n");
    };
    writeDeck(deck("B", "c"));
    startService();
    const Config before = *state.configured();
    editDeck(deck("Renamed", "c"));
    ASSERT_FALSE(service->error());
    // `before` and `followed` are separate Config copies, so equal page addresses below mean that
    // copies share their pages' storage and that the reload reused the pages it did not have to
    // read again.
    const Config followed = *state.configured();
    EXPECT_EQ(followed.pages[1].buttons[0].button()->label, "Renamed");
    // The pages the save left alone are the ones the host had.
    EXPECT_EQ(&std::as_const(followed.pages)[0], &before.pages[0]);
    EXPECT_EQ(&std::as_const(followed.pages)[2], &before.pages[2]);
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes[0].diff);
    EXPECT_EQ(changes[0].diff->changes->size(), 1u);
    // Reads the same text as a whole. The result must equal what the reread of a single page gave,
    // or the deck served would depend on how it came to be loaded.
    service->reloadConfig();
    EXPECT_EQ(*state.configured(), followed);

    // A save that breaks a rule of the whole deck (an id twice) is refused as a whole load refuses it.
    editDeck(deck("Renamed", "a"));
    // Neither page breaks a rule alone; the repeated id shows only across pages. The whole load
    // that follows has to give the same error, which is why it is copied first.
    ASSERT_TRUE(service->error());
    const ConfigError refused = *service->error();
    EXPECT_EQ(*state.configured(), followed);
    service->reloadConfig();
    EXPECT_EQ(service->error(), refused);
}

TEST_F(ConfigServiceTest, ThirtyChangesGoOutAsADiffAndThirtyOneAsTheWholeDeck) {
    // 31 buttons; the first `renamed` of them carry the new prefix.
    auto deck = [](int renamed, const std::string& prefix) {
        // With renamed = 30 and the prefix "New ", b1 to b30 read "New 1" to "New 30" and b31
        // reads "Old 31". With renamed = 0 all 31 labels start with "Old " and the prefix does not
        // matter.
        std::string page = "  - id: home\n    buttons:\n";
        for (int n = 1; n <= 31; ++n) {
            page += "      - id: b" + std::to_string(n) + "\n        label: " + (n <= renamed ? prefix : "Old ") +
                    std::to_string(n) + "\n";
        }
        return deckText(page);
    };
    writeDeck(deck(0, ""));
    startService();
    LogCapture log;
    editDeck(deck(30, "New "));
    // The second edit needs a prefix of its own. It is compared with the deck of the first edit,
    // so with "New " again only b31 would differ; with "Newer " all 31 labels change and the diff
    // is one over the limit.
    editDeck(deck(31, "Newer "));
    ASSERT_EQ(changes.size(), 2u);
    ASSERT_TRUE(changes[0].diff);
    EXPECT_EQ(changes[0].diff->changes->size(), 30u);
    EXPECT_FALSE(changes[1].diff);
    EXPECT_TRUE(log.contains("Too many changes (31), sending full config"));
}

TEST_F(ConfigServiceTest, ADeletedDeckStaysInstalledWithoutAnError) {
    writeDeck(labelledDeck(2));
    startService();
    LogCapture log;
    ASSERT_TRUE(QFile::remove(home.filePath(deckFile)));
    // The event wakes the service, but the missing file ends the reload before anything is loaded.
    // The last deck therefore stays installed, and the absence counts neither as an error nor as a
    // change to announce.
    reportChange(home.filePath(deckFile), FileEvent::Kind::removed);
    EXPECT_TRUE(state.configured());
    EXPECT_FALSE(service->error());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(log.contains("Config file doesn't exist yet, skipping reload"));
}

TEST_F(ConfigServiceTest, AReloadKeepsTheLiveListsButNotTheTabCounts) {
    writeDeck(labelledDeck(2));
    startService();
    const Config live = host_test::withLiveLists(*state.configured());
    // The lists go straight into the shared state and are not in the deck's text. The reload must
    // therefore carry them over from the configuration installed before it, and it drops the tab
    // counts while doing so.
    state.installConfigured(live);
    editDeck(labelledDeck(2, "Renamed "));
    const Config& reloaded = *state.configured();
    EXPECT_EQ(reloaded.pages[0].buttons[0].button()->label, "Renamed 1");
    EXPECT_EQ(reloaded.dockApps, live.dockApps);
    EXPECT_EQ(reloaded.browserTabs, live.browserTabs);
    EXPECT_EQ(reloaded.vscodeWindows, live.vscodeWindows);
    EXPECT_EQ(reloaded.macSpaces, live.macSpaces);
    EXPECT_FALSE(reloaded.browserTabCounts);
}

TEST_F(ConfigServiceTest, MenuReloadsSendTheWholeDeckAndEditReloadsNothing) {
    writeDeck(labelledDeck(2));
    startService();
    // The file is written without telling the watcher, so the menu reload below is what picks the
    // new text up.
    writeDeck(labelledDeck(3));
    service->reloadConfig();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].diff);
    EXPECT_EQ(changes[0].config.pages[0].buttons.size(), 3u);

    writeDeck(labelledDeck(4));
    // The turn lives inside the lambda and ends with it. Kept in the test's own scope it would
    // block holdsBaseline below, which asks for a turn of its own and would wait for this one.
    ASSERT_TRUE([&] {
        DeckFile::Change change = turn();
        return service->reloadSuppressingBroadcast(change);
    }());
    EXPECT_EQ(state.configured()->pages[0].buttons.size(), 4u);
    // Although nothing is announced, the baseline moves to the new text, so a later watcher event
    // for this same text would count as already loaded.
    EXPECT_TRUE(holdsBaseline(labelledDeck(4)));
    EXPECT_EQ(changes.size(), 1u);

    writeDeck("version: 2\n");
    // The same refused text is loaded in two ways. After an edit the error is returned to the
    // caller and the service's own error stays empty; the menu reload below has no such caller and
    // records it. In both cases the four-button deck stays installed.
    const auto failed = [&] {
        DeckFile::Change change = turn();
        return service->reloadSuppressingBroadcast(change);
    }();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().errorCode(), "config_parse_error");
    EXPECT_FALSE(service->error()) << "a failed reload after an edit belongs to the editor";
    service->reloadConfig();
    ASSERT_TRUE(service->error());
    EXPECT_EQ(state.configured()->pages[0].buttons.size(), 4u);
}

// Each load's index is built beside its decoding: an edit gets the index of the deck loaded
// last, never of one an earlier load's indexing, still under way, left behind.
TEST_F(ConfigServiceTest, TheIndexIsTheLastLoadsWhileEarlierOnesAreStillBuilt) {
    writeDeck(labelledDeck(2));
    startService();
    // The reloads follow one another without waiting for an index, so earlier ones may still be in
    // the making when keptDeck asks for the last.
    for (const int buttons : {3, 4, 5}) {
        writeDeck(labelledDeck(buttons));
        service->reloadConfig();
    }
    KeptDeckFile* kept = keptDeck();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->deck.text(), labelledDeck(5));
    // The expected deck is decoded afresh from the text, so this compares the content kept with
    // the index and not only its source text.
    EXPECT_EQ(kept->deck.deck(), ConfigLoadValidator(secrets).decode(labelledDeck(5)).value());
}

// ---- Discovery -------------------------------------------------------------------------------

class ConfigServiceDiscoveryTest : public ConfigServiceTest {
protected:
    void SetUp() override {
        discovery.groups = {{"home", {discoveredGroup("git-branches")}}, {"work", {discoveredGroup("git-stashes")}}};
    }

    // Pages home (buttons b1, b2) and work (w1), with a discovery block when asked for.
    static std::string deck(bool withDiscovery, const std::string& label = "One") {
        // The label reaches b1 alone, so two decks with different labels differ in one change. The
        // block's transcriptions provider names b1 too, which makes home the page that shows a
        // history, with the accent colour from the block.
        const std::string pages = "  - id: home\n    buttons:\n      - id: b1\n        label: " + label +
                                  "\n        action: transcribe\n      - id: b2\n"
                                  "  - id: work\n    buttons:\n      - id: w1\n";
        const std::string block =
            "discovery:\n  providers:\n    - type: git\n"
            "    - type: transcriptions\n      buttonId: b1\n      accentColor: \"#FF0000\"\n";
        return deckText(pages, withDiscovery ? block : "");
    }

    void startWithDiscovery(const std::string& text) {
        writeDeck(text);
        // The runner has to be set before start, because the first load already runs discovery.
        // startService then finds a service and starts it instead of making another.
        service = std::make_unique<ConfigService>(state, collaborators());
        service->setDiscoveryService(&discovery);
        startService();
    }

    const ConfigPage& page(const std::string& id) const {
        // The id must be on a page of an installed deck, as the search result is dereferenced
        // unchecked. The reference points into the configuration installed now, so tests call this
        // again after an update.
        return *std::ranges::find(state.configured()->pages, id, &ConfigPage::id);
    }

    FakeDiscovery discovery;
};

TEST_F(ConfigServiceDiscoveryTest, AFullLoadRunsDiscoveryAndFileChangesInjectTheCachedGroups) {
    startWithDiscovery(deck(true));
    ASSERT_EQ(discovery.runs.size(), 1u);
    EXPECT_EQ(discovery.runs[0].providers.size(), 2u);
    // Discovered groups come after the page's own buttons, and entryIds lists a group by its own
    // id and not by its buttons.
    EXPECT_EQ(entryIds(page("home")), (std::vector<std::string>{"b1", "b2", "git-branches"}));
    EXPECT_EQ(entryIds(page("work")), (std::vector<std::string>{"w1", "git-stashes"}));
    EXPECT_EQ(service->discoveryGroupsSnapshot(), discovery.groups);
    EXPECT_EQ(service->cachedDiscoveryConfig(), discovery.runs[0]);

    std::vector<DiscoveryConfig> announced;
    service->onDiscoveryConfigChanged = [&](const DiscoveryConfig& config) { announced.push_back(config); };
    editDeck(deck(true, "Renamed"));
    EXPECT_EQ(discovery.runs.size(), 1u) << "a file change does not run discovery";
    EXPECT_EQ(entryIds(page("home")), (std::vector<std::string>{"b1", "b2", "git-branches"}));
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes[0].diff);
    // Only b1's label counts as a change. The cached groups are put into the reloaded deck before
    // it is compared; otherwise the diff would also report them as gone.
    EXPECT_EQ(changes[0].diff->changes->size(), 1u);
    EXPECT_TRUE(announced.empty());

    service->refreshDiscovery();
    // A refresh runs discovery again and announces the block even though the edit left it as it
    // was, while the file change before it announced nothing.
    EXPECT_EQ(discovery.runs.size(), 2u);
    EXPECT_EQ(announced, std::vector{discovery.runs[0]});
}

TEST_F(ConfigServiceDiscoveryTest, ABlockThatDoesNotDecodeLoadsTheDeckWithoutDiscovery) {
    LogCapture log;
    // The number stands where a list of providers belongs. Only discovery is lost by it: the deck
    // still installs, and the problem goes to the log.
    startWithDiscovery(deckText("  - id: home\n    buttons:\n      - id: b1\n", "discovery:\n  providers: 3\n"));
    EXPECT_TRUE(state.configured());
    EXPECT_TRUE(discovery.runs.empty());
    EXPECT_TRUE(log.contains("No discovery config found (or parse error): "));
}

TEST_F(ConfigServiceDiscoveryTest, APushReplacesEveryGroupAndKeepsTheTranscriptionHistories) {
    // The folder is named after the button and the file after the time stamp. It is in place
    // before the start, so the first load already finds one entry.
    home.writeFile(".corvane/transcriptions/b1/20260105-150405.md", "---\ndate: \"then\"\n---\nHello");
    startWithDiscovery(deck(true));
    ASSERT_TRUE(page("home").transcriptions);
    const auto histories = *page("home").transcriptions;
    ASSERT_EQ(histories.size(), 1u);
    EXPECT_EQ(histories[0].entries.size(), 1u);

    LogCapture log;
    // The work page's groups are left out of the push: they go.
    service->applyDiscoveryUpdate({{"home", {discoveredGroup("git-branches", 2)}}});
    // The ids look as before although the group grew from one button to two; that growth is part
    // of the diff checked below.
    EXPECT_EQ(entryIds(page("home")), (std::vector<std::string>{"b1", "b2", "git-branches"}));
    EXPECT_EQ(entryIds(page("work")), (std::vector<std::string>{"w1"}));
    EXPECT_EQ(page("home").transcriptions, histories);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].diff);
    EXPECT_TRUE(log.contains("Applied discovery push update: changes="));

    // Pushing back the groups the service already holds merges to the same configuration, so
    // nothing is announced and the count stays at one.
    service->applyDiscoveryUpdate(service->discoveryGroupsSnapshot());
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(log.contains("Applied discovery push update: no effective config changes after merge"));
}

// A phone that follows only the diffs sees the branches in the order the host serves them: a
// new branch right after the current one, not at the end of the group.
TEST_F(ConfigServiceDiscoveryTest, ANewBranchShowsAfterTheCurrentOneOnAPhoneFollowingTheDiffs) {
    const auto branches = [](std::vector<std::string> names) {
        ButtonGroup group;
        group.id = "git-branch";
        group.provider = "git";
        for (std::string& name : names) group.buttons.push_back(host_test::button("branch-" + name));
        return DiscoveredGroups{{"home", {group}}};
    };
    discovery.groups = branches({"main", "b01", "b02"});
    startWithDiscovery(deck(true));
    // The phone begins with the tree of the deck as installed, and from here on it sees nothing
    // but the diffs.
    JSONValue phone = *ConfigDiffEngine::canonicalTree(*state.configured());
    // The rounds insert one branch after the first (fresh), insert another while the last drops
    // out (newer in, b02 out), and then put newer ahead of main while b03 joins at the end.
    for (const auto& names : {std::vector<std::string>{"main", "fresh", "b01", "b02"},
                              std::vector<std::string>{"main", "newer", "fresh", "b01"},
                              std::vector<std::string>{"newer", "main", "fresh", "b01", "b03"}}) {
        const std::size_t before = changes.size();
        service->applyDiscoveryUpdate(branches(names));
        ASSERT_EQ(changes.size(), before + 1);
        ASSERT_TRUE(changes.back().diff);
        // Order matters: each change is applied to the tree the one before it produced, so a
        // position in a later change may rely on an earlier insertion or removal.
        for (const PathChange& change : *changes.back().diff->changes) {
            auto followed = ConfigPageDiffApplier::applyingChange(change, phone);
            ASSERT_TRUE(followed) << change.path;
            phone = std::move(*followed);
        }
        EXPECT_EQ(phone, *ConfigDiffEngine::canonicalTree(*state.configured())) << names[1];
    }
    const auto& served = page("home").buttons.back().group()->buttons;
    // Equal trees would also result if host and phone shared the same wrong order, so the served
    // order is checked by itself: the last push put newer first, which leaves main at index 1.
    EXPECT_EQ(served.at(1).id, "branch-main");
}

TEST_F(ConfigServiceDiscoveryTest, APushWritesOnlyThePagesWhoseGroupsChangedAndMovesGroupsBetweenPages) {
    startWithDiscovery(deck(true));
    // The address is kept to notice a write. The first push sends home the group it already has
    // and gives work a group grown from one button to two, so only the work page may be written.
    const ConfigPage* home = &page("home");

    service->applyDiscoveryUpdate(
        {{"home", {discoveredGroup("git-branches")}}, {"work", {discoveredGroup("git-stashes", 2)}}});
    EXPECT_EQ(&page("home"), home) << "a page whose groups stayed is not written";
    EXPECT_EQ(entryIds(page("work")), (std::vector<std::string>{"w1", "git-stashes"}));
    EXPECT_EQ(page("work").buttons[1].group()->buttons.size(), 2u);

    // The two groups trade pages in a single push. Each page has to lose its old group and gain
    // the new one, with none left behind or shown twice.
    service->applyDiscoveryUpdate(
        {{"home", {discoveredGroup("git-stashes")}}, {"work", {discoveredGroup("git-branches")}}});
    EXPECT_EQ(entryIds(page("home")), (std::vector<std::string>{"b1", "b2", "git-stashes"}));
    EXPECT_EQ(entryIds(page("work")), (std::vector<std::string>{"w1", "git-branches"}));

    // The work page keeps its groups, but the home page now shows one with the same id.
    service->applyDiscoveryUpdate({{"home", {discoveredGroup("git-stashes"), discoveredGroup("git-branches", 2)}},
                                   {"work", {discoveredGroup("git-branches")}}});
    // The same group id may stand on two pages at once: home shows git-branches with two buttons
    // while work keeps its own with one.
    EXPECT_EQ(entryIds(page("home")), (std::vector<std::string>{"b1", "b2", "git-stashes", "git-branches"}));
    EXPECT_EQ(entryIds(page("work")), (std::vector<std::string>{"w1", "git-branches"}));
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ConfigServiceDiscoveryTest, AReloadOfADeckWithoutItsBlockGetsTheCachedHistoriesBack) {
    home.writeFile(".corvane/transcriptions/b1/20260105-150405.md", "---\ndate: \"then\"\n---\nHello");
    startWithDiscovery(deck(true));
    const auto histories = page("home").transcriptions;
    ASSERT_TRUE(histories);
    EXPECT_EQ((*histories)[0].accentColor, "#FF0000");

    // The edit takes the discovery block out of the deck. A file change still injects what was
    // cached at the last full load, histories as well as groups.
    editDeck(deck(false, "Renamed"));
    EXPECT_EQ(page("home").transcriptions, histories);
    EXPECT_EQ(entryIds(page("home")), (std::vector<std::string>{"b1", "b2", "git-branches"}));

    // A full load of such a deck has neither.
    service->reloadConfig();
    // The whole reload goes by the deck's own text, which no longer has a block, so both the
    // histories and the groups disappear.
    EXPECT_FALSE(page("home").transcriptions);
    EXPECT_EQ(entryIds(page("home")), (std::vector<std::string>{"b1", "b2"}));
}

TEST_F(ConfigServiceDiscoveryTest, TranscriptionSourcesOnlyReachButtonsThatPagesShow) {
    const std::string pages =
        "  - id: home\n    buttons:\n      - id: \"..\"\n      - id: shown\n      - id: hidden\n        visible: "
        "false\n"
        "  - id: other\n    buttons:\n      - id: second\n";
    // Five providers, of which two take effect. The id ".." is refused although home has a button
    // of that name, since as a folder name it would mean the parent folder; hidden belongs to a
    // button that is not visible; the third names no button at all.
    const std::string block =
        "discovery:\n  providers:\n    - type: transcriptions\n      buttonId: \"..\"\n"
        "    - type: transcriptions\n      buttonId: hidden\n    - type: transcriptions\n"
        "    - type: transcriptions\n      buttonId: shown\n    - type: transcriptions\n      buttonId: second\n";
    LogCapture log;
    startWithDiscovery(deckText(pages, block));
    EXPECT_TRUE(log.contains("Transcription provider buttonId '..' not found in any page"));
    EXPECT_TRUE(log.contains("Transcription provider buttonId 'hidden' not found in any page"));
    EXPECT_TRUE(log.contains("Transcription provider missing buttonId, skipping"));
    EXPECT_TRUE(log.contains("No transcriptions directory for 'shown'"));
    // Looking for a history creates no folder on disk, even for buttons that are found.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".corvane/transcriptions")));
    ASSERT_TRUE(page("home").transcriptions);
    // The refused providers leave no empty entries behind. The button shown gets an entry even
    // without a folder, with no accent colour and no texts, and second goes to the page that has
    // that button.
    ASSERT_EQ(page("home").transcriptions->size(), 1u);
    EXPECT_EQ(page("home").transcriptions->front(), (TranscriptionData{"shown", std::nullopt, {}}));
    EXPECT_EQ(page("other").transcriptions->front().buttonId, "second");
}

TEST_F(ConfigServiceDiscoveryTest, SavingAndDeletingThenReloadingUpdatesThePagesThatShowTheHistory) {
    startWithDiscovery(deck(true));
    ASSERT_TRUE(service->saveTranscription("First note", "b1", "20260105-150405"));
    const auto reloaded = service->reloadTranscriptionData("b1");
    ASSERT_TRUE(reloaded);
    // The colour is not in the saved note; it comes from the provider in the cached discovery
    // block. For w1 below, which no provider names, there is none.
    EXPECT_EQ(reloaded->accentColor, "#FF0000");
    ASSERT_EQ(reloaded->entries.size(), 1u);
    EXPECT_EQ(reloaded->entries[0].text, "First note");
    EXPECT_EQ(page("home").transcriptions->front(), *reloaded);

    // A button whose history no page shows: the data is read, no page changes.
    ASSERT_TRUE(service->saveTranscription("Elsewhere", "w1", "20260105-150405"));
    const Config before = *state.configured();
    const auto unshown = service->reloadTranscriptionData("w1");
    ASSERT_TRUE(unshown);
    EXPECT_EQ(unshown->entries.size(), 1u);
    EXPECT_FALSE(unshown->accentColor);
    EXPECT_EQ(*state.configured(), before);

    ASSERT_TRUE(service->deleteTranscription("b1", "20260105-150405"));
    EXPECT_TRUE(service->reloadTranscriptionData("b1")->entries.empty());
    const auto missing = service->deleteTranscription("b1", "20260105-150405");
    ASSERT_FALSE(missing);
    // The time stamp becomes the file name with .md added. The error is a variant, and a missing
    // file has to arrive as its ConfigError alternative, or std::get throws.
    EXPECT_EQ(std::get<ConfigError>(missing.error()).errorDescription(),
              "Invalid YAML config: Transcription file not found: 20260105-150405.md. Check syntax at "
              "~/.corvane/buttons.yaml.");
}

// ---- Switching, the editor, icons ------------------------------------------------------------

TEST_F(ConfigServiceTest, AFailedSwitchChangesNothing) {
    writeDeck(labelledDeck(2));
    startService();
    // Everything a switch could touch is noted first: path, baseline, installed deck and watched
    // folders. Two failures are then tried, a missing file and one that exists but does not parse,
    // because they stop at different stages.
    const QString document = service->documentPath();
    const auto baseline = turn().baseline();
    const Config deck = *state.configured();
    const auto watched = fileEvents.runningSources();

    const auto missing = host_test::run(service->switchConfig(home.filePath("nowhere.yaml")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().errorCode(), "config_file_not_found");

    home.writeFile("other/broken.yaml", "version: 1\npages: [\n");
    const auto broken = host_test::run(service->switchConfig(home.filePath("other/broken.yaml")));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().errorCode(), "config_parse_error");
    // The failure goes to whoever asked for the switch. The service's own error stays empty, since
    // the deck it serves is still good.
    EXPECT_FALSE(service->error());
    EXPECT_EQ(service->documentPath(), document);
    EXPECT_EQ(turn().baseline(), baseline);
    EXPECT_EQ(*state.configured(), deck);
    EXPECT_EQ(fileEvents.runningSources(), watched);
    EXPECT_TRUE(changes.empty());

    // Edits still act on the deck that is served.
    editDeck(labelledDeck(2, "Renamed "));
    // A diff, and not a whole deck, shows that the service still watches the first deck and
    // compares it with the configuration it had before.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].diff);
}

TEST_F(ConfigServiceTest, ASwitchLoadsTheOtherDeckWholeAndWatchesItsFolder) {
    writeDeck(labelledDeck(2));
    startService();
    home.writeFile("other/deck.yaml", QByteArray::fromStdString(labelledDeck(5)));
    LogCapture log;
    ASSERT_TRUE(host_test::run(service->switchConfig(home.filePath("other/deck.yaml"))));
    ASSERT_EQ(changes.size(), 1u);
    // The other deck is announced whole, although its first two buttons equal those of the deck
    // before it.
    EXPECT_FALSE(changes[0].diff);
    EXPECT_EQ(state.configured()->pages[0].buttons.size(), 5u);
    const auto watched = fileEvents.runningSources();
    ASSERT_EQ(watched.size(), 1u);
    // A single source that covers the new folder: the watch moved with the switch.
    EXPECT_TRUE(watched[0].contains(home.filePath("other")));
    EXPECT_TRUE(log.contains("Switched config to: " + home.filePath("other/deck.yaml")));
}

TEST_F(ConfigServiceTest, TheDeckOpensWithTheDesktopsDefaultHandler) {
    writeDeck(labelledDeck(1));
    startService();
    host_test::run(service->openConfigInEditor());
    EXPECT_EQ(opener.openedPaths(), std::vector{home.filePath(deckFile).toStdString()});
}

TEST_F(ConfigServiceTest, EveryLoadLooksTheLaunchButtonsIconsUpAgain) {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    icons.install("org.example.Editor", icon);
    writeDeck(
        deckText("  - id: home\n    buttons:\n      - id: editor\n        action: launchApp\n"
                 "        bundleId: org.example.Editor\n"));
    startService();
    EXPECT_TRUE(state.configured()->pages[0].buttons[0].button()->appIconData);
    icons.uninstall("org.example.Editor");
    service->reloadConfig();
    // The image is not carried over from the load before, so uninstalling an application shows at
    // the next reload. Two lookups, one for the start and one for the reload, confirm that the
    // answer was not cached.
    EXPECT_FALSE(state.configured()->pages[0].buttons[0].button()->appIconData);
    EXPECT_EQ(icons.lookups().size(), 2u);
}

TEST_F(ConfigServiceTest, DictationsAreArchivedAndAFailureIsAWarning) {
    writeDeck(labelledDeck(1));
    startService();
    // An empty result means the archive was written. The second argument picks the folder: false
    // leads to dictate, true to speakdown.
    EXPECT_FALSE(service->archiveDictation("spoken", false));
    // The simulated clock starts at 2026-01-01 00:00 UTC, 01:00 in Berlin.
    EXPECT_EQ(home.readFile(".corvane/dictate/2026-01/20260101-010000.md"), "spoken");

    // A plain file with the folder's name makes creating the folder fail whatever rights the user
    // running the tests has.
    home.writeFile(".corvane/speakdown", "a file where the folder belongs");
    const auto warning = service->archiveDictation("spoken", true);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->code, "archive_failed");
    // Only the beginning is compared, because what follows depends on the step that failed.
    EXPECT_TRUE(QString::fromStdString(warning->message).startsWith("Failed to save speakdown transcript: Could not "))
        << warning->message;
}

// ---- The mutation service --------------------------------------------------------------------

class RecordingMutations final : public ConfigMutating {
public:
    QCoro::Task<ButtonUpdated> updateButton(std::string buttonId, ButtonUpdate updates,
                                            ChangeReply<ButtonUpdated> reply) override {
        // A missing label becomes an empty one, so the answer shows whether the requested label
        // came through.
        ButtonUpdated button = host_test::button(buttonId, updates.label.value_or(""));
        // The callback may be empty, as in a call that passes {}. When there is one it gets the
        // outcome before the task returns it, and both carry the same button.
        if (reply) reply(button);
        co_return button;
    }
    QCoro::Task<GroupUpdated> updateGroup(std::string groupId, GroupUpdate, ChangeReply<GroupUpdated>) override {
        groups.push_back(groupId);
        co_return GroupUpdated{};
    }
    QCoro::Task<EditOutcome> applyEditsAwaited(ApplyEditsParams params, std::optional<QUuid>,
                                               ChangeReply<EditOutcome>) override {
        edits.push_back(params);
        co_return std::unexpected(EditRejection::saveFailed());
    }
    std::vector<ApplyEditsParams> edits;
    std::vector<std::string> groups;
};

TEST_F(ConfigServiceTest, ButtonAndGroupUpdatesGoToTheMutationServiceMadeOnFirstUse) {
    writeDeck(labelledDeck(1));
    startService();
    // Without a factory the update comes back as an error and no mutation service is made.
    const auto unavailable = host_test::run(service->updateButton("b1", ButtonUpdate{.label = "New"}, {}));
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(service->mutationService(), nullptr);

    int made = 0;
    RecordingMutations* mutations = nullptr;
    // The factory must be handed the service's own deck file, the shared state and the service
    // itself as the reloader. Other objects would let edits bypass the one order of turns and the
    // configuration being served.
    service->setMutationServiceFactory([&](DeckFile& store, HostConfigState& sharedState, ConfigReloading& reloader) {
        ++made;
        EXPECT_EQ(&store, &service->deckFile());
        EXPECT_EQ(&sharedState, &state);
        // The cast gives the address of the ConfigReloading part of the service, which need not be
        // the address of the whole object.
        EXPECT_EQ(&reloader, static_cast<ConfigReloading*>(service.get()));
        auto created = std::make_unique<RecordingMutations>();
        // The service takes ownership on return, so a plain pointer is kept for looking at the
        // recorded calls; it is valid as long as the service keeps the object.
        mutations = created.get();
        return created;
    });
    std::optional<ConfigMutating::ButtonUpdated> replied;
    const auto updated = host_test::run(service->updateButton(
        "b1", ButtonUpdate{.label = "New"}, [&](const ConfigMutating::ButtonUpdated& outcome) { replied = outcome; }));
    EXPECT_EQ(replied, updated);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->label, "New");
    EXPECT_TRUE(host_test::run(service->updateGroup("g", GroupUpdate{.collapsed = true})));
    // A button update and a group update went through by now, and the one object made for the
    // first also served the second.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(mutations->groups, std::vector<std::string>{"g"});
}

}  // namespace
}  // namespace corvane
