/*
 * Checks the OpenAI chat client against a fake server: the shape of the posted messages, the
 * refusal of empty turns, and the reading of the first choice and the token counts. Tests send
 * turns through the fixture's complete, then compare the recorded request, the result or the log.
 * A valid reply is installed beforehand, so tests about the request need not set one.
 */
#include "host/external/OpenAILLMProvider.h"
#include "tests/host/external/LLMClientFixture.h"
#include "tests/host/support/LogCapture.h"

namespace corvane::host_test {
namespace {

using Role = LLMMessage::Role;
using nlohmann::json;

// The key is set here so that the authorization header can be compared in full. The server comes
// from the base class and is therefore ready when the client asks for its URL.
class OpenAILLMProviderTest : public LLMClientFixture {
protected:
    OpenAILLMProvider provider{"sk-proj-456", http, server.url()};

    OpenAILLMProviderTest() { answer(200, R"({"choices":[{"message":{"role":"assistant","content":"ok"}}]})"); }
};

// A turn with exactly one text is sent as a plain string instead of a list with one part. The
// system turn stays in the message list, in its place before the others.
TEST_F(OpenAILLMProviderTest, PostsEveryTurnWithSingleTextsAsPlainStrings) {
    const LLMResult result = complete(provider,
                                      {turn(Role::system, {text("Be brief.")}), turn(Role::user, {text("Hi")}),
                                       turn(Role::assistant, {text("Hello.")})},
                                      "gpt-x", 300, 1.0);
    ASSERT_TRUE(result) << result.error().describe();

    const FakeHttpRequest& request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_EQ(request.header("authorization"), "Bearer sk-proj-456");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(sentBody(), json::parse(R"({
        "model": "gpt-x", "max_tokens": 300, "temperature": 1.0,
        "messages": [{"role": "system", "content": "Be brief."}, {"role": "user", "content": "Hi"},
                     {"role": "assistant", "content": "Hello."}]})"));
}

// One image alone is enough for the list form, and so are two texts. Texts are not joined and an
// empty one is kept, so the parts match the turn one for one. Images travel as data URLs, with the
// media type in front of the base64 text.
TEST_F(OpenAILLMProviderTest, TurnsWithImagesOrSeveralPartsAreSentAsPartLists) {
    ASSERT_TRUE(complete(provider, {turn(Role::user, {text("What is this?"), jpeg()}), turn(Role::user, {jpeg()}),
                                    turn(Role::user, {text("a"), text("")})}));
    EXPECT_EQ(sentBody()["messages"], json::parse(R"([
        {"role": "user", "content": [{"type": "text", "text": "What is this?"},
                                     {"type": "image_url", "image_url": {"url": "data:image/jpeg;base64,/9j/AH/+"}}]},
        {"role": "user", "content": [{"type": "image_url", "image_url": {"url": "data:image/jpeg;base64,/9j/AH/+"}}]},
        {"role": "user", "content": [{"type": "text", "text": "a"}, {"type": "text", "text": ""}]}])"));
}

// One empty turn fails the whole request, even though the system turn before it is fine. It is
// found while the body is being built, hence no connection.
TEST_F(OpenAILLMProviderTest, AnEmptyTurnFailsBeforeAnythingIsSent) {
    const LLMResult result = complete(provider, {turn(Role::system, {text("Be brief.")}), turn(Role::user, {})});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().describe(), "Failed to parse LLM response: Empty content array in message");
    EXPECT_EQ(server.connectionCount(), 0);
}

// Further choices are ignored. The answer is not trimmed: "Answer\n" keeps its line end and is
// logged as 7 characters.
TEST_F(OpenAILLMProviderTest, ReadsTheFirstChoiceAndTheUsageCounts) {
    LogCapture log;
    answer(200, R"({"choices":[{"message":{"content":"Answer\n"}},{"message":{"content":"other"}}],
                    "usage":{"prompt_tokens":30,"completion_tokens":4}})");
    EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}, "gpt-x", 64), (LLMResponse{"Answer\n", 30, 4}));
    EXPECT_EQ(log.messages("OpenAILLM"),
              (std::vector<QString>{"Sending request to OpenAI (gpt-x, maxTokens: 64)",
                                    "OpenAI response: 7 chars, input: 30, output: 4 tokens"}));

    // Without a usage object the counts are nullopt, not 0, and the answer is still accepted.
    answer(200, R"({"choices":[{"message":{"content":"a"}}]})");
    EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}), (LLMResponse{"a", std::nullopt, std::nullopt}));
}

TEST_F(OpenAILLMProviderTest, AReplyWithoutAFirstChoiceTextIsMissingIt) {
    // The last reply has a usable first choice, yet it is refused because the list also holds a
    // number: every element must be an object. The others lack the text through an empty list, a
    // null, a message that is no object, or no message.
    for (const char* reply :
         {R"({"choices":[]})", R"({"choices":[{"message":{"content":null}}]})", R"({"choices":[{"message":"text"}]})",
          R"({"choices":[{"text":"a"}]})", R"({"choices":[{"message":{"content":"a"}}, 1]})"}) {
        answer(200, reply);
        EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}).error(),
                  LLMFailure(LLMError::responseParsingFailed("Missing choices[0].message.content in response")))
            << reply;
    }
}

}  // namespace
}  // namespace corvane::host_test
