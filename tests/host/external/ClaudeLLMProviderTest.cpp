#include "host/external/ClaudeLLMProvider.h"
#include "tests/host/external/LLMClientFixture.h"
#include "tests/host/support/LogCapture.h"

namespace corvane::host_test {
namespace {

using Role = LLMMessage::Role;
using nlohmann::json;

class ClaudeLLMProviderTest : public LLMClientFixture {
protected:
    ClaudeLLMProvider provider{"sk-ant-123", http, server.url()};

    ClaudeLLMProviderTest() { answer(200, R"({"content":[{"type":"text","text":"ok"}]})"); }
};

TEST_F(ClaudeLLMProviderTest, PostsTheConversationWithTheSystemTextApart) {
    const LLMResult result =
        complete(provider,
                 {turn(Role::system, {text("Be brief.")}), turn(Role::user, {text("What is this?"), jpeg()}),
                  turn(Role::assistant, {text("A photo.")})},
                 "claude-x", 512, 0.7);
    ASSERT_TRUE(result) << result.error().describe();

    const FakeHttpRequest& request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/messages");
    EXPECT_EQ(request.header("x-api-key"), "sk-ant-123");
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("authorization"), "");
    EXPECT_EQ(sentBody(), json::parse(R"({
        "model": "claude-x", "max_tokens": 512, "temperature": 0.7, "system": "Be brief.",
        "messages": [
            {"role": "user", "content": [
                {"type": "text", "text": "What is this?"},
                {"type": "image", "source": {"type": "base64", "media_type": "image/jpeg", "data": "/9j/AH/+"}}]},
            {"role": "assistant", "content": [{"type": "text", "text": "A photo."}]}]})"));
}

TEST_F(ClaudeLLMProviderTest, OnlyTheLastSystemTurnCountsAndItsTextsJoinByLines) {
    struct Case {
        std::vector<LLMMessage> messages;
        std::optional<std::string> system;
    };
    const std::vector<Case> cases = {
        {{turn(Role::system, {text("first")}), turn(Role::system, {text("a"), jpeg(), text("b")}),
          turn(Role::user, {text("q")})},
         "a\nb"},
        {{turn(Role::system, {jpeg()}), turn(Role::user, {text("q")})}, ""},
        {{turn(Role::user, {text("q")})}, std::nullopt},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        ASSERT_TRUE(complete(provider, c.messages));
        const json body = sentBody();
        EXPECT_EQ(body["messages"], json::parse(R"([{"role": "user", "content": [{"type": "text", "text": "q"}]}])"));
        if (c.system) {
            EXPECT_EQ(body.value("system", json()), *c.system);
        } else {
            EXPECT_FALSE(body.contains("system"));
        }
    }
}

TEST_F(ClaudeLLMProviderTest, AnEmptyTurnIsSentWithAnEmptyContentList) {
    ASSERT_TRUE(complete(provider, {turn(Role::user, {})}));
    EXPECT_EQ(sentBody()["messages"], json::parse(R"([{"role": "user", "content": []}])"));
}

TEST_F(ClaudeLLMProviderTest, ReadsTheFirstContentTextAndTheUsageCounts) {
    LogCapture log;
    answer(200, R"({"content":[{"type":"text","text":"  Two lines\nof answer "},{"type":"text","text":"more"}],
                    "usage":{"input_tokens":12,"output_tokens":7}})");
    EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}), (LLMResponse{"  Two lines\nof answer ", 12, 7}));
    EXPECT_EQ(log.messages("ClaudeLLM"),
              (std::vector<QString>{"Sending request to Claude (test-model, maxTokens: 256)",
                                    "Claude response: 22 chars, input: 12, output: 7 tokens"}));
}

TEST_F(ClaudeLLMProviderTest, CountsThatAreMissingOrNotIntegersStayAbsent) {
    LogCapture log;
    answer(200, R"({"content":[{"text":"é!"}],"usage":{"input_tokens":5}})");
    EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}), (LLMResponse{"é!", 5, std::nullopt}));
    EXPECT_TRUE(log.contains("Claude response: 2 chars, input: 5, output: 0 tokens"));

    for (const char* usage :
         {R"("usage":{"input_tokens":5.5,"output_tokens":"7"})", R"("usage":[1,2])", R"("other":1)"}) {
        answer(200, QByteArray(R"({"content":[{"text":"a"}],)") + usage + "}");
        EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}), (LLMResponse{"a", std::nullopt, std::nullopt}))
            << usage;
    }
}

TEST_F(ClaudeLLMProviderTest, AReplyWithoutAFirstContentTextIsMissingIt) {
    for (const char* reply : {R"({"content":[],"usage":{"input_tokens":1,"output_tokens":2}})",
                              R"({"content":[{"text":42}]})", R"({"content":[{"type":"tool_use"}]})",
                              R"({"content":[{"text":"a"},"b"]})", R"({"content":{"text":"a"}})", R"({})"}) {
        answer(200, reply);
        EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}).error(),
                  LLMFailure(LLMError::responseParsingFailed("Missing content[0].text in response")))
            << reply;
    }
}

}  // namespace
}  // namespace corvane::host_test
