/*
 * Checks the messages a server sends, in their three written forms: flat JSON with a type tag, the
 * result of an RPC response, and the params of an event notification. One table compares the flat
 * form and decodes it again, further tests derive the RPC forms from the same messages, and the
 * last covers tolerated and faulty input. Decks get a test of their own, because their access keys
 * must not appear in any of the three forms, and such a message therefore does not decode to the
 * deck it was made from.
 */
#include "core/protocol/ServerMessage.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "core/protocol/RPCNotification.h"
#include "core/protocol/RPCResponse.h"

#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using S = ServerMessage;

// Only id and label are set. The icon keeps its default and is still written, which is why the
// expected texts contain "icon":"".
ButtonConfig button(std::string id, std::string label) {
    ButtonConfig b;
    b.id = std::move(id);
    b.label = std::move(label);
    return b;
}

// A deck whose "ai" block holds access keys for both the model and the speech output.
Config deckWithSecrets() {
    // Both keys start with "sk-", so a single search for that prefix finds either of them in the
    // output.
    auto value = parseJSON(R"({"version":1,"grid":{"columns":3},
        "ai":{"llm":{"provider":"anthropic","model":"m","apiKey":"sk-secret"},"tts":{"provider":"openai","apiKey":"sk-tts"}},
        "pages":[{"id":"main","buttons":[{"id":"b1","label":"One"}]}]})");
    // This function returns a value, and the ASSERT macros work only in functions returning void,
    // so EXPECT is used here.
    EXPECT_TRUE(value);
    auto deck = codec::decodeJSON<Config>(*value);
    EXPECT_TRUE(deck) << deck.error().describe();
    return *deck;
}

TEST(ServerMessageTest, EncodesEachCaseWithItsTagAndKeys) {
    // An optional field is written when it is set, not when its value is non-empty: no warnings
    // leaves the key out, while an empty list gives "warnings":[]. Likewise a totalCount of 0 is
    // written and an unset one is not. Plain lists, such as the apps in dock_data, are written
    // even when empty.
    const std::pair<ServerMessage, const char*> cases[] = {
        {S{S::Pong{}}, R"({"type":"pong"})"},
        {S{S::Result{"b1", true}}, R"({"type":"result","buttonId":"b1","success":true})"},
        {S{S::Result{"b1", true, std::nullopt, std::vector<ResultDetail>{}}},
         R"({"type":"result","buttonId":"b1","success":true,"warnings":[]})"},
        {S{S::Result{"b1", false, ResultDetail{"accessibility_denied", "Allow access."},
                     std::vector<ResultDetail>{{"slow", "Took long."}}}},
         R"({"type":"result","buttonId":"b1","success":false,"error":{"code":"accessibility_denied","message":"Allow access."},"warnings":[{"code":"slow","message":"Took long."}]})"},
        {S{S::AuthChallenge{"n0nce"}}, R"({"type":"auth_challenge","nonce":"n0nce"})"},
        {S{S::AuthResult{false, "Invalid pairing code"}},
         R"({"type":"auth_result","success":false,"error":"Invalid pairing code"})"},
        {S{S::AuthResult{true}}, R"({"type":"auth_result","success":true})"},
        {S{S::ButtonUpdated{button("b1", "On"), "t7"}},
         R"({"type":"button_updated","button":{"id":"b1","label":"On","icon":""},"transactionId":"t7"})"},
        {S{S::ConfigDiff{ConfigDiff::empty()}}, R"({"type":"config_diff","diff":{"schemaVersion":1}})"},
        {S{S::GroupUpdated{"g1", true}}, R"({"type":"group_updated","groupId":"g1","collapsed":true})"},
        {S{S::ProductLookup{"4006381333931", std::nullopt, "Product not found"}},
         R"({"type":"product_lookup","barcode":"4006381333931","error":"Product not found"})"},
        {S{S::ContextUpdate{MacContext{.frontmostApp = "com.apple.Terminal", .vpnActive = false}}},
         R"({"type":"context_update","context":{"frontmostApp":"com.apple.Terminal","vpnActive":false}})"},
        {S{S::TranscriptionsUpdated{"b1", TranscriptionData{"b1"}}},
         R"({"type":"transcriptions_updated","buttonId":"b1","data":{"buttonId":"b1","entries":[]}})"},
        {S{S::PageContent{"main", ConfigPage{.id = "main"}}},
         R"({"type":"page_content","pageId":"main","page":{"id":"main","buttons":[]}})"},
        {S{S::GroupContent{"p", "g", {}, true}},
         R"({"type":"group_content","pageId":"p","groupId":"g","buttons":[],"hasMore":true})"},
        {S{S::GroupContent{"p", "g", {}, false, 0}},
         R"({"type":"group_content","pageId":"p","groupId":"g","buttons":[],"hasMore":false,"totalCount":0})"},
        {S{S::ChildrenContent{"p", "g", "b", {button("c1", "C")}, true, "20"}},
         R"({"type":"children_content","pageId":"p","groupId":"g","parentButtonId":"b","buttons":[{"id":"c1","label":"C","icon":""}],"hasMore":true,"cursor":"20"})"},
        {S{S::ActionResult{"p", "g", std::nullopt, "merge", true}},
         R"({"type":"action_result","pageId":"p","groupId":"g","actionId":"merge","success":true})"},
        {S{S::ActionResult{"p", "g", "b", "merge", false, "Conflict", RefreshScope::group, button("b", "B")}},
         R"({"type":"action_result","pageId":"p","groupId":"g","buttonId":"b","actionId":"merge","success":false,"message":"Conflict","refresh":"group","updatedButton":{"id":"b","label":"B","icon":""}})"},
        {S{S::DockData{}}, R"({"type":"dock_data","apps":[]})"},
        {S{S::TabsData{}}, R"({"type":"tabs_data","tabs":[]})"},
        {S{S::TabsData{{}, std::map<std::string, std::int64_t>{{"Safari", 3}}}},
         R"({"type":"tabs_data","tabs":[],"counts":{"Safari":3}})"},
        {S{S::VSCodeData{}}, R"({"type":"vscode_data","windows":[]})"},
        {S{S::SpacesData{}}, R"({"type":"spaces_data","spaces":[]})"},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(coding_test::jsonText(message), expected);
        // The round trip runs over the encoded tree. Equality then shows that unset and empty
        // fields remain distinct after decoding, not just in the text.
        auto decoded = ServerMessage::decode(encode(message));
        ASSERT_TRUE(decoded) << decoded.error().describe() << "\n" << expected;
        EXPECT_EQ(*decoded, message) << expected;
    }
}

TEST(ServerMessageTest, TravelsAsResultOrEventNotification) {
    // The type tag moves out of the payload: a notification carries it in the method as "event."
    // plus the tag, and a response drops it, leaving the request id to say what is answered. A
    // message without fields gives an empty result object, because a response must have a result,
    // but a notification without params.
    ServerMessage pong{S::Pong{}};
    EXPECT_EQ(coding_test::jsonText(pong.response("7")), R"({"jsonrpc":"2.0","id":"7","result":{}})");
    EXPECT_EQ(coding_test::jsonText(pong.notification()), R"({"jsonrpc":"2.0","method":"event.pong"})");

    ServerMessage result{S::Result{"b1", true, std::nullopt, std::vector<ResultDetail>{}}};
    // The empty warnings list is kept here just as in the flat form.
    EXPECT_EQ(coding_test::jsonText(result.response("r1")),
              R"({"jsonrpc":"2.0","id":"r1","result":{"buttonId":"b1","success":true,"warnings":[]}})");

    ServerMessage diff{
        S::ConfigDiff{ConfigDiff{1, std::vector<PathChange>{{PathOp::remove, "/pages/main/buttons/b1"}}}}};
    EXPECT_EQ(diff.eventMethod(), "event.config_diff");
    EXPECT_EQ(
        coding_test::jsonText(diff.notification()),
        R"({"jsonrpc":"2.0","method":"event.config_diff","params":{"diff":{"schemaVersion":1,"changes":[{"op":"remove","path":"/pages/main/buttons/b1"}]}}})");

    ServerMessage auth{S::AuthResult{false, "Locked"}};
    EXPECT_EQ(coding_test::jsonText(auth.notification()),
              R"({"jsonrpc":"2.0","method":"event.auth_result","params":{"success":false,"error":"Locked"}})");
}

TEST(ServerMessageTest, WholeDecksGoOutWithoutAccessKeys) {
    Config deck = deckWithSecrets();
    // Without this precondition the searches for keys below would pass on a deck that never had
    // one.
    ASSERT_TRUE(deck.ai && deck.ai->hasSecrets());
    // The deck's own encoding keeps the keys, since the deck file needs them. For the two deck
    // messages they must therefore be removed on the way through ServerMessage, and text made by
    // encodeJSON must not be sent in their place.
    ASSERT_NE(coding_test::jsonText(codec::encodeJSON(deck)).find("sk-secret"),
              std::string::npos);  // the deck file's form
    const ServerMessage messages[] = {S{S::Config{deck}}, S{S::ConfigUpdated{deck}},
                                      S{S::Manifest{deck.buildManifest()}},
                                      S{S::ManifestUpdated{deck.buildManifest()}}};
    for (const ServerMessage& message : messages) {
        std::string flat = coding_test::jsonText(message);
        std::string notification = coding_test::jsonText(message.notification());
        std::string response = coding_test::jsonText(message.response("1"));
        // Each form is searched separately, so a route that encoded the deck by itself would be
        // noticed.
        for (const std::string* text : {&flat, &notification, &response}) {
            // The member name catches a key that is written empty, and the prefix catches a value
            // that ends up under another name. The provider must still be there, which shows that
            // the block was stripped of its keys and not dropped altogether.
            EXPECT_EQ(text->find("apiKey"), std::string::npos) << *text;
            EXPECT_EQ(text->find("sk-"), std::string::npos) << *text;
            EXPECT_NE(text->find(R"("provider":"anthropic")"), std::string::npos) << *text;
        }
    }
    // Both messages carry the same deck, so only the method tells the receiver which one it got.
    EXPECT_EQ(S{S::Config{deck}}.notification().method, "event.config");
    EXPECT_EQ(S{S::ConfigUpdated{deck}}.notification().method, "event.config_updated");

    // The phone reads the deck back whole, the keys aside.
    auto decoded = ServerMessage::decode(encode(S{S::Config{deck}}));
    ASSERT_TRUE(decoded) << decoded.error().describe();
    // The expected deck differs from the sent one only in its ai block, which is replaced by the
    // form that phoneAI returns. A loss anywhere else in the deck would fail the comparison.
    Config expected = deck;
    expected.ai = deck.phoneAI();
    EXPECT_EQ(*decoded, (S{S::Config{expected}}));
}

TEST(ServerMessageTest, Decoding) {
    // The second alternative is the full text of describe(), which joins the kind of fault, its
    // path and its description; a fault at the top level shows <root> as its path.
    struct Case {
        const char* flat;
        std::variant<ServerMessage, std::string> expected;
    };
    // Type tags must match exactly, so the camel-case manifestUpdated is unknown. Otherwise
    // decoding is lenient: the null totalCount becomes an unset one and the extra member x is
    // ignored. An optional field that is present must still be valid, so a text for error or an
    // unknown refresh scope fails the whole message.
    const Case cases[] = {
        {R"({"type":"auth_result","success":false})", S{S::AuthResult{false}}},
        {R"({"type":"auth_result"})", "key not found at <root>: No value associated with key 'success'."},
        {R"({"type":"manifestUpdated"})", "Unknown message type: \"manifestUpdated\""},
        {R"({"type":"group_content","pageId":"p","groupId":"g","buttons":[],"hasMore":false,"totalCount":null,"x":1})",
         S{S::GroupContent{"p", "g", {}, false}}},
        {R"({"type":"result","buttonId":"b","success":true,"error":"text"})",
         "type mismatch at error: Expected to decode Mapping but found a string instead."},
        {R"({"type":"action_result","pageId":"p","groupId":"g","actionId":"a","success":true,"refresh":"all"})",
         "data corrupted at refresh: Cannot initialize RefreshScope from invalid String value all"},
        {R"({"success":true})", "key not found at <root>: No value associated with key 'type'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flat);
        auto decoded = ServerMessage::decode(*parseJSON(c.flat));
        if (const auto* message = std::get_if<ServerMessage>(&c.expected)) {
            ASSERT_TRUE(decoded) << decoded.error().describe();
            EXPECT_EQ(*decoded, *message);
        } else {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().describe(), std::get<std::string>(c.expected));
        }
    }
}

}  // namespace
}  // namespace corvane
