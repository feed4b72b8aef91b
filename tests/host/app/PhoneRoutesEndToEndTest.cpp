// A phone's requests over a real WebSocket on 127.0.0.1 against the host as the program wires
// it: presses, button updates, edits, transcripts and discovery.

#include "core/codec/Coding.h"
#include "core/editing/EditOperation.h"
#include "core/protocol/ApplyEditsParams.h"
#include "host/actions/InjectionError.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/app/HostAppFixture.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/TestPhone.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::errorOf;
using host_test::FakeHttpReply;
using host_test::FakeHttpRequest;
using host_test::resultOf;
using host_test::TestPhone;

// Pressed buttons of every kind the host runs, the AI model and the REST endpoint on the fake
// server, and a discovered group of the paging test provider.
QString deckServedBy(const host_test::FakeHttpServer& web) {
    // The single arg() call fills both "%1" marks, so the model and the REST hook use the same
    // fake server. The page index 0 used in the tests is "home", and a test that adds a page
    // relies on "pages" being the last block.
    return QStringLiteral(
               "ai:\n  llm:\n    provider: ollama\n    model: test-model\n    baseURL: %1\n"
               "discovery:\n  providers:\n    - type: test-pagination\n      targetPage: home\n"
               "pages:\n  - id: home\n    buttons:\n"
               "      - id: hello\n        label: Hello\n        prompt: Hi there\n"
               "      - id: ask\n        action: ai\n        prompt: Summarise\n        output: inject\n"
               "      - id: lamp\n        action: toggle\n        checked: false\n"
               "      - id: call\n        action: restApi\n        httpMethod: POST\n        httpURL: %1/hook\n"
               "        httpBody: '{\"on\": true}'\n")
        .arg(web.baseAddress());
}

// Each test starts with a running app, a paired phone and the discovered group already on the
// page. Requests go through the phone, and results are read from the app's state, the deck file,
// the clipboard and the fake server.
class PhoneRoutesEndToEndTest : public host_test::HostAppFixture {
protected:
    void SetUp() override {
        web.setHandler([](const FakeHttpRequest& request) {
            // The chat path gets a finished answer in the form Ollama uses; every other request,
            // the REST hook included, gets an empty object.
            if (request.path() == "/api/chat")
                return FakeHttpReply::json(200, R"({"message":{"content":"The answer"},"done":true})");
            return FakeHttpReply::json(200, "{}");
        });
        // Has to come before makeApp(), which is where the pointer is followed. From here on the
        // app's HTTP requests really travel to the fake server.
        httpClient = &network;
        writeDeckOnAFreePort(deckServedBy(web));
        app = makeApp();
        start(*app);
        // start() also returns when the listener has failed, so this stops the setup before a
        // phone tries to connect.
        ASSERT_TRUE(app->phoneLink().server().isRunning());
        phone = pairedPhone(*app);
        // Discovery finishes after the deck has loaded. Without this wait a test that compares
        // pages could take the group's late arrival for the change it is looking for.
        ASSERT_TRUE(host_test::waitUntil([&] { return groupsOn(0) == 1; })) << "the discovered group follows the load";
    }

    // Counts only the groups that stand directly on the page. The index follows the deck's order
    // and is not checked, so the page has to exist.
    long groupsOn(std::size_t page) const {
        const ConfigPage& shown = app->configState().configured()->pages[page];
        return std::ranges::count_if(
            shown.buttons, [](const ButtonItem& item) { return std::holds_alternative<ButtonGroup>(item.value); });
    }

    // Sends the request and waits for the answer that carries its id, so other frames arriving in
    // between do not disturb it.
    JSONValue ask(std::string_view method, JSONObject params) {
        return phone->response(phone->request(method, std::move(params)));
    }
    // Presses a button after any cooldown has passed.
    JSONObject press(const std::string& buttonId) {
        // The same step also moves the test discovery provider on, which adds an item every 10
        // seconds while it is monitored.
        clock.advance(10s);
        return resultOf(ask("client.execute", JSONObject{{"buttonId", buttonId}}));
    }
    // Asks for the label "Greetings" on the button "hello".
    JSONValue relabelHello() {
        // Built from the core's own types and encoder, so the request has the form the protocol
        // defines and not one written out by hand.
        const ApplyEditsParams edit{
            .editId = "e1",
            .operations = {EditOperation::update(EditTarget{EditItemKind::button, "hello"},
                                                 {{"label", EditFieldValue::text("Greetings")}})}};
        return ask("client.apply_edits", codec::encodeJSON(edit).asObject());
    }
    // Injected text passes through the clipboard, so what lies there after a press is the text the
    // action produced.
    std::optional<QByteArray> pasted() const { return clipboard.data(QString::fromLatin1(Clipboard::plainTextType)); }

    static JSONObject success(std::string buttonId) { return {{"buttonId", std::move(buttonId)}, {"success", true}}; }
    // Searches the configuration the app serves, not the file, and returns a copy that stays valid
    // when the configuration is replaced. Empty when no page has the button.
    std::optional<ButtonConfig> servedButton(std::string_view id) const {
        for (const ConfigPage& page : app->configState().configured()->pages) {
            for (ButtonConfig& button : page.allButtons())
                if (button.id == id) return button;
        }
        return std::nullopt;
    }

    // These four are destroyed in reverse order: the phone, the app, then the client and the
    // server the app talks to. The base class's simulated devices go after all of them.
    host_test::FakeHttpServer web;
    QtHttpClient network{clock};
    std::unique_ptr<CorvaneHostApp> app;
    std::unique_ptr<TestPhone> phone;
};

TEST_F(PhoneRoutesEndToEndTest, PressesRunTheirActionsAndAFailureAnswersItsError) {
    EXPECT_EQ(press("hello"), success("hello"));
    EXPECT_EQ(pasted(), "Hi there");

    // Without leave to post key events, a typing press fails before anything is typed.
    keys.setTrusted(false);
    // The expected code and message come from the same error type and reason the host uses, so the
    // test checks that they reach the phone unchanged without fixing the wording.
    const ResultDetail denied = InjectionError::accessibilityDenied(keys.unavailableReason()).resultDetail();
    EXPECT_EQ(press("hello"), (JSONObject{{"buttonId", "hello"},
                                          {"success", false},
                                          {"error", JSONObject{{"code", denied.code}, {"message", denied.message}}}}));
    // The failure also stays readable on the service after the phone has had its answer.
    EXPECT_EQ(app->textInjectionService().error(), InjectionError::accessibilityDenied(keys.unavailableReason()));
}

TEST_F(PhoneRoutesEndToEndTest, AIAndRestPressesReachTheirServices) {
    EXPECT_EQ(press("ask"), success("ask"));
    // The fake server keeps its requests in order over the whole test, so the model's call is the
    // first and the REST call below the second.
    ASSERT_EQ(web.requests().size(), 1u);
    EXPECT_EQ(web.requests()[0].path(), "/api/chat");
    EXPECT_TRUE(web.requests()[0].body.contains("Summarise"));
    // The deck sets "output: inject" for this button, so the model's answer is put in like typed
    // text.
    EXPECT_EQ(pasted(), "The answer");

    EXPECT_EQ(press("call"), success("call"));
    ASSERT_EQ(web.requests().size(), 2u);
    EXPECT_EQ(web.requests()[1].method, "POST");
    EXPECT_EQ(web.requests()[1].path(), "/hook");
    // The body arrives exactly as the deck has it, spacing included.
    EXPECT_EQ(web.requests()[1].body, R"({"on": true})");
}

TEST_F(PhoneRoutesEndToEndTest, AButtonUpdateIsWrittenToTheDeckAndPublishedAfterTheAnswer) {
    // An unknown button is answered with a normal result that says success is false, not with a
    // protocol error.
    EXPECT_EQ(resultOf(ask("client.update_button",
                           JSONObject{{"buttonId", "missing"}, {"updates", JSONObject{{"checked", true}}}})),
              (JSONObject{{"buttonId", "missing"},
                          {"success", false},
                          {"error", JSONObject{{"code", "button_not_found"}, {"message", "Button not found"}}}}));

    const std::string id = phone->request(
        "client.update_button",
        JSONObject{{"buttonId", "lamp"}, {"updates", JSONObject{{"checked", true}, {"transactionId", "t1"}}}});
    EXPECT_EQ(resultOf(phone->response(id)), success("lamp"));
    // The id sent with the update comes back in the event, which lets a phone recognise its own
    // change.
    EXPECT_EQ(*phone->notification("event.button_updated").find("transactionId"), JSONValue("t1"));
    const auto kinds = phone->frameKinds();
    EXPECT_LT(std::ranges::find(kinds, "response") - kinds.begin(),
              std::ranges::find(kinds, "event.button_updated") - kinds.begin());
    // Both copies are checked: the file, which outlasts the app, and the configuration served to
    // phones.
    EXPECT_TRUE(home.readFile(".corvane/buttons.yaml").contains("checked: true"));
    EXPECT_EQ(servedButton("lamp")->checked, true);
}

TEST_F(PhoneRoutesEndToEndTest, AnEditIsAppliedToTheDeckFile) {
    resultOf(relabelHello());
    // The edit has to reach the deck on disk as well as the served configuration checked next.
    EXPECT_TRUE(home.readFile(".corvane/buttons.yaml").contains("label: Greetings"));
    EXPECT_EQ(servedButton("hello")->label, "Greetings");
}

class HostedServiceEndToEndTest : public PhoneRoutesEndToEndTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, because the app is made and started there.
        qputenv(profileVariable, "hosted_service");
        PhoneRoutesEndToEndTest::SetUp();
    }
    // The variable belongs to the process; left set, it would put the apps of later tests into
    // this profile too.
    void TearDown() override { qunsetenv(profileVariable); }

    static constexpr const char* profileVariable = "CORVANE_DEPLOYMENT_PROFILE";
};

TEST_F(HostedServiceEndToEndTest, AHostThatOnlyRendersTheDeckRefusesEdits) {
    // Read after the setup, since the deck contains a port chosen for this run. The file must be
    // the same byte for byte after the refusal.
    const QByteArray deck = home.readFile(".corvane/buttons.yaml");
    // Here the refusal is a protocol error, and its data names the reason in a form a phone can
    // act on.
    EXPECT_EQ(*errorOf(relabelHello()).find("data"), JSONValue(JSONObject{{"domainCode", "editing_unavailable"}}));
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), deck);
}

TEST_F(PhoneRoutesEndToEndTest, TranscriptsAreSavedAndDeletedInTheDecksFolder) {
    // Transcripts are kept in a folder named after the button, next to the deck.
    const QDir folder(home.filePath(".corvane/transcriptions/hello"));
    EXPECT_EQ(resultOf(ask("client.save_transcription",
                           JSONObject{{"text", "Buy milk"}, {"buttonId", "hello"}, {"timestamp", "20260131-080500"}})),
              success("hello"));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 1);
    // The deletion names the transcript by the same button and timestamp it was saved with; no
    // file name passes between phone and host.
    EXPECT_EQ(resultOf(ask("client.delete_transcription",
                           JSONObject{{"buttonId", "hello"}, {"timestamp", "20260131-080500"}})),
              success("hello"));
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty());
}

TEST_F(PhoneRoutesEndToEndTest, ADiscoveredGroupIsPagedToItsEnd) {
    const DiscoveredEntries& groups = app->configService().discoveryGroupsSnapshot().at("home");
    // Checked before the first entry is used below.
    ASSERT_EQ(groups.size(), 1u);
    const std::string groupId = std::get<ButtonGroup>(groups[0].value).id;
    // The buttons that came with the group count as the first page, so the total is these plus
    // everything fetched afterwards.
    std::size_t fetched = std::get<ButtonGroup>(groups[0].value).buttons.size();
    bool hasMore = true;
    // The request carries no position: the host remembers how far the group has been read. The
    // limit of 10 rounds ends the loop if the host never reports the end.
    for (int page = 0; hasMore && page < 10; ++page) {
        const JSONObject more =
            resultOf(ask("client.request_group_content", JSONObject{{"pageId", "home"}, {"groupId", groupId}}));
        fetched += more.find("buttons")->asArray().size();
        // An answer without the field ends the loop as if there were no more.
        hasMore = more.find("hasMore")->boolValue().value_or(false);
    }
    EXPECT_FALSE(hasMore);
    // An exact total, so a page delivered twice or left out would fail here.
    EXPECT_EQ(fetched, 75u);
}

TEST_F(PhoneRoutesEndToEndTest, PushedDiscoveryChangesReachTheDeck) {
    const ConfigPage before = app->configState().configured()->pages[0];
    // The test provider grows by one item every 10 s while it is monitored; the coordinator
    // discovers it again once the changes have settled.
    clock.advance(10s);
    // A second step of its own, because the settling time begins only with the change that the
    // first step brought about.
    clock.advance(DiscoveryCoordinator::debounceInterval);
    EXPECT_TRUE(host_test::waitUntil([&] { return app->configState().configured()->pages[0] != before; }));
    // Either message will do: the host may send just the difference or the whole deck.
    EXPECT_TRUE(host_test::waitUntil([&] {
        return phone->hasNotification("event.config_diff") || phone->hasNotification("event.manifest");
    })) << "the phones hear of it";
}

TEST_F(PhoneRoutesEndToEndTest, AFullReloadWithAnotherDiscoveryBlockMovesThePushesAlong) {
    // Starts from the file on disk to keep the port chosen in SetUp.
    QByteArray deck = home.readFile(".corvane/buttons.yaml");
    deck.replace("targetPage: home", "targetPage: work");
    // The appended lines continue the list under "pages", which ends the file, so "work" becomes
    // the page with index 1.
    home.writeFile(".corvane/buttons.yaml", deck + "  - id: work\n    buttons:\n      - id: w1\n");
    app->configService().reloadConfig();
    ASSERT_TRUE(host_test::waitUntil([&] { return groupsOn(1) == 1; }));
    // Taken only after the group has appeared on the new page; taken earlier, that arrival itself
    // would pass for a push.
    const ConfigPage before = app->configState().configured()->pages[1];

    clock.advance(10s);
    clock.advance(DiscoveryCoordinator::debounceInterval);
    EXPECT_TRUE(host_test::waitUntil([&] { return app->configState().configured()->pages[1] != before; }))
        << "the new entry's push arrived";
    // The group has to leave the old page when its provider's target moves, or the deck would show
    // it twice.
    EXPECT_EQ(groupsOn(0), 0) << "the old entry is no longer heard";
}

}  // namespace
}  // namespace corvane
