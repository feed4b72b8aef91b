/*
 * Drives edits through the mutation service from the request to the deck file, the answer, the
 * publication to phones, the backups and the log. The expected file is usually worked out by
 * replacing text in the starting deck, so a comment or line end that an edit disturbs shows as a
 * difference. Several tests let another program save the file before, during or right after an
 * edit and check that its text is kept. Delayed work runs when a test advances the fixture's clock
 * or waits on the event loop, which lets the tests look at the states in between.
 */
#include "host/editor/ConfigMutationService.h"
#include "host/editor/SaveRefusals.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "host/config/ConfigReloading.h"
#include "host/config/DeckRest.h"
#include "host/platform/files/FileSystem.h"
#include "tests/host/editor/EditorFixture.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace corvane {
namespace {

using host_test::LogCapture;

using host_test::applied;
using host_test::editParams;
using host_test::updateButtonOperation;

// Has what a careless rewrite would lose: a comment on a line of its own, one at a line's end, a
// hidden button and a group with a button inside. The tests address its items by id, and the
// labels One, Two and Second occur once, so `replaced` can find them. Keep them unique when
// extending the deck.
constexpr std::string_view commentedDeck =
    "# My deck\n"
    "version: 1\n"
    "grid:\n"
    "  columns: 3  # three across\n"
    "pages:\n"
    "  - id: home\n"
    "    buttons:\n"
    "      # the first one\n"
    "      - id: b1\n"
    "        label: One\n"
    "      - id: b2\n"
    "        label: Two\n"
    "        visible: false\n"
    "      - group:\n"
    "          id: g1\n"
    "          buttons:\n"
    "            - id: g1b\n"
    "              label: Inner\n"
    "  - id: second\n"
    "    buttons:\n"
    "      - id: s1\n"
    "        label: Second\n";

// Expects text with bare "\n" line ends. A "\r" already there would be kept, so "\r\n" would turn
// into "\r\r\n".
std::string withLineEnd(std::string_view text, std::string_view lineEnd) {
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += lineEnd;
        } else {
            result += c;
        }
    }
    return result;
}

// Changes the first occurrence alone. `from` must occur in the text: otherwise find gives npos and
// std::string::replace throws, so a mistyped text can't pass as an unchanged expectation.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

class ConfigMutationServiceTest : public host_test::EditorTest {};

// Takes the line end as its parameter, so the same edit is checked on a deck with "\n" and on one
// with "\r\n".
class LineEndTest : public host_test::EditorTest, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(LineEndTest, AnEditChangesOnlyItsLinesPublishesToTheOtherPhonesAndAnswersTheChangedPages) {
    const std::string original = withLineEnd(commentedDeck, GetParam());
    auto& editor = startEditing(original);
    const QUuid phone = QUuid::createUuid();

    const auto result =
        applied(editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("Uno"))}), phone);

    ASSERT_TRUE(result) << result.error().message;
    // Compares the whole file, so the comments, the untouched lines and their line ends must
    // survive too.
    EXPECT_EQ(deckFile(), replaced(original, "label: One", "label: Uno"));
    EXPECT_TRUE(result->changed);
    // b1 stands on the page "home", so "second" is not sent back with the answer.
    ASSERT_EQ(result->pages.size(), 1u);
    EXPECT_EQ(result->pages[0].id, "home");
    EXPECT_EQ(result->manifest, state.effective()->buildManifest());
    ASSERT_EQ(publisher.publications.size(), 1u);
    // The phone that made the edit gets the change in its answer, so the publication leaves it
    // out.
    EXPECT_EQ(publisher.publications[0].excluding, phone);
    EXPECT_EQ(publisher.publications[0].current, *state.effective());
    EXPECT_EQ(state.configured()->pages[0].allButtonsIncludingHidden()[0].label, "Uno");
    EXPECT_EQ(backupCount(), 0) << "no edit session, no backup";

    // The answer's text, written ahead with the headers of the pages an edit left alone kept
    // from the answer before, reads as the whole result does.
    const auto second =
        applied(editor, editParams("e2", {updateButtonOperation("s1", "label", EditFieldValue::text("Zwei"))}), phone);
    ASSERT_TRUE(second) << second.error().message;
    // Checks both answers: the first is written with no earlier answer to draw on, the second can
    // reuse parts of the first.
    for (const auto* answer : {&*result, &*second}) {
        ASSERT_TRUE(answer->text);
        EXPECT_EQ(*answer->text, toJSONText(codec::encodeJSON(*answer)).value());
    }
    // The two answers differ in content, so equal texts would mean that the first one was reused
    // whole.
    EXPECT_NE(*result->text, *second->text);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LineEndTest, ::testing::Values("\n", "\r\n"));

TEST_F(ConfigMutationServiceTest, AnEditThatChangesNothingWritesBacksUpAndPublishesNothing) {
    auto& editor = startEditing(std::string(commentedDeck));
    LogCapture logs;
    // b1 is already labelled "One". A session is given because an edit without one makes no backup
    // anyway, and the check on backups below would prove nothing.
    const auto result = applied(
        editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("One"))}, "session"), {});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_FALSE(result->changed);
    EXPECT_TRUE(result->pages.empty());
    EXPECT_EQ(result->manifest, state.configured()->buildManifest());
    EXPECT_EQ(deckFile(), commentedDeck);
    EXPECT_EQ(backupCount(), 0);
    EXPECT_TRUE(publisher.publications.empty());
    EXPECT_TRUE(logs.messages("corvane.ConfigMutationService").empty());
}

TEST_F(ConfigMutationServiceTest, AChangedPagesToleratedProblemsAreLoggedOnceTheAnswerIsOut) {
    auto& editor = startEditing(std::string(commentedDeck));
    LogCapture logs;
    const auto edit = [&](std::string id, std::string label) {
        const auto result =
            applied(editor, editParams(id, {updateButtonOperation("b1", "label", EditFieldValue::text(label))}), {});
        ASSERT_TRUE(result) << result.error().message;
    };
    // Serves both as a reference to an absent secret and as the text to look for in the log.
    const QString missing = QStringLiteral("$secret{speed-test-absent}");
    const auto linesNamingIt = [&] {
        // Counts the lines rather than looking for one, as the end of this test has to tell one
        // report from two.
        return std::ranges::count_if(logs.lines(), [&](const auto& line) { return line.message.contains(missing); });
    };
    // Puts the reference into b1's URL. The edit must still succeed: the unresolved secret is
    // reported, not refused.
    const auto call = applied(
        editor,
        editParams("e1", {updateButtonOperation("b1", "action", EditFieldValue::text("restApi")),
                          updateButtonOperation("b1", "httpURL",
                                                EditFieldValue::text("https://api.example/" + missing.toStdString()))}),
        {});
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_FALSE(logs.contains(missing)) << "not while the edit is answered";
    // Advancing by nothing still runs the calls that are due now, and the report waits as such a
    // call.
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_TRUE(logs.contains(missing));

    // A second edit before the event loop came round writes the first one's lines first.
    logs.clear();
    // Changes b1's label alone, but the page still holds the URL with the absent secret, so the
    // problem is due to be reported again.
    edit("e2", "Eins");
    EXPECT_FALSE(logs.contains(missing));
    edit("e3", "Un");
    // The one line is that of e2, written when e3 began. The line of e3 itself still waits for the
    // clock, which then makes two.
    EXPECT_EQ(linesNamingIt(), 1);
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(linesNamingIt(), 2);
}

TEST_F(ConfigMutationServiceTest, OneBackupPerEditSessionAndWithoutOrigin) {
    auto& editor = startEditing(std::string(commentedDeck));
    auto edit = [&](std::string id, std::string label, std::optional<std::string> session) {
        const auto result = applied(
            editor, editParams(id, {updateButtonOperation("b1", "label", EditFieldValue::text(label))}, session), {});
        ASSERT_TRUE(result) << result.error().message;
    };
    edit("e1", "A", "s1");
    edit("e2", "B", "s1");
    // The backup of s1 holds the deck from before e1. A backup made by e2 would show as a second
    // text here, with the label "A".
    EXPECT_EQ(backupTexts(), std::vector<std::string>{std::string(commentedDeck)});
    // An edit without a session is saved but adds no backup; e4 then opens a new session and gets
    // the second one.
    edit("e3", "C", std::nullopt);
    EXPECT_EQ(backupCount(), 1);
    edit("e4", "D", "s2");
    EXPECT_EQ(backupCount(), 2);
    ASSERT_EQ(publisher.publications.size(), 4u);
    EXPECT_FALSE(publisher.publications.back().excluding) << "without an origin every phone gets the change";
}

TEST_F(ConfigMutationServiceTest, ASessionsBackupHoldsTheTextItsFirstEditReplaced) {
    // Saved by another program since the deck was loaded: the edit, begun from the deck as the
    // host had it, is made again from the file, and the backup holds what the file held.
    auto& editor = startEditing(std::string(commentedDeck));
    const std::string outside = replaced(std::string(commentedDeck), "label: Two", "label: Zwei");
    // Written behind the host's back: the loaded deck still says "Two" while the file says "Zwei".
    writeDeck(outside);
    const auto result = applied(
        editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("A"))}, "session"), {});
    ASSERT_TRUE(result) << result.error().message;
    // Both changes must be in the file. An edit written from the loaded deck would have put "Two"
    // back.
    EXPECT_EQ(deckFile(), replaced(outside, "label: One", "label: A"));
    EXPECT_EQ(backupTexts(), std::vector<std::string>{outside});
}

TEST_F(ConfigMutationServiceTest, RefusalsKeepTheFileAndCarryTheirCodes) {
    auto& editor = startEditing(std::string(commentedDeck));
    struct Case {
        const char* name;
        std::vector<EditOperation> operations;
        EditRejection::Code code;
    };
    // The refusals come from different stages of an edit. A button "b2" already exists, so
    // inserting another collides. Hiding "home" alone would leave "second" visible, so it takes
    // both operations to hide the last visible page. The deck has no chrome row "dock" for the
    // last case to change.
    const std::vector<Case> cases{
        {"applier",
         {updateButtonOperation("nope", "label", EditFieldValue::text("X"))},
         EditRejection::Code::targetMissing},
        {"rules: id collision",
         {EditOperation::insert(EditItem(ButtonConfig{.id = "b2", .label = "Again"}),
                                EditDestination{.pageId = "home", .sectionId = std::nullopt, .index = 0})},
         EditRejection::Code::idCollision},
        {"rules: hiding every page",
         {EditOperation::update(EditTarget{EditItemKind::page, "home"}, {{"visible", EditFieldValue::boolean(false)}}),
          EditOperation::update(EditTarget{EditItemKind::page, "second"},
                                {{"visible", EditFieldValue::boolean(false)}})},
         EditRejection::Code::hideLastVisiblePage},
        {"expander",
         {EditOperation::update(EditTarget{EditItemKind::chromeRow, "dock"},
                                {{"position", EditFieldValue::text("top")}})},
         EditRejection::Code::targetMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes a session, so that a backup made too early, before the refusal, would be counted
        // below.
        const auto result = applied(editor, editParams(c.name, c.operations, "session"), {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, c.code) << result.error().message;
    }
    // Checked once after the loop: a refused edit leaves the deck as it was, so the later cases
    // start from the same text.
    EXPECT_EQ(deckFile(), commentedDeck);
    EXPECT_EQ(backupCount(), 0);
    EXPECT_TRUE(publisher.publications.empty());
}

TEST_F(ConfigMutationServiceTest, WithoutCollaboratorsEditingIsUnavailable) {
    auto& editor = startEditing(std::string(commentedDeck), false);
    // The operation itself is a valid one, so the refusal can't come from the edit's content.
    const auto result =
        applied(editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("X"))}), {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), EditRejection::editingUnavailable());
}

TEST_F(ConfigMutationServiceTest, AFileThatNoLongerDecodesIsRefusedSayingItChangedOnDisk) {
    auto& editor = startEditing(std::string(commentedDeck));
    // Caught in the middle of another program's save.
    const std::string halfSaved =
        std::string(commentedDeck).substr(0, std::string(commentedDeck).find("  - id: second"));
    // Cut off inside the second page's id, with no buttons after it.
    writeDeck(halfSaved + "  - id: sec");
    const auto result =
        applied(editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("X"))}), {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, EditRejection::Code::checkFailed);
    // The code alone says that a check failed; the reason in the message is what tells the user
    // that the file changed under the edit.
    EXPECT_NE(result.error().message.find(std::string(" Reason: ") + std::string(SaveRefusals::changedOnDiskReason)),
              std::string::npos)
        << result.error().message;
    // The other program's unfinished text must stay exactly as it is, for that program to
    // complete.
    EXPECT_EQ(deckFile(), halfSaved + "  - id: sec");
}

// Saves another text over the deck file while the edit is under way, as another program would.
class OutsideSave final : public ConfigEditExpanding {
public:
    explicit OutsideSave(std::function<void()> save) : save_(std::move(save)) {}
    // Adds no edits of its own. What counts is when it is called: the service asks for expansions
    // while an edit is under way, so the save lands between the edit's start and its write.
    std::expected<std::vector<ConfigDocumentEdit>, EditRejection> expansions(const std::vector<EditOperation>&,
                                                                             const Config&) const override {
        save_();
        return std::vector<ConfigDocumentEdit>{};
    }

private:
    std::function<void()> save_;
};

TEST_F(ConfigMutationServiceTest, ADeckSavedByAnotherProgramDuringTheEditIsKept) {
    // The edit starts from the kept deck while the file is compared with it: a save seen by the
    // comparison is edited the whole way; one that lands after it is kept and the edit refused
    // when it would replace it. Either way the save stays.
    auto& editor = startEditing(std::string(commentedDeck));
    const std::string outside = replaced(std::string(commentedDeck), "label: Two", "label: Mine");
    // Configures the service again, with the outside saver as its one expander.
    editor.configure({publisher, snapshots, {std::make_shared<OutsideSave>([&] { writeDeck(outside); })}});
    LogCapture logs;

    const auto result = applied(
        editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("X"))}, "session"), {});

    // Which outcome comes depends on whether the comparison with the file sees the save, so both
    // are accepted. When the edit goes through, the file must hold both changes.
    if (result) {
        EXPECT_EQ(deckFile(), replaced(outside, "label: One", "label: X"));
        return;
    }
    EXPECT_EQ(result.error(), SaveRefusals::changedWhileSaving());
    EXPECT_EQ(result.error().code, EditRejection::Code::saveFailed);
    EXPECT_EQ(deckFile(), outside);
    EXPECT_TRUE(publisher.publications.empty());
    // A refused edit must clean up the temporary file that stands beside the deck.
    EXPECT_FALSE(QFile::exists(home.filePath(".corvane/.buttons.yaml.tmp")));
    EXPECT_TRUE(logs.contains("Edit refused: the deck changed on disk while the edit was made"));
}

// Writes a new file beside the deck and moves it into place, so the deck's path then names another
// file instead of the old one with new content. The assertions in here end this function, not the
// calling test.
void saveAsAnEditorDoes(const QString& path, const std::string& text) {
    QFile file(path + ".editor");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
    file.close();
    // QFile::rename does not overwrite an existing file, so the old one has to be removed first.
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(file.fileName(), path));
}

TEST_F(ConfigMutationServiceTest, ASaveLandingAsTheEditReplacesTheFileIsKeptAndTheEditRefused) {
    auto& editor = startEditing(std::string(commentedDeck));
    const std::string outside = replaced(std::string(commentedDeck), "label: Two", "label: Mine");
    const std::string newer = replaced(outside, "label: Second", "label: Later");
    // In the second case two saves land around the replace, and the newer one must win: putting
    // the displaced `outside` text back over `newer` would lose the later save.
    const struct {
        const char* name;
        // Saved at the last moment before the new text takes the file's place, and right after.
        std::optional<std::string> before;
        std::optional<std::string> after;
        std::string kept;
        // The edit's session made edits before (and has its backup), which left the deck as it
        // was: the file holds the kept text when the edit begins.
        bool laterInItsSession;
    } cases[] = {
        {"right before the replace", outside, std::nullopt, outside, false},
        {"before, and again right after", outside, newer, newer, false},
        {"right before a later edit's replace", outside, std::nullopt, outside, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves its outside text in the file, so the starting deck is written
        // again.
        writeDeck(std::string(commentedDeck));
        if (c.laterInItsSession) {
            // Changes b2's label to "Y" and back to "Two" under the session name used below. That
            // leaves the session with its backup and the file with its first text, as the
            // assertion after the loop confirms.
            for (const char* label : {"Y", "Two"}) {
                ASSERT_TRUE(applied(
                    editor,
                    editParams(label, {updateButtonOperation("b2", "label", EditFieldValue::text(label))}, c.name),
                    {}));
            }
            ASSERT_EQ(deckFile(), commentedDeck);
        }
        // The preparing edits were published too, and the check below is about the refused edit
        // alone.
        publisher.publications.clear();
        const QString deck = home.filePath(".corvane/buttons.yaml");
        // The callback is told of the moment before the replace and the one after it, and saves
        // the text the case gives for that moment, if there is one. The object is made anew for
        // each case, after the preparing edits, so those run undisturbed.
        FileSystem::ReplaceInterleaving interleaving([&](FileSystem::ReplaceInterleaving::Point point, const QString&) {
            const auto& text = point == FileSystem::ReplaceInterleaving::Point::beforeReplace ? c.before : c.after;
            if (text) saveAsAnEditorDoes(deck, *text);
        });

        const auto result = applied(
            editor, editParams(c.name, {updateButtonOperation("b1", "label", EditFieldValue::text("X"))}, c.name), {});

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), SaveRefusals::changedWhileSaving());
        // Whatever the order of the saves, the file ends with the last text the other program
        // wrote, not with the edit's.
        EXPECT_EQ(deckFile(), c.kept);
        EXPECT_TRUE(publisher.publications.empty());
        EXPECT_FALSE(QFile::exists(home.filePath(".corvane/.buttons.yaml.tmp")));
    }
}

TEST_F(ConfigMutationServiceTest, AnOutsideEditBetweenTwoEditsIsReadAfresh) {
    // Seen or not yet by the watcher, the outside save is what the second edit changes, in an
    // edit session (which has its backup by then) or in none, and nothing tells of a refusal.
    for (const std::optional<std::string>& session : {std::optional<std::string>(), std::optional<std::string>("s")}) {
        SCOPED_TRACE(session.value_or("no session"));
        LogCapture logs;
        auto& editor = startEditing(std::string(commentedDeck));
        ASSERT_TRUE(applied(
            editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("A"))}, session), {}));
        // Builds on the first edit's result, as a program would that opened the file after it, and
        // changes b2 alone.
        const std::string outside =
            replaced(replaced(std::string(commentedDeck), "label: One", "label: A"), "Two", "Zwei");
        // No file event is reported here, so the second edit has to notice the change itself.
        writeDeck(outside);
        ASSERT_TRUE(applied(
            editor, editParams("e2", {updateButtonOperation("s1", "label", EditFieldValue::text("B"))}, session), {}));
        // The file must hold all three changes: "A" from the first edit, "Zwei" from outside and
        // "B" from the second edit.
        EXPECT_EQ(deckFile(), replaced(outside, "label: Second", "label: B"));
        EXPECT_FALSE(logs.contains("Edit refused"));
    }
}

TEST_F(ConfigMutationServiceTest, WhatComesWhileAnEditHasItsTurnWaitsForTheEditsEnd) {
    // The edit holds its turn at the deck file until its write lasts and it is answered and
    // published; a reload, the watcher, a switch of deck file or another edit that comes
    // meanwhile waits for it, and none meets a half-edited deck.
    const QString path = home.filePath(".corvane/buttons.yaml");
    // This and `other` are declared outside the loop because the results are read after it has
    // ended.
    std::optional<std::expected<void, ConfigError>> switched;
    std::optional<std::expected<ApplyEditsResult, EditRejection>> other;
    const std::vector<std::pair<std::string, std::function<void()>>> comers = {
        {"reload", [&] { service->reloadConfig(); }},
        {"watcher",
         [&] {
             // Reports the change, then advances the clock by the watcher's latency, so its
             // reaction falls due while the edit still holds its turn.
             fileEvents.report(path);
             clock.advance(FileWatcher::latency);
         }},
        {"switch", [&] { host_test::keepResult(service->switchConfig(path), switched); }},
        {"another edit",
         [&] {
             host_test::keepResult(
                 mutations->applyEditsAwaited(
                     editParams("other", {updateButtonOperation("s1", "label", EditFieldValue::text("S"))}),
                     std::nullopt),
                 other);
         }},
    };
    for (const auto& [name, comeMeanwhile] : comers) {
        SCOPED_TRACE(name);
        auto& editor = startEditing(std::string(commentedDeck));
        publisher.publications.clear();
        std::optional<std::expected<ApplyEditsResult, EditRejection>> edit;
        std::optional<std::string> labelWhenAnswered;
        // Starts the edit without waiting for it, which leaves room to act in the middle of it.
        // The callback runs when the edit is answered: the new deck must be installed by then, but
        // not yet published.
        host_test::keepResult(
            editor.applyEditsAwaited(
                editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("X"))}), std::nullopt,
                [&](const auto&) {
                    labelWhenAnswered = service->config()->pages.at(0).buttons.at(0).button()->label;
                    EXPECT_TRUE(publisher.publications.empty()) << "answered before it is published";
                }),
            edit);
        comeMeanwhile();
        // The edit awaits its write: nothing of it is installed yet, and the comer waits.
        EXPECT_TRUE(service->deckFile().isChanging());
        EXPECT_EQ(service->config()->pages.at(0).buttons.at(0).button()->label, "One");
        // Waits for the turn to be free as well as for the result, since the one who waited may
        // take the turn after the edit.
        ASSERT_TRUE(host_test::waitUntil([&] { return edit.has_value() && !service->deckFile().isChanging(); }));
        ASSERT_TRUE(*edit) << (*edit).error().message;
        EXPECT_EQ(labelWhenAnswered, "X");
        EXPECT_NE(deckFile().find("label: X"), std::string::npos);
        EXPECT_EQ(service->config()->pages.at(0).buttons.at(0).button()->label, "X");
        EXPECT_FALSE(service->error());
        ASSERT_FALSE(publisher.publications.empty());
        // Looks at the first publication because "another edit" publishes one of its own
        // afterwards. The edit that held the turn must come first.
        EXPECT_EQ(publisher.publications.front().current.pages.at(0).buttons.at(0).button()->label, "X");
        // The kept deck is whole: the next edit follows it.
        ASSERT_TRUE(
            applied(editor, editParams("e2", {updateButtonOperation("b1", "label", EditFieldValue::text("Again"))})));
        EXPECT_NE(deckFile().find("label: Again"), std::string::npos);
    }
    // Waiting must not mean being dropped: the switch and the other edit both have to finish with
    // success.
    ASSERT_TRUE(switched && *switched);
    ASSERT_TRUE(other && *other);
}

// Lets the write succeed and the reload after it fail, a state that the fixture's own service does
// not produce.
class FailingReloader final : public ConfigReloading {
public:
    std::expected<void, ConfigError> reloadSuppressingBroadcast(DeckFile::Change&) override {
        return std::unexpected(ConfigError::parseError("broken"));
    }
};

TEST_F(ConfigMutationServiceTest, AFailedReloadAfterTheWriteIsTold) {
    startEditing(std::string(commentedDeck));
    FailingReloader reloader;
    // A second service on the fixture's deck file and state, with the failing reloader in place of
    // the real one.
    ConfigMutationService editor(service->deckFile(), state, reloader, service->configLoadValidator(), clock);
    editor.configure({publisher, snapshots, expanders()});
    LogCapture logs;
    const auto result =
        applied(editor, editParams("e1", {updateButtonOperation("b1", "label", EditFieldValue::text("X"))}), {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ConfigMutationService::savedButNotLoaded());
    // The edit stays on disk and is not rolled back, which is why the error says it was saved but
    // not loaded.
    EXPECT_EQ(deckFile(), replaced(std::string(commentedDeck), "label: One", "label: X"));
    // The host still runs the old deck, so phones must not be told of a new one.
    EXPECT_TRUE(publisher.publications.empty());
    EXPECT_TRUE(logs.contains("Edited deck saved but not reloaded: "));
}

TEST(ConfigMutationServiceChangedPages, ListsNewAndChangedPagesInTheCurrentOrder) {
    auto page = [](std::string id, std::string label) {
        ConfigPage made;
        made.id = std::move(id);
        made.label = std::move(label);
        return made;
    };
    Config previous;
    previous.pages = {page("a", "A"), page("b", "B"), page("gone", "G")};
    Config current;
    // "new" has no counterpart and "b" has another label, so both are listed. "a" only moved,
    // which is no change, and "gone" is left out since the result is drawn from the current pages.
    current.pages = {page("new", "N"), page("b", "B2"), page("a", "A")};
    std::vector<std::string> ids;
    for (const ConfigPage& changed : ConfigMutationService::changedPages(previous, current)) ids.push_back(changed.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"new", "b"}));
    // With no previous deck to compare with, all three pages count as changed.
    EXPECT_EQ(ConfigMutationService::changedPages(std::nullopt, current).size(), 3u);

    // Pages in place, shared or copied, and one changed where it stands.
    Config edited = previous;
    // A page built anew with the same content must count as unchanged, so comparing identity alone
    // would not do.
    edited.pages[0] = page("a", "A");
    edited.pages[2].label = "G2";
    ids.clear();
    for (const ConfigPage& changed : ConfigMutationService::changedPages(previous, edited)) ids.push_back(changed.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"gone"}));
}

TEST_F(ConfigMutationServiceTest, OnceEditsRestTheKeptTextIsOnePieceAgain) {
    // Each edit of another button leaves the kept text two pieces more.
    constexpr int buttons = static_cast<int>(DeckText::joinFrom);
    auto& editor = startEditing(host_test::labelledDeck(buttons));
    std::string expected = host_test::labelledDeck(buttons);
    for (int button = 1; button <= buttons; ++button) {
        const std::string id = "b" + std::to_string(button);
        ASSERT_TRUE(
            applied(editor, editParams("e" + id, {updateButtonOperation(id, "label", EditFieldValue::text("E"))})));
        // The line end in the searched text makes the match cover the whole label, so "Button 1"
        // can't match the start of "Button 10".
        expected = replaced(expected, "label: Button " + std::to_string(button) + "\n", "label: E\n");
    }
    ASSERT_EQ(deckFile(), expected);
    // Shows that the text was still in pieces after the last edit; otherwise the wait below would
    // prove nothing.
    ASSERT_GE(keptDeck()->deck.deckText().pieceCount(), DeckText::joinFrom);

    // Passes the quiet time after the last edit. The joining may finish later, on the event loop,
    // hence the wait.
    clock.advance(DeckRest::rest);
    ASSERT_TRUE(host_test::waitUntil([&] { return keptDeck()->deck.deckText().pieceCount() == 1; }));
    // Joining changes how the text is stored, not what it says.
    EXPECT_EQ(keptDeck()->deck.text(), expected);
    EXPECT_TRUE(holdsBaseline(expected));
    // The next edit starts from the joined text.
    ASSERT_TRUE(
        applied(editor, editParams("after", {updateButtonOperation("b2", "label", EditFieldValue::text("After"))})));
    // By now the buttons share the label "E", so the search takes in b2's id line to reach the
    // right one.
    EXPECT_EQ(deckFile(), replaced(expected, "id: b2\n        label: E\n", "id: b2\n        label: After\n"));
}

}  // namespace
}  // namespace corvane
