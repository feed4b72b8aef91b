// Discovery and edit requests end to end, over a fake discovery service and a fake deck editor.

#include "core/protocol/EditRejectionError.h"
#include "tests/host/config/TestDecks.h"
#include "tests/host/server/PhoneLinkFixture.h"

#include <limits>

namespace corvane::host_test {
namespace {

// Stands in for the discovery service with fixed answers. Only the group "repos" is known to the
// two fetch methods; for other ids they return nullopt, which lets a test see how the server
// answers when the service has nothing. Limits and actions are recorded, so a test can check what
// the server passed on as well as what it replied.
class FakeDiscovery final : public DiscoveryRequests {
public:
    QCoro::Task<std::optional<GroupItems>> fetchMoreForGroup(std::string groupId) override {
        if (groupId != "repos") co_return std::nullopt;
        // The last field is left empty on purpose: the reply must then carry no total at all.
        co_return GroupItems{{button("repo-21")}, true, std::nullopt};
    }
    QCoro::Task<std::optional<ChildItems>> fetchChildrenForItem(std::string groupId, std::string buttonId,
                                                                std::optional<std::string> cursor,
                                                                std::int64_t limit) override {
        // Recorded before the group check, so a request for an unknown group still leaves an entry
        // in the list.
        childLimits.push_back(limit);
        if (groupId != "repos") co_return std::nullopt;
        // The new cursor is built from the one received, "c1" giving "c1next", which shows that
        // the phone's cursor reached the service and that the service's own came back. Without a
        // cursor it is plain "next".
        co_return ChildItems{{button(buttonId + "-child")}, true, cursor.value_or("") + "next"};
    }
    QCoro::Task<ActionResult> executeActionForItem(std::string groupId, std::optional<std::string> buttonId,
                                                   std::string actionId,
                                                   std::optional<std::map<std::string, ActionValue>> context) override {
        actions.push_back({groupId, buttonId, actionId, context});
        // Success depends on the action id alone, so "close" succeeds for whatever group and
        // button are named.
        co_return ActionResult{actionId == "close", "Done: " + actionId, RefreshScope::group};
    }

    struct Action {
        std::string groupId;
        std::optional<std::string> buttonId;
        std::string actionId;
        std::optional<std::map<std::string, ActionValue>> context;
        // Needed for comparing the whole vector of recorded actions in one expectation.
        bool operator==(const Action&) const = default;
    };
    std::vector<std::int64_t> childLimits;
    std::vector<Action> actions;
};

// Stands in for the deck editor. The edit id of a request selects the outcome and its operations
// are ignored, so a test picks a success or a refusal just by naming it.
class FakeEditor final : public EditRequestHandling {
public:
    QCoro::Task<> applyEdits(ApplyEditsParams params, QUuid origin, Answer answer) override {
        origins.push_back(origin);
        // The outcome is delivered through the callback, before the coroutine finishes; the task
        // itself carries no value.
        answer(outcomeOf(params));
        co_return;
    }
    // An id without a branch of its own, such as "e1", falls through to a success that changed
    // nothing and lists no pages.
    static Outcome outcomeOf(const ApplyEditsParams& params) {
        if (params.editId == "refused") return std::unexpected(EditRejection::checkFailed(std::nullopt));
        if (params.editId == "missing")
            return std::unexpected(EditRejection::targetMissing(EditItemKind::button, "b9"));
        if (params.editId == "changed") return ApplyEditsResult{true, {page("home", {button("b1")})}, ConfigManifest{}};
        if (params.editId == "unwritable") {
            ButtonConfig timed = button("timed");
            // JSON has no way to write NaN, so this result is a valid success in memory that fails
            // only when it is turned into text.
            timed.silenceTimeout = std::numeric_limits<double>::quiet_NaN();
            return ApplyEditsResult{true, {page("home", {timed})}, ConfigManifest{}};
        }
        return ApplyEditsResult{false, {}, ConfigManifest{}};
    }
    QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData() override {
        co_return EditPickerDataResult{{dockApp("com.example.editor")}, {}};
    }
    std::vector<QUuid> origins;
};

class PhoneLinkDiscoveryEditTest : public PhoneLinkFixture {
protected:
    // The base constructor has already built the server, so it only has to be started here. If
    // starting fails, the fatal assertion keeps the test body from running.
    void SetUp() override { startServer(); }
    // Sends one request and returns the response that belongs to it, still in its envelope;
    // callers unwrap it with resultOf or errorOf, depending on which they expect.
    JSONValue ask(TestPhone& phone, std::string_view method, JSONObject params = {}) {
        return phone.response(phone.request(method, std::move(params)));
    }

    FakeDiscovery discovery;
    FakeEditor editor;
};

TEST_F(PhoneLinkDiscoveryEditTest, DiscoveryRequestsAreForwardedAndAnsweredWithTheirPlace) {
    // Installed on a server that is already running, but before a phone sends any request that
    // needs it.
    server->requestServices().discoveryService = &discovery;
    auto phone = pairedPhone();
    const JSONObject more =
        resultOf(ask(*phone, "client.request_group_content", JSONObject{{"pageId", "home"}, {"groupId", "repos"}}));
    EXPECT_EQ(*more.find("hasMore"), JSONValue(true));
    EXPECT_EQ(more.find("totalCount"), nullptr);
    EXPECT_EQ(*more.find("buttons")->asArray()[0].find("id"), JSONValue("repo-21"));
    // A group the service doesn't know is no error: the reply is a success with an empty list and
    // nothing more to fetch, and it repeats the page and group ids of the request.
    EXPECT_EQ(resultOf(ask(*phone, "client.request_group_content", JSONObject{{"pageId", "p"}, {"groupId", "other"}})),
              (JSONObject{{"pageId", "p"}, {"groupId", "other"}, {"buttons", JSONArray{}}, {"hasMore", false}}));

    const JSONObject children = resultOf(
        ask(*phone, "client.request_children",
            JSONObject{
                {"pageId", "home"}, {"groupId", "repos"}, {"buttonId", "repo-1"}, {"cursor", "c1"}, {"limit", 500}}));
    EXPECT_EQ(*children.find("parentButtonId"), JSONValue("repo-1"));
    EXPECT_EQ(*children.find("cursor"), JSONValue("c1next"));
    EXPECT_EQ(*children.find("buttons")->asArray()[0].find("id"), JSONValue("repo-1-child"));
    EXPECT_EQ(resultOf(ask(*phone, "client.request_children",
                           JSONObject{{"pageId", "home"}, {"groupId", "none"}, {"buttonId", "b"}})),
              (JSONObject{{"pageId", "home"},
                          {"groupId", "none"},
                          {"parentButtonId", "b"},
                          {"buttons", JSONArray{}},
                          {"hasMore", false}}));
    // Both calls arrive with 20: the first asked for 500 and was cut down, the second named no
    // limit and got the same number as its default.
    EXPECT_EQ(discovery.childLimits, (std::vector<std::int64_t>{20, 20}));

    EXPECT_EQ(resultOf(ask(
                  *phone, "client.execute_action",
                  JSONObject{{"pageId", "home"},
                             {"groupId", "repos"},
                             {"buttonId", "repo-1"},
                             {"actionId", "close"},
                             {"context", JSONObject{{"reason", JSONObject{{"type", "string"}, {"value", "done"}}}}}})),
              (JSONObject{{"pageId", "home"},
                          {"groupId", "repos"},
                          {"buttonId", "repo-1"},
                          {"actionId", "close"},
                          {"success", true},
                          {"message", "Done: close"},
                          {"refresh", "group"}}));
    // The typed JSON value {"type": "string", "value": "done"} has become a string ActionValue.
    // The page id is absent because the service isn't given it; it appears only in the reply.
    EXPECT_EQ(discovery.actions, (std::vector<FakeDiscovery::Action>{
                                     {"repos", "repo-1", "close", {{{"reason", ActionValue::string("done")}}}}}));
}

TEST_F(PhoneLinkDiscoveryEditTest, EditOutcomesBecomeTheResultOrARefusalError) {
    server->requestServices().editRequestAdapter = &editor;
    auto phone = pairedPhone();
    const JSONObject applied =
        resultOf(ask(*phone, "client.apply_edits", JSONObject{{"editId", "e1"}, {"operations", JSONArray{}}}));
    EXPECT_EQ(*applied.find("changed"), JSONValue(false));
    ASSERT_EQ(editor.origins.size(), 1u);
    // One phone is connected, so the first recipient is the sender, and the editor must have been
    // given that connection's id as the origin of the edit.
    EXPECT_EQ(editor.origins[0], server->configRecipients().at(0).id);
    // A change's answer is written while the write is made lasting.
    const JSONObject changed =
        resultOf(ask(*phone, "client.apply_edits", JSONObject{{"editId", "changed"}, {"operations", JSONArray{}}}));
    EXPECT_EQ(*changed.find("changed"), JSONValue(true));
    ASSERT_EQ(changed.find("pages")->asArray().size(), 1u);
    EXPECT_EQ(*changed.find("pages")->asArray()[0].find("id"), JSONValue("home"));

    // Sends an edit whose id makes the fake editor refuse, and returns the error object of the
    // response.
    const auto refusal = [&](std::string editId) {
        return errorOf(
            ask(*phone, "client.apply_edits", JSONObject{{"editId", std::move(editId)}, {"operations", JSONArray{}}}));
    };
    const JSONObject withoutTarget = refusal("refused");
    EXPECT_EQ(*withoutTarget.find("code"), JSONValue(-32030));
    EXPECT_EQ(*withoutTarget.find("message"), JSONValue(EditRejection::checkFailed(std::nullopt).message));
    // This rejection has no details, so the key is left out rather than sent as null. The
    // "missing" case below has the target "b9" and sends it as details.
    EXPECT_EQ(*withoutTarget.find("data"), JSONValue(JSONObject{{"domainCode", "check_failed"}}));
    EXPECT_EQ(*refusal("missing").find("data"),
              JSONValue(JSONObject{{"domainCode", "target_missing"}, {"details", "b9"}}));

    const JSONObject picker = resultOf(ask(*phone, "client.edit_picker_data"));
    EXPECT_EQ(*picker.find("dockApps")->asArray()[0].find("id"), JSONValue("com.example.editor"));
}

// The editor reports success here, yet the phone must still get a response to its request: an
// error with JSON-RPC's internal error code, -32603, in place of the result that could not be
// encoded.
TEST_F(PhoneLinkDiscoveryEditTest, ASuccessThatCannotBeWrittenAsJSONIsAnEncodingError) {
    server->requestServices().editRequestAdapter = &editor;
    auto phone = pairedPhone();
    EXPECT_EQ(
        errorOf(ask(*phone, "client.apply_edits", JSONObject{{"editId", "unwritable"}, {"operations", JSONArray{}}})),
        (JSONObject{{"code", -32603},
                    {"message", "Failed to encode RPC response"},
                    {"data", JSONObject{{"domainCode", "rpc_encode_failed"}}}}));
}

}  // namespace
}  // namespace corvane::host_test
