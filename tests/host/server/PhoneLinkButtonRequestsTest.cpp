// Presses, button and group updates and transcriptions end to end, over fakes of the action
// runner and the mutation service and transcripts kept on a temporary home folder.

#include "host/config/TranscriptionKeeping.h"
#include "tests/host/config/TestDecks.h"
#include "tests/host/server/PhoneLinkFixture.h"
#include "tests/host/support/LogCapture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace corvane::host_test {
namespace {

using Replacements = std::optional<std::map<std::string, std::string>>;

// Transcripts in files under the temporary home; dictations recorded, their archive failing
// on demand.
class FileTranscriptions final : public TranscriptionKeeping {
public:
    // The fixed locale and time zone keep dates in the transcripts from depending on the settings
    // of the machine that runs the tests.
    FileTranscriptions(QString folder, Clock& clock) : files_(std::move(folder), clock, LocalDates("en_US", "UTC")) {}

    std::expected<void, FileError> saveTranscription(std::string_view text, const std::string& buttonId,
                                                     const std::string& timestamp) override {
        return files_.save(text, buttonId, timestamp);
    }
    std::expected<void, TranscriptionFiles::DeleteFailure> deleteTranscription(const std::string& buttonId,
                                                                               const std::string& timestamp) override {
        return files_.remove(buttonId, timestamp);
    }
    // An empty return stands for a history that cannot be read. It does not undo the save before
    // it: the file is already written, and only the news for the phones has nothing to carry.
    std::optional<TranscriptionData> reloadTranscriptionData(const std::string& buttonId) override {
        if (!historyReadable) return std::nullopt;
        return TranscriptionData{buttonId, std::nullopt, files_.readHistory(buttonId).entries};
    }
    // The text is recorded before the failure is returned, so a dictation whose archiving fails
    // still adds an entry to `archived`. With `archiveFailure` empty the call counts as a success.
    std::optional<ResultDetail> archiveDictation(std::string_view text, bool isSpeakdown) override {
        archived.emplace_back(text, isSpeakdown);
        return archiveFailure;
    }

    bool historyReadable = true;
    std::optional<ResultDetail> archiveFailure;
    std::vector<std::pair<std::string, bool>> archived;

private:
    TranscriptionFiles files_;
};

// Stands where the host asks whether a button update may go ahead. It knows no deck: the id
// "missing" alone plays the unknown button, and any other id passes as long as something is to be
// changed.
class RecordingMutations final : public ButtonUpdateValidating {
public:
    std::optional<ButtonUpdateRejection> validateButtonUpdate(const std::string& buttonId,
                                                              const ButtonUpdate& updates) const override {
        validated.push_back(buttonId);
        // The id is judged before the contents, so an update of "missing" is answered with "button
        // not found" even when it also carries no change.
        if (buttonId == "missing") return ButtonUpdateRejection::buttonNotFound();
        // Only `checked` and `label` count as changes here. An update holding nothing but a
        // transaction id is therefore refused as empty.
        if (!updates.checked && !updates.label) return ButtonUpdateRejection::noUpdates();
        return std::nullopt;
    }
    // Mutable because the interface makes the check a const method, while the fake has to note
    // each call.
    mutable std::vector<std::string> validated;
};

// The deck editor's end, which tells only when it was asked to wait for another program's save.
class SaveWaitingEdits final : public EditRequestHandling {
public:
    // The vector is borrowed from the test, which writes its own entries to it as well. Sharing
    // one list is what makes the order of waits and writes visible, and it has to outlive this
    // object.
    explicit SaveWaitingEdits(std::vector<std::string>& events) : events_(events) {}
    QCoro::Task<> applyEdits(ApplyEditsParams, QUuid, Answer answer) override {
        // The answer is given before the coroutine ends, so a caller that waits for it is not left
        // hanging, although no editing takes place.
        answer(std::unexpected(EditRejection::editingUnavailable()));
        co_return;
    }
    QCoro::Task<> untilDeckSaved() override {
        // The wait finishes as soon as it is recorded, so an update goes on to its write without
        // the test having to release it.
        events_.push_back("waited");
        co_return;
    }
    QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData() override {
        co_return std::unexpected(EditRejection::editingUnavailable());
    }

private:
    std::vector<std::string>& events_;
};

// Puts the test itself in the place of the action runner and the deck writer. The handlers keep
// what they were given in the vectors below and answer with `executeOutcome` or `updateFailure`,
// which a test may change between two requests. The constructor also starts the server, so a test
// needs only to pair a phone.
class PhoneLinkButtonRequestsTest : public PhoneLinkFixture {
protected:
    PhoneLinkButtonRequestsTest() {
        // The lambda is a plain function that hands its arguments on to a member coroutine. They
        // are moved into that coroutine's frame and so stay valid while it is suspended; the
        // lambda itself keeps nothing but `this`.
        server->requestServices().onExecute = [this](std::string buttonId, Replacements replacements) {
            return execute(std::move(buttonId), std::move(replacements));
        };
        server->requestServices().onUpdateButton = [this](std::string buttonId, ButtonUpdate updates,
                                                          ChangeReply<std::expected<ButtonConfig, ConfigError>> reply) {
            return updateButton(std::move(buttonId), std::move(updates), std::move(reply));
        };
        server->requestServices().onUpdateGroup = [this](std::string groupId, GroupUpdate updates,
                                                         ChangeReply<std::expected<void, ConfigError>> reply) {
            return updateGroup(std::move(groupId), std::move(updates), std::move(reply));
        };
        // The server gets bare pointers to members of this fixture, which stay valid for the whole
        // body of a test.
        server->requestServices().mutationService = &mutations;
        server->requestServices().transcriptions = &transcriptions;
        // Started last, so that the handlers and fakes are in place before the first phone can
        // connect.
        startServer();
    }

    // A press is recorded whatever the outcome. `presses` therefore counts the requests that got
    // as far as the runner, not those that succeeded.
    QCoro::Task<std::expected<void, ResultDetail>> execute(std::string buttonId, Replacements replacements) {
        presses.emplace_back(std::move(buttonId), std::move(replacements));
        co_return executeOutcome;
    }
    // As the deck editor does: the reply is told the outcome before the update ends.
    QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButton(
        std::string buttonId, ButtonUpdate updates, ChangeReply<std::expected<ButtonConfig, ConfigError>> reply) {
        // The id is copied, not moved, because the successful branch below still needs it to build
        // the button.
        buttonUpdates.emplace_back(buttonId, updates);
        events.push_back("button written");
        // Only a starting value, since the expected type needs a button or an error to begin with.
        // Both branches below replace it.
        std::expected<ButtonConfig, ConfigError> outcome = std::unexpected(ConfigError::parseError(""));
        if (updateFailure) {
            outcome = std::unexpected(*updateFailure);
        } else {
            // The result is a newly built button with `checked` taken from the update. The
            // installed deck is neither read nor changed, so a test has to look at `buttonUpdates`
            // or at the events, not at the deck.
            ButtonConfig updated = button(buttonId);
            updated.checked = updates.checked;
            outcome = updated;
        }
        // The same outcome goes out twice: through the reply, which lets the server answer the
        // phone, and then as the value of the coroutine.
        reply(outcome);
        co_return outcome;
    }
    QCoro::Task<std::expected<void, ConfigError>> updateGroup(std::string groupId, GroupUpdate updates,
                                                              ChangeReply<std::expected<void, ConfigError>> reply) {
        groupUpdates.emplace_back(std::move(groupId), updates);
        events.push_back("group written");
        // A default-constructed expected of void holds success, so only a set `updateFailure`
        // turns this into an error.
        std::expected<void, ConfigError> outcome;
        if (updateFailure) outcome = std::unexpected(*updateFailure);
        reply(outcome);
        co_return outcome;
    }

    // Sends one request and waits for the answer bearing its id. The whole response comes back, so
    // callers unwrap it with `resultOf`. A test that needs the id itself calls `request` and
    // `response` separately.
    JSONValue ask(TestPhone& phone, std::string_view method, JSONObject params) {
        return phone.response(phone.request(method, std::move(params)));
    }
    // A refused action is still a JSON-RPC result, with "success" false and the error inside it.
    // That is why the tests compare this object with `resultOf` and not with `errorOf`. Group ids
    // travel under "buttonId" too.
    static JSONObject failure(std::string buttonId, std::string code, std::string message) {
        return {{"buttonId", std::move(buttonId)},
                {"success", false},
                {"error", JSONObject{{"code", std::move(code)}, {"message", std::move(message)}}}};
    }
    static JSONObject success(std::string buttonId) { return {{"buttonId", std::move(buttonId)}, {"success", true}}; }

    // The deck of the fixture with a dictation button "dictate" and a hidden one "quiet".
    void installDictationDeck() {
        // Works on a copy of the fixture's deck and installs it whole at the end, so the server
        // does not see it half built. The copy needs at least two pages, as both buttons go on the
        // second.
        Config deck = phoneLinkDeck();
        ButtonConfig dictate = button("dictate");
        dictate.action = "dictation";
        // This flag comes back as the second half of the pair in `archived`, which is how the test
        // sees that it was passed on.
        dictate.speakdown = true;
        ButtonConfig quiet = button("quiet");
        quiet.action = "dictation";
        // Differs from "dictate" in being hidden, which is the condition under test; it also
        // leaves `speakdown` as `button` made it.
        quiet.visible = false;
        deck.pages[1].buttons.push_back(dictate);
        deck.pages[1].buttons.push_back(quiet);
        configState.installEffective(deck);
    }

    RecordingMutations mutations;
    // Built from the temporary home and the simulated clock of the base class, which are
    // constructed before the members here.
    FileTranscriptions transcriptions{home.path(), clock};
    // Success unless a test says otherwise.
    std::expected<void, ResultDetail> executeOutcome{};
    // Shared by button and group updates: once set, both kinds fail until it is cleared.
    std::optional<ConfigError> updateFailure;
    std::vector<std::pair<std::string, Replacements>> presses;
    std::vector<std::pair<std::string, ButtonUpdate>> buttonUpdates;
    std::vector<std::pair<std::string, GroupUpdate>> groupUpdates;
    // One list for waits and writes together. The separate vectors above hold the arguments but
    // cannot show which came first.
    std::vector<std::string> events;
};

// Ids of several kinds reach the runner, one that cannot be pressed is stopped before it, and the
// runner's own failure is passed back to the phone.
TEST_F(PhoneLinkButtonRequestsTest, PressableIdsReachTheActionRunnerWithTheirReplacements) {
    auto phone = pairedPhone();
    // Starts after the pairing, so the captured lines belong to the presses and not to the
    // connection being set up.
    LogCapture log;
    const std::vector<std::string> pressable = {"hello",      "hidden-button", "member",
                                                "nav-button", "menu-button",   "com.example.editor"};
    for (const std::string& id : pressable) {
        EXPECT_EQ(resultOf(ask(*phone, "client.execute",
                               JSONObject{{"buttonId", id}, {"replacements", JSONObject{{"name", "Ada"}}}})),
                  success(id))
            << id;
    }
    // Has to stop the test on failure, because `back()` on an empty vector would be undefined.
    ASSERT_EQ(presses.size(), pressable.size());
    EXPECT_EQ(presses.back(), (std::pair<std::string, Replacements>{
                                  "com.example.editor", std::map<std::string, std::string>{{"name", "Ada"}}}));

    // The refusal comes from the server, not from the runner: the count of presses checked next is
    // the same as before this request.
    EXPECT_EQ(resultOf(ask(*phone, "client.execute", JSONObject{{"buttonId", "nav-page"}})),
              failure("nav-page", "invalid_button", "Invalid button"));
    EXPECT_EQ(presses.size(), pressable.size());

    // Code and message of the runner's failure are expected in the answer word for word.
    executeOutcome = std::unexpected(ResultDetail{"window_not_found", "No window"});
    EXPECT_EQ(resultOf(ask(*phone, "client.execute", JSONObject{{"buttonId", "hello"}})),
              failure("hello", "window_not_found", "No window"));
    // The connection's id as audit lines show it: upper case, without braces.
    const QRegularExpression auditLine(
        QStringLiteral(R"(^\[AUDIT\] Execute: hello - client: [0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$)"));
    // Several presses are logged in this test, so it is enough that one line matches the pattern
    // in full.
    EXPECT_TRUE(std::ranges::any_of(log.messages(QStringLiteral("WebSocketServer")),
                                    [&](const QString& line) { return auditLine.match(line).hasMatch(); }));
}

TEST_F(PhoneLinkButtonRequestsTest, ADictationPressOfAVisibleButtonArchivesItsTextAndAFailedArchiveIsAWarning) {
    installDictationDeck();
    auto phone = pairedPhone();
    // Dictated text travels as an ordinary replacement under the key "__dictation__", so the same
    // request serves for buttons that dictate and for those that do not.
    const auto dictated = [](std::string id) {
        return JSONObject{{"buttonId", std::move(id)}, {"replacements", JSONObject{{"__dictation__", "Hello there"}}}};
    };
    EXPECT_EQ(resultOf(ask(*phone, "client.execute", dictated("dictate"))), success("dictate"));
    // The true comes from the button's `speakdown` flag, not from the request, which says nothing
    // about it.
    EXPECT_EQ(transcriptions.archived, (std::vector<std::pair<std::string, bool>>{{"Hello there", true}}));

    // Two reasons not to archive: "quiet" is a dictation button but hidden, and "hello" is no
    // dictation button. Both presses still succeed.
    EXPECT_EQ(resultOf(ask(*phone, "client.execute", dictated("quiet"))), success("quiet"));
    EXPECT_EQ(resultOf(ask(*phone, "client.execute", dictated("hello"))), success("hello"));
    EXPECT_EQ(transcriptions.archived.size(), 1u) << "hidden and non-dictation buttons are not archived";
    // Archiving is separate from pressing: three presses reached the runner although only one text
    // was kept.
    EXPECT_EQ(presses.size(), 3u);

    transcriptions.archiveFailure = ResultDetail{"archive_failed", "Failed to save speakdown transcript: disk"};
    // The expected answer is the plain success with a list of warnings added. The press has been
    // carried out, so a failed archive must not turn it into a failure.
    JSONObject warned = success("dictate");
    warned.append("warnings", JSONArray{JSONObject{{"code", "archive_failed"},
                                                   {"message", "Failed to save speakdown transcript: disk"}}});
    EXPECT_EQ(resultOf(ask(*phone, "client.execute", dictated("dictate"))), warned);
}

TEST_F(PhoneLinkButtonRequestsTest, AButtonUpdateIsCheckedThenWrittenThenPublishedToTheOriginWithItsTransaction) {
    // Two phones are needed because the publication differs: the one that asked gets its
    // transaction id back, the other does not.
    auto origin = pairedPhone();
    auto other = pairedPhone();
    EXPECT_EQ(resultOf(ask(*origin, "client.update_button",
                           JSONObject{{"buttonId", "missing"}, {"updates", JSONObject{{"checked", true}}}})),
              failure("missing", "button_not_found", "Button not found"));
    // A transaction id only labels an update. Alone it leaves nothing to write and is refused.
    EXPECT_EQ(resultOf(ask(*origin, "client.update_button",
                           JSONObject{{"buttonId", "hello"}, {"updates", JSONObject{{"transactionId", "t0"}}}})),
              failure("hello", "invalid_request", "No updates provided"));
    // Both refusals came from the check, so the writer has not been called yet. Were it called
    // first, the deck could change on a request that is then refused.
    EXPECT_TRUE(buttonUpdates.empty());

    const std::string id = origin->request(
        "client.update_button",
        JSONObject{{"buttonId", "hello"}, {"updates", JSONObject{{"checked", true}, {"transactionId", "t1"}}}});
    EXPECT_EQ(resultOf(origin->response(id)), success("hello"));
    const JSONObject own = origin->notification("event.button_updated");
    // Getting its own id back lets the phone match the event with the change it asked for.
    EXPECT_EQ(*own.find("transactionId"), JSONValue("t1"));
    const auto kinds = origin->frameKinds();
    EXPECT_LT(std::ranges::find(kinds, "response") - kinds.begin(),
              std::ranges::find(kinds, "event.button_updated") - kinds.begin())
        << "the answer comes before the publication";
    // The id means nothing to other phones, so the key is absent altogether rather than present
    // with an empty value.
    EXPECT_EQ(other->notification("event.button_updated").find("transactionId"), nullptr);
    ASSERT_EQ(buttonUpdates.size(), 1u);
    EXPECT_EQ(buttonUpdates[0].second.checked, true);

    // This update passes the check and fails in the write, the one failure the check cannot
    // foresee. The expected code and text are taken from the error itself, so rewording it does
    // not break the test.
    updateFailure = ConfigError::parseError("bad indentation");
    const ResultDetail detail = updateFailure->resultDetail();
    EXPECT_EQ(resultOf(ask(*origin, "client.update_button",
                           JSONObject{{"buttonId", "hello"}, {"updates", JSONObject{{"checked", false}}}})),
              failure("hello", detail.code, detail.message));
}

TEST_F(PhoneLinkButtonRequestsTest, AGroupUpdateNeedsACollapsedValueAndReachesTheOtherPhones) {
    auto origin = pairedPhone();
    auto other = pairedPhone();
    EXPECT_EQ(
        resultOf(ask(*origin, "client.update_group", JSONObject{{"groupId", "tools"}, {"updates", JSONObject{}}})),
        failure("tools", "invalid_request", "No updates provided"));
    // An update without "collapsed" is refused before the writer is reached.
    EXPECT_TRUE(groupUpdates.empty());
    EXPECT_EQ(resultOf(ask(*origin, "client.update_group",
                           JSONObject{{"groupId", "tools"}, {"updates", JSONObject{{"collapsed", true}}}})),
              success("tools"));
    EXPECT_EQ(other->notification("event.group_updated"), (JSONObject{{"groupId", "tools"}, {"collapsed", true}}));
    // Unlike a button update, a group update is not echoed to the phone that asked; its answer is
    // all it gets. This is looked at after the other phone has received the event, when the
    // publication has already gone out.
    EXPECT_FALSE(origin->hasNotification("event.group_updated"));
    ASSERT_EQ(groupUpdates.size(), 1u);
    EXPECT_EQ(groupUpdates[0].second.collapsed, true);
}

TEST_F(PhoneLinkButtonRequestsTest, UpdatesWaitForAnotherProgramsSaveOfTheDeckBeforeTheyWrite) {
    // Writes into the fixture's own `events`, next to the entries made by the two update handlers.
    SaveWaitingEdits edits(events);
    server->requestServices().editRequestAdapter = &edits;
    auto phone = pairedPhone();
    EXPECT_EQ(resultOf(ask(*phone, "client.update_button",
                           JSONObject{{"buttonId", "hello"}, {"updates", JSONObject{{"checked", true}}}})),
              success("hello"));
    EXPECT_EQ(resultOf(ask(*phone, "client.update_group",
                           JSONObject{{"groupId", "tools"}, {"updates", JSONObject{{"collapsed", true}}}})),
              success("tools"));
    // Each update waits for itself: the wait of the first does not cover the second. A write
    // placed before its wait could collide with the save of the other program.
    EXPECT_EQ(events, (std::vector<std::string>{"waited", "button written", "waited", "group written"}));
    // `edits` ends with this function while the server lives on in the fixture, so the pointer has
    // to be taken back first.
    server->requestServices().editRequestAdapter = nullptr;
}

TEST_F(PhoneLinkButtonRequestsTest, TranscriptsAreSavedAndDeletedOnDiskAndEveryPhoneHearsOfIt) {
    auto phone = pairedPhone();
    auto other = pairedPhone();
    // The layout on disk is one folder for each button and one file for each timestamp, below
    // "transcriptions" in the home folder.
    const QString file = home.filePath("transcriptions/hello/20260131-080500.md");
    EXPECT_EQ(resultOf(ask(*phone, "client.save_transcription",
                           JSONObject{{"text", "Buy milk"}, {"buttonId", "hello"}, {"timestamp", "20260131-080500"}})),
              success("hello"));
    EXPECT_TRUE(QFile::exists(file));
    // The phone that saved is told as well, not just the others, since the event carries the new
    // state of the button's transcripts.
    for (TestPhone* each : {phone.get(), other.get()}) {
        const JSONObject updated = each->notification("event.transcriptions_updated");
        EXPECT_EQ(*updated.find("buttonId"), JSONValue("hello"));
    }

    EXPECT_EQ(resultOf(ask(*phone, "client.delete_transcription",
                           JSONObject{{"buttonId", "hello"}, {"timestamp", "20260131-080500"}})),
              success("hello"));
    EXPECT_FALSE(QFile::exists(file));
    // Taking the event of the deletion leaves none waiting on this phone. Otherwise the check at
    // the end of the test would find this one and not show whether the last save sent its own.
    other->notification("event.transcriptions_updated");

    // From here on files can still be written but the history cannot be read back. The save is
    // reported as a success, and no event follows because there is no history to put into it.
    transcriptions.historyReadable = false;
    EXPECT_EQ(resultOf(ask(*phone, "client.save_transcription",
                           JSONObject{{"text", "x"}, {"buttonId", "hello"}, {"timestamp", "20260131-080501"}})),
              success("hello"));
    EXPECT_FALSE(other->hasNotification("event.transcriptions_updated"));
}

TEST_F(PhoneLinkButtonRequestsTest, TranscriptsNeedADeckButtonAndATimestampOfTheSavedForm) {
    auto phone = pairedPhone();
    // Returns the unwrapped result, as every case here is an answer with "success" false and not a
    // protocol error.
    auto save = [&](const std::string& buttonId, const std::string& timestamp) {
        return resultOf(ask(*phone, "client.save_transcription",
                            JSONObject{{"text", "t"}, {"buttonId", buttonId}, {"timestamp", timestamp}}));
    };
    // The timestamp is well formed, so the unknown button is the only thing left to refuse. The
    // message names the id that was sent.
    EXPECT_EQ(save("nobody", "20260131-080500"),
              failure("nobody", "transcription_save_failed", "Failed to save: the deck has no button 'nobody'"));
    EXPECT_EQ(resultOf(ask(*phone, "client.delete_transcription",
                           JSONObject{{"buttonId", "nobody"}, {"timestamp", "20260131-080500"}})),
              failure("nobody", "transcription_delete_failed", "Failed to delete: the deck has no button 'nobody'"));
    // A line break and "key: value" would otherwise add to the transcript's front matter.
    EXPECT_EQ(save("hello", "20260131-080500\"\nextra: \"x"),
              failure("hello", "transcription_save_failed",
                      "Failed to save: the timestamp is not of the form yyyyMMdd-HHmmss"));
    // None of the refused requests may leave even an empty folder behind. This has to be checked
    // here, because the next step creates "transcriptions" itself.
    EXPECT_FALSE(QDir(home.filePath("transcriptions")).exists());

    // A failure of the file system names the file from the home folder.
    home.writeFile("transcriptions/hello", "a file where the button's folder belongs");
    // The plain file stands where the button's folder should be made, so a valid id and timestamp
    // still fail, this time on disk.
    const std::string message = save("hello", "20260131-080500").find("error")->find("message")->asString();
    EXPECT_TRUE(message.starts_with("Failed to save: Could not ")) << message;
    // The path is shown from "~", and the next check makes sure the full path of the home folder,
    // which can contain a user name, does not appear in the message.
    EXPECT_NE(message.find(" ~/transcriptions/hello"), std::string::npos) << message;
    EXPECT_EQ(message.find(home.path().toStdString()), std::string::npos) << message;
}

TEST_F(PhoneLinkButtonRequestsTest, IdsThatAreNotOnePathComponentWriteAndDeleteNothing) {
    auto phone = pairedPhone();
    // The bait lies beside "transcriptions", where a path that climbs out would land. From
    // "transcriptions", "../keep" with "x" leads to "keep/x.md", and "hello" with "../../keep/x"
    // leads to the same file.
    QDir(home.path()).mkpath("keep");
    QFile keep(home.filePath("keep/x.md"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // The first pair climbs out through the button id, the second through the timestamp. The other
    // two try ".." alone and an id with a slash in it.
    for (const auto& [buttonId, timestamp] : std::vector<std::pair<std::string, std::string>>{
             {"../keep", "x"}, {"hello", "../../keep/x"}, {"..", "1"}, {"a/b", "1"}}) {
        const JSONObject saved =
            resultOf(ask(*phone, "client.save_transcription",
                         JSONObject{{"text", "t"}, {"buttonId", buttonId}, {"timestamp", timestamp}}));
        EXPECT_EQ(*saved.find("success"), JSONValue(false)) << buttonId << " " << timestamp;
        EXPECT_EQ(*saved.find("error")->find("code"), JSONValue("transcription_save_failed"));
        // Deleting is tried with the same pair straight after saving, because either request could
        // reach the file outside if only the other one were checked.
        const JSONObject deleted = resultOf(
            ask(*phone, "client.delete_transcription", JSONObject{{"buttonId", buttonId}, {"timestamp", timestamp}}));
        EXPECT_EQ(*deleted.find("error")->find("code"), JSONValue("transcription_delete_failed"));
    }
    // The file is still there, so no deletion got through, and the missing folder checked next
    // shows that no save got as far as making one.
    EXPECT_TRUE(keep.exists());
    EXPECT_FALSE(QDir(home.filePath("transcriptions")).exists());
}

}  // namespace
}  // namespace corvane::host_test
