// The phone's requests end to end: deck, page and session requests, the test deck, and the
// answers of the requests whose collaborators the application has not handed over.

#include "core/codec/JSONText.h"
#include "tests/host/server/PhoneLinkFixture.h"
#include "tests/host/support/LogCapture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

// Sends the phone's requests to a started server and compares its answers, mostly whole. Refusals
// take two forms that a test must not mix up: errors with a numeric code, unwrapped by errorOf,
// and ordinary results that say success false, unwrapped by resultOf and compared with what
// failure builds. Tests take a collaborator away by changing requestServices on the running
// server. TestDeckLoadingTest builds on the same helpers with a host in test mode and a callback
// that records which decks it was asked to load.
class PhoneLinkRequestsTest : public PhoneLinkFixture {
protected:
    void SetUp() override { startServer(); }

    // Params default to nullopt rather than an empty object, for methods such as
    // client.resync_state that are asked without any.
    JSONValue ask(TestPhone& phone, std::string_view method, std::optional<JSONObject> params = std::nullopt) {
        return phone.response(phone.request(method, std::move(params)));
    }

    // Builds the result of a refused request, in which the id stands beside a nested error of code
    // and message. It is a result and not an error, so it is compared with resultOf.
    static JSONObject failure(std::string buttonId, std::string code, std::string message) {
        return {{"buttonId", std::move(buttonId)},
                {"success", false},
                {"error", JSONObject{{"code", std::move(code)}, {"message", std::move(message)}}}};
    }
};

TEST_F(PhoneLinkRequestsTest, GetConfigIsAcknowledgedBeforeTheDeckArrives) {
    auto phone = pairedPhone();
    // Pairing has already brought frames, so the order is checked from this count on. With 4
    // earlier frames, the answer is at index 4, the manifest at 5 and the page at 6.
    const auto before = phone->frames().size();
    EXPECT_EQ(resultOf(ask(*phone, "client.get_config")), (JSONObject{{"accepted", true}}));
    // The deck follows the answer; on a busy machine it may not have arrived yet.
    phone->notification("event.page_content");
    const auto kinds = phone->frameKinds();
    // An ASSERT and not an EXPECT, because the three reads below would run past the end of a
    // shorter list.
    ASSERT_GE(kinds.size(), before + 3);
    EXPECT_EQ(kinds[before], "response");
    EXPECT_EQ(kinds[before + 1], "event.manifest");
    EXPECT_EQ(kinds[before + 2], "event.page_content");
}

TEST_F(PhoneLinkRequestsTest, RequestPageAnswersThePageOrPageNotFound) {
    auto phone = pairedPhone();
    const JSONObject page = resultOf(ask(*phone, "client.request_page", JSONObject{{"pageId", "second"}}));
    EXPECT_EQ(*page.find("pageId"), JSONValue("second"));
    EXPECT_EQ(*page.find("page")->find("id"), JSONValue("second"));
    // The details repeat the page id that was asked for, so the phone can tell which page is
    // missing.
    EXPECT_EQ(errorOf(ask(*phone, "client.request_page", JSONObject{{"pageId", "nowhere"}})),
              (JSONObject{{"code", -32020},
                          {"message", "Page not found"},
                          {"data", JSONObject{{"domainCode", "page_not_found"}, {"details", "nowhere"}}}}));
}

TEST_F(PhoneLinkRequestsTest, ResyncStateAnswersTheManifestAndFirstPageOrInvalidState) {
    auto phone = pairedPhone();
    const JSONObject snapshot = resultOf(ask(*phone, "client.resync_state"));
    EXPECT_EQ(snapshot.find("manifest")->find("pages")->asArray().size(), 2u);
    EXPECT_EQ(*snapshot.find("page0")->find("id"), JSONValue("home"));

    // Taken away while the phone stays connected: the next request already finds it gone, so the
    // services must not be remembered from the time of pairing.
    server->requestServices().publicationCoordinator = nullptr;
    EXPECT_EQ(errorOf(ask(*phone, "client.resync_state")),
              (JSONObject{{"code", -32010},
                          {"message", "Config state is unavailable"},
                          {"data", JSONObject{{"domainCode", "invalid_state"}}}}));
}

TEST_F(PhoneLinkRequestsTest, CancelRequestNeverCancels) {
    auto phone = pairedPhone();
    // The third argument sets the request's own id, so this request asks to cancel itself. It is
    // still in flight while it is handled, hence found but not cancellable.
    phone->request("client.cancel_request", JSONObject{{"requestId", "itself"}}, "itself");
    EXPECT_EQ(resultOf(phone->response("itself")),
              (JSONObject{{"canceled", false}, {"reason", "request_not_cancellable"}}));
    // The same id has been answered by now and no longer counts as in flight, so the reason
    // changes to request_not_found.
    EXPECT_EQ(resultOf(ask(*phone, "client.cancel_request", JSONObject{{"requestId", "itself"}})),
              (JSONObject{{"canceled", false}, {"reason", "request_not_found"}}));
}

TEST_F(PhoneLinkRequestsTest, LoadTestConfigOutsideTestModeIsRefusedEvenBeforeAuthentication) {
    // Connected but not paired. The refusal for the missing test mode still comes as a result, not
    // as the -32001 error that other methods give without a session.
    auto phone = connectPhone();
    LogCapture log;
    EXPECT_EQ(resultOf(ask(*phone, "client.load_test_config", JSONObject{{"path", "~/.corvane/x.yaml"}})),
              failure("__testConfig", "test_mode_disabled", "Test mode not enabled"));
    EXPECT_TRUE(log.contains("[SECURITY] loadTestConfig rejected: not in test mode"));
}

class TestDeckLoadingTest : public PhoneLinkRequestsTest {
protected:
    void SetUp() override {
        // The test mode comes from the arguments, so the server is built anew. This has to come
        // before startServer and before the callback is set, which would otherwise go to the
        // server being replaced.
        makeServer({"corvane-host", "--test-mode"});
        startServer();
        home.writeFile(".corvane/decks/test.yaml", "version: 1\n");
        // This folder's name begins with ".corvane", so a check that only compared the start of
        // the path text would let it in.
        home.writeFile(".corvane-other/test.yaml", "version: 1\n");
        home.writeFile("elsewhere/test.yaml", "version: 1\n");
        ASSERT_TRUE(QFile::link(home.filePath("elsewhere"), home.filePath(".corvane/outside")));
        // The path is taken by value so that the coroutine owns its copy. It is recorded before
        // the outcome is chosen, so failed loads show up in loaded too.
        server->requestServices().onLoadTestConfig =
            [this](std::string path) -> QCoro::Task<std::expected<void, ConfigError>> {
            loaded.push_back(path);
            // Stands in for a deck that passes the path check but cannot be loaded; the name alone
            // decides, no file is read.
            if (path.ends_with("broken.yaml")) co_return std::unexpected(ConfigError::fileNotFound());
            co_return std::expected<void, ConfigError>{};
        };
    }

    JSONObject load(TestPhone& phone, const std::string& path) {
        return resultOf(ask(phone, "client.load_test_config", JSONObject{{"path", path}}));
    }

    // The paths as the callback received them, in order. Empty means that no request got past the
    // checks.
    std::vector<std::string> loaded;
};

TEST_F(TestDeckLoadingTest, APathInsideTheDeckFolderIsLoadedResolvedAndPublished) {
    auto phone = pairedPhone();
    auto other = pairedPhone();
    EXPECT_EQ(load(*phone, "~/.corvane/decks/../decks/./test.yaml"),
              (JSONObject{{"buttonId", "__testConfig"}, {"success", true}}));
    // The callback gets the path with its dots and links resolved. The expected path is resolved
    // as well, since the temporary home may itself lie behind a link.
    const QString deck = QFileInfo(home.filePath(".corvane/decks/test.yaml")).canonicalFilePath();
    EXPECT_EQ(loaded, std::vector<std::string>{deck.toStdString()});
    other->notification("event.manifest_updated");  // every authenticated phone gets the deck again

    // The deck folder itself counts as inside, and an absolute path serves as well as one
    // beginning with a tilde.
    EXPECT_EQ(*load(*phone, home.filePath(".corvane").toStdString()).find("success"), JSONValue(true));
    const ConfigError missing = ConfigError::fileNotFound();
    // There is no such file, yet the path is accepted because it lies inside the folder. The code
    // and message of the callback's error reach the phone unchanged.
    EXPECT_EQ(load(*phone, "~/.corvane/broken.yaml"),
              failure("__testConfig", std::string(missing.errorCode()), missing.errorDescription()));
}

TEST_F(TestDeckLoadingTest, PathsLeadingOutOfTheDeckFolderAreRefused) {
    auto phone = pairedPhone();
    LogCapture log;
    const JSONObject refused = failure("__testConfig", "path_rejected", "Path must be within ~/.corvane/");
    // In order: out through a link, out through dots, a sibling folder with the same beginning, an
    // absolute path elsewhere, and a path with neither a tilde nor a root. All get the same
    // answer, which does not tell them apart.
    for (const std::string path : {"~/.corvane/outside/test.yaml", "~/.corvane/../elsewhere/test.yaml",
                                   "~/.corvane-other/test.yaml", "/etc/passwd", "relative/test.yaml"}) {
        EXPECT_EQ(load(*phone, path), refused) << path;
    }
    EXPECT_TRUE(loaded.empty());
    // The log names the path as the phone sent it, tilde included, not the resolved one.
    EXPECT_TRUE(
        log.contains("[SECURITY] loadTestConfig rejected: path outside ~/.corvane/: ~/.corvane/outside/test.yaml"));
}

TEST_F(TestDeckLoadingTest, WithoutTheCallbackTheConfigServiceIsUnavailable) {
    // Empties the callback. The host is in test mode and the path below is a good one, so only the
    // missing service is left to refuse it.
    server->requestServices().onLoadTestConfig = nullptr;
    auto phone = pairedPhone();
    EXPECT_EQ(load(*phone, "~/.corvane/decks/test.yaml"),
              failure("__testConfig", "service_unavailable", "Config service not available"));
}

TEST_F(PhoneLinkRequestsTest, ExecuteChecksTheIdThenFindsNoInjectionService) {
    auto phone = pairedPhone();
    LogCapture log;
    // These ids pass the check, and the missing service is what stops them. A prefix such as
    // "nav-" does not decide alone: nav-button passes here while nav-page is refused below.
    for (const std::string id :
         {"hello", "hidden-button", "member", "com.example.editor", "nav-button", "menu-button"}) {
        EXPECT_EQ(resultOf(ask(*phone, "client.execute", JSONObject{{"buttonId", id}})),
                  failure(id, "service_unavailable", "Injection service not available"))
            << id;
    }
    EXPECT_TRUE(log.contains("Execute: hello"));
    const std::string longId(60, 'x');
    // The refusal comes from the id check, ahead of the missing service. "tools" is used as a
    // group's id by client.update_group, and a group cannot be executed.
    for (const std::string& id : std::vector<std::string>{"nav-page", "menu-sheet", "tools", longId}) {
        EXPECT_EQ(resultOf(ask(*phone, "client.execute", JSONObject{{"buttonId", id}})),
                  failure(id, "invalid_button", "Invalid button"))
            << id;
    }
    // The answer repeats all 60 characters, but the log keeps the first 50: a run of 50 is found
    // and a run of 51 is not.
    EXPECT_TRUE(log.contains(QString::fromStdString("[AUDIT] Invalid buttonId attempted: " + std::string(50, 'x'))));
    EXPECT_FALSE(log.contains(QString::fromStdString(std::string(51, 'x'))));
}

TEST_F(PhoneLinkRequestsTest, RequestsWhoseServicesAreMissingGetTheirUnavailableAnswers) {
    auto phone = pairedPhone();
    EXPECT_EQ(resultOf(ask(*phone, "client.update_button",
                           JSONObject{{"buttonId", "hello"}, {"updates", JSONObject{{"checked", true}}}})),
              failure("hello", "service_unavailable", "Update service not available"));
    // The group's id comes back under the key buttonId, as the answer has the same shape as for a
    // button.
    EXPECT_EQ(resultOf(ask(*phone, "client.update_group",
                           JSONObject{{"groupId", "tools"}, {"updates", JSONObject{{"collapsed", true}}}})),
              failure("tools", "service_unavailable", "Update service not available"));
    EXPECT_EQ(resultOf(ask(*phone, "client.save_transcription",
                           JSONObject{{"text", "t"}, {"buttonId", "hello"}, {"timestamp", "1"}})),
              failure("hello", "service_unavailable", "Config service not available"));
    EXPECT_EQ(
        resultOf(ask(*phone, "client.delete_transcription", JSONObject{{"buttonId", "hello"}, {"timestamp", "1"}})),
        failure("hello", "service_unavailable", "Config service not available"));

    // Requests for content get an empty list with hasMore false instead of a failure.
    EXPECT_EQ(resultOf(ask(*phone, "client.request_group_content", JSONObject{{"pageId", "home"}, {"groupId", "g"}})),
              (JSONObject{{"pageId", "home"}, {"groupId", "g"}, {"buttons", JSONArray{}}, {"hasMore", false}}));
    // The buttonId asked for returns as parentButtonId, and the cursor is not repeated.
    EXPECT_EQ(resultOf(ask(*phone, "client.request_children",
                           JSONObject{{"pageId", "home"}, {"groupId", "g"}, {"buttonId", "b"}, {"cursor", "c"}})),
              (JSONObject{{"pageId", "home"},
                          {"groupId", "g"},
                          {"parentButtonId", "b"},
                          {"buttons", JSONArray{}},
                          {"hasMore", false}}));
    // This refusal has a plain message beside success and no nested error, so failure does not fit
    // it.
    EXPECT_EQ(resultOf(ask(*phone, "client.execute_action",
                           JSONObject{{"pageId", "home"}, {"groupId", "g"}, {"actionId", "open"}})),
              (JSONObject{{"pageId", "home"},
                          {"groupId", "g"},
                          {"actionId", "open"},
                          {"success", false},
                          {"message", "Unknown group"}}));

    // Editing, unlike the requests above, is refused with an error. The whole error is kept so
    // that the second editing method can be held to the same one.
    const JSONObject editingUnavailable =
        errorOf(ask(*phone, "client.apply_edits", JSONObject{{"editId", "e1"}, {"operations", JSONArray{}}}));
    EXPECT_EQ(*editingUnavailable.find("code"), JSONValue(-32030));
    EXPECT_EQ(*editingUnavailable.find("data"), JSONValue(JSONObject{{"domainCode", "editing_unavailable"}}));
    EXPECT_EQ(errorOf(ask(*phone, "client.edit_picker_data")), editingUnavailable);
}

TEST_F(PhoneLinkRequestsTest, ABarcodeFoundInTheCacheIsNamedWithoutALookup) {
    productCache.cache("4006381333931", "Pencil", "api");
    auto phone = pairedPhone();
    EXPECT_EQ(resultOf(ask(*phone, "client.scan_barcode", JSONObject{{"code", "4006381333931"}})),
              (JSONObject{{"barcode", "4006381333931"}, {"productName", "Pencil"}}));
    // Checked before the next scan, so it covers the cached barcode only.
    EXPECT_TRUE(http.requests().empty());
    // An unknown barcode is still a result, with an error text in place of the productName.
    EXPECT_EQ(resultOf(ask(*phone, "client.scan_barcode", JSONObject{{"code", "0000"}})),
              (JSONObject{{"barcode", "0000"}, {"error", "Product not found - button will use barcode as label"}}));
}

TEST_F(PhoneLinkRequestsTest, EveryMethodButPingAndAuthenticateNeedsASession) {
    auto phone = connectPhone();
    // A sample of the methods, each with the params it takes, so that the missing session is what
    // the answer is about. client.load_test_config is left out: outside test mode it answers with
    // a result even before authentication.
    const std::vector<std::pair<std::string, JSONObject>> requests = {
        {"client.execute", {{"buttonId", "hello"}}},
        {"client.request_page", {{"pageId", "home"}}},
        {"client.scan_barcode", {{"code", "1"}}},
        {"client.media_cancel_transfer", {{"transferId", "x"}}},
        {"client.edit_picker_data", {}},
    };
    for (const auto& [method, params] : requests) {
        EXPECT_EQ(*errorOf(ask(*phone, method, params)).find("code"), JSONValue(-32001)) << method;
    }
}

}  // namespace
}  // namespace corvane::host_test
