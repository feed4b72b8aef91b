/*
 * Checks the Ollama client against a fake server: the request it posts, how it reads replies, and
 * how it treats its base URL. Each test sends turns through the fixture's complete and compares
 * the result, the recorded request or the captured log. The constructor installs a valid reply, so
 * tests set their own only when the reply matters. Some tests build a second client with another
 * base URL and leave the fixture's one unused.
 */
#include "host/external/OllamaLLMProvider.h"
#include "tests/host/external/LLMClientFixture.h"
#include "tests/host/support/LogCapture.h"

#include <QtNetwork/QTcpServer>

namespace corvane::host_test {
namespace {

using Role = LLMMessage::Role;
using nlohmann::json;

// Passed to providerUnavailable as the complete message, since that error adds no words of its
// own.
constexpr const char* notRunning = "Ollama is not running. Start it with: ollama serve";

class OllamaLLMProviderTest : public LLMClientFixture {
protected:
    OllamaLLMProvider provider{server.baseAddress().toStdString(), http};

    // Later calls to answer replace this reply, so a test may go through several replies in turn.
    OllamaLLMProviderTest() { answer(200, R"({"message":{"role":"assistant","content":"ok"},"done":true})"); }

    // A port on 127.0.0.1 that nothing listens on.
    static quint16 closedPort() {
        QTcpServer listener;
        // Port 0 lets the system choose a free port. The listener is closed again before the
        // number is returned, so that a connection to it is refused.
        listener.listen(QHostAddress::LocalHost, 0);
        const quint16 port = listener.serverPort();
        listener.close();
        return port;
    }
};

// The texts of a turn are joined without a separator ("Look" and " here" give "Look here"), and
// its images go into a separate list in their order, as bare base64 without a data URL prefix. A
// turn without content is still sent, with an empty string.
TEST_F(OllamaLLMProviderTest, PostsEachTurnAsOneTextWithItsImagesApart) {
    const LLMResult result = complete(
        provider,
        {turn(Role::system, {text("Be brief.")}), turn(Role::user, {text("Look"), jpeg(), text(" here"), jpeg()}),
         turn(Role::assistant, {}), turn(Role::user, {jpeg()})},
        "llama-x", 128, 0.5);
    ASSERT_TRUE(result) << result.error().describe();

    const FakeHttpRequest& request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/chat");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("authorization"), "");
    EXPECT_EQ(sentBody(), json::parse(R"({
        "model": "llama-x", "stream": false, "options": {"num_predict": 128, "temperature": 0.5},
        "messages": [
            {"role": "system", "content": "Be brief."},
            {"role": "user", "content": "Look here", "images": ["/9j/AH/+", "/9j/AH/+"]},
            {"role": "assistant", "content": ""},
            {"role": "user", "content": "", "images": ["/9j/AH/+"]}]})"));
}

// prompt_eval_count becomes the input count and eval_count the output count. The log tells only
// the length of the answer, 5 for "Sure.", and not its text.
TEST_F(OllamaLLMProviderTest, ReadsTheMessageContentAndTheTopLevelCounts) {
    LogCapture log;
    answer(200, R"({"message":{"content":"Sure."},"prompt_eval_count":40,"eval_count":3})");
    EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}, "llama-x"), (LLMResponse{"Sure.", 40, 3}));
    EXPECT_EQ(log.messages("OllamaLLM"),
              (std::vector<QString>{"Sending request to Ollama (llama-x)", "Ollama response: 5 chars"}));

    // An empty answer is a valid one, and missing counts stay nullopt rather than becoming 0.
    answer(200, R"({"message":{"content":""}})");
    EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}), (LLMResponse{"", std::nullopt, std::nullopt}));

    // Content of the wrong type, a message that is no object and a missing message all end in the
    // same error.
    for (const char* reply : {R"({"message":{"content":7}})", R"({"message":"a"})", R"({"response":"a"})"}) {
        answer(200, reply);
        EXPECT_EQ(complete(provider, {turn(Role::user, {text("q")})}).error(),
                  LLMFailure(LLMError::responseParsingFailed("Missing message.content in response")))
            << reply;
    }
}

// A refused connection gives the same hint as a dropped one. As a server that is not running is an
// ordinary state here, no critical line may be logged, unlike for an error status.
TEST_F(OllamaLLMProviderTest, AServerThatIsNotRunningGetsTheHintAndNoErrorLine) {
    LogCapture log;
    const OllamaLLMProvider closed("http://127.0.0.1:" + std::to_string(closedPort()), http);
    EXPECT_EQ(complete(closed, {turn(Role::user, {text("q")})}).error(),
              LLMFailure(LLMError::providerUnavailable(notRunning)));
    for (const auto& line : log.lines()) EXPECT_NE(line.type, QtCriticalMsg) << line.message.toStdString();
}

// The getter returns the URL as it was given, while the request path is joined without a doubled
// slash: /api/chat, not //api/chat.
TEST_F(OllamaLLMProviderTest, ABaseURLEndingInASlashReachesTheSameEndpoint) {
    const OllamaLLMProvider slashed(server.baseAddress().toStdString() + "/", http);
    EXPECT_EQ(slashed.baseURL(), server.baseAddress().toStdString() + "/");
    ASSERT_TRUE(complete(slashed, {turn(Role::user, {text("q")})}));
    EXPECT_EQ(onlyRequest().target, "/api/chat");
}

TEST_F(OllamaLLMProviderTest, ABaseURLThatIsNoURLFailsBeforeAnythingIsSent) {
    // Each fails in its own way: empty, "localhost" read as a scheme, a space inside the host, and
    // a path with no host. The error repeats the given text so the user can find the mistake.
    for (const std::string baseURL : {"", "localhost:11434", "http://exa mple:11434", "/api"}) {
        const OllamaLLMProvider invalid(baseURL, http);
        EXPECT_EQ(complete(invalid, {turn(Role::user, {text("q")})}).error(),
                  LLMFailure(LLMError::providerUnavailable("Invalid Ollama URL: " + baseURL)))
            << baseURL;
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

// Only a missing base URL selects the default; an empty string counts as given and is rejected as
// invalid.
TEST_F(OllamaLLMProviderTest, WithoutABaseURLItAsksTheLocalDefaultPort) {
    EXPECT_EQ(OllamaLLMProvider(std::nullopt, http).baseURL(), "http://127.0.0.1:11434");
}

}  // namespace
}  // namespace corvane::host_test
