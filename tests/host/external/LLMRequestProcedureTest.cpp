// The request procedure as all three model clients follow it: statuses, replies that are not
// JSON objects, time-outs and dropped connections, and the API key kept out of every text.

#include "host/external/ClaudeLLMProvider.h"
#include "host/external/OllamaLLMProvider.h"
#include "host/external/OpenAILLMProvider.h"
#include "tests/host/external/LLMClientFixture.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/UploadWatch.h"

#include <cmath>
#include <functional>
#include <memory>

namespace corvane::host_test {
namespace {

using namespace std::chrono_literals;

// One constant serves as the configured key and as the text the fake server echoes, so the
// redaction test searches for exactly what the client was given.
constexpr const char* apiKey = "sk-test-5f1e9c";

// What differs between the clients, so that one set of tests can run over all of them. The client
// is made by a function because the cases are built before a test's server and HTTP client exist.
struct ClientCase {
    std::string name;
    std::function<std::unique_ptr<LLMProvider>(FakeHttpServer&, HttpClient&)> make;
    QString logCategory;
    // The start of the client's error line, before the status.
    QString errorLine;
    // What a transport failure becomes.
    std::function<std::string(const HttpTransportError&)> transportDescription;
};

// For clients that hand a transport failure on as it is: the description gets no prefix or advice.
std::string passedOn(const HttpTransportError& error) { return error.description; }

ClientCase claude() {
    return {"Claude",
            [](FakeHttpServer& server, HttpClient& http) {
                return std::make_unique<ClaudeLLMProvider>(apiKey, http, server.url());
            },
            "ClaudeLLM", "Claude API error ", passedOn};
}

ClientCase openAI() {
    return {"OpenAI",
            [](FakeHttpServer& server, HttpClient& http) {
                return std::make_unique<OpenAILLMProvider>(apiKey, http, server.url());
            },
            "OpenAILLM", "OpenAI API error ", passedOn};
}

// This client takes no API key and wants its base address as a string. It also rewords transport
// failures, which the other two pass on.
ClientCase ollama() {
    return {"Ollama",
            [](FakeHttpServer& server, HttpClient& http) {
                return std::make_unique<OllamaLLMProvider>(server.baseAddress().toStdString(), http);
            },
            "OllamaLLM", "Ollama error ",
            [](const HttpTransportError& error) {
                // Only a lost connection is read as a server that is not running. Another kind is
                // wrapped, so a time-out becomes "Network error: The request timed out. Check your
                // internet connection."
                if (error.kind == HttpTransportError::Kind::networkConnectionLost) {
                    return std::string("Ollama is not running. Start it with: ollama serve");
                }
                return LLMError::networkError(error.description).describe();
            }};
}

class LLMRequestProcedureTest : public LLMClientFixture, public ::testing::WithParamInterface<ClientCase> {
protected:
    // The server and the HTTP client belong to the base class, so they are already constructed
    // when this initializer uses them.
    std::unique_ptr<LLMProvider> provider = GetParam().make(server, http);

    // Sends one user turn with the fixture's default model, token limit and temperature, for tests
    // that care only about the reply.
    LLMResult ask() { return complete(*provider, {turn(LLMMessage::Role::user, {text("Hi")})}); }
};

// 201 is among the statuses because only 200 counts as success, not the whole 2xx range. The body
// goes unchanged into both the error and the log.
TEST_P(LLMRequestProcedureTest, AnyStatusButOKIsAnAPIErrorWithTheBodyText) {
    LogCapture log;
    for (int status : {201, 400, 503}) {
        answer(status, "{\"error\":\"overloaded\"}");
        const LLMResult result = ask();
        ASSERT_FALSE(result) << status;
        EXPECT_EQ(result.error(), LLMFailure(LLMError::apiError(status, "{\"error\":\"overloaded\"}")));
        EXPECT_EQ(result.error().describe(), "API error (" + std::to_string(status) + "): {\"error\":\"overloaded\"}");
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        // The error line has to be the last one logged for the request. For the Claude case and
        // status 503 it reads: Claude API error 503: {"error":"overloaded"}.
        EXPECT_EQ(lines.back().type, QtCriticalMsg);
        EXPECT_EQ(lines.back().category, GetParam().logCategory);
        EXPECT_EQ(lines.back().message,
                  GetParam().errorLine + QString::number(status) + ": {\"error\":\"overloaded\"}");
    }
}

// 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it. The whole body is then
// replaced by "Unknown error"; the readable rest is not salvaged.
TEST_P(LLMRequestProcedureTest, AnErrorBodyThatIsNotUTF8ReadsUnknownError) {
    answer(500, QByteArray("\xC3\x28 broken", 9));
    EXPECT_EQ(ask().error(), LLMFailure(LLMError::apiError(500, "Unknown error")));
}

// Two failures are kept apart: a body that does not parse gives the JSON reader's error, while
// valid JSON of another type than object gives the client's own "Invalid JSON response".
TEST_P(LLMRequestProcedureTest, AnOKReplyMustBeAJSONObject) {
    answer(200, "not json");
    const LLMResult notJSON = ask();
    ASSERT_FALSE(notJSON);
    // The JSON reader's own error, not one of the client's.
    EXPECT_TRUE(std::holds_alternative<LLMFailure::JSONError>(notJSON.error().cause));
    EXPECT_FALSE(notJSON.error().describe().empty());

    for (const QByteArray body : {"[{\"text\":\"hi\"}]", "\"hi\"", "42", "null"}) {
        answer(200, body);
        EXPECT_EQ(ask().error(), LLMFailure(LLMError::responseParsingFailed("Invalid JSON response"))) << body.data();
    }
}

TEST_P(LLMRequestProcedureTest, ABodyTheJSONWriterRefusesIsNotSent) {
    // Each pair spoils one input: JSON has no form for NaN, and the second prompt is not valid
    // UTF-8.
    const std::vector<std::pair<std::string, double>> cases = {{"Hi", std::nan("")}, {"\xC3\x28", 0.5}};
    for (const auto& [prompt, temperature] : cases) {
        const LLMResult result =
            run(provider->complete({turn(LLMMessage::Role::user, {text(prompt)})}, "m", 10, temperature));
        ASSERT_FALSE(result);
        EXPECT_TRUE(std::holds_alternative<LLMFailure::JSONError>(result.error().cause));
    }
    // The body must be written before a connection is opened, so a refused one leaves no trace at
    // the server.
    EXPECT_EQ(server.connectionCount(), 0);
}

// Time is simulated, so the 120 seconds pass in two steps: at 119 the task must still be pending,
// and one more second must end it.
TEST_P(LLMRequestProcedureTest, TimesOutAfter120SecondsWithoutAReply) {
    server.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::stalled(); });
    auto task = provider->complete({turn(LLMMessage::Role::user, {text("Hi")})}, "m", 10, 0.5);
    UploadWatch upload(http.network());
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    // Upload progress restarts the time-out. Were the clock moved before the request had been sent
    // completely, the 120 seconds would count from a later moment and the last step would not
    // reach the limit.
    ASSERT_TRUE(upload.waitUntilSent()) << "the time-out counts from the last progress";
    clock.advance(119s);
    // Gives a time-out that fired too early the chance to reach the task; without running events
    // the check below could pass for the wrong reason.
    processEventsFor(20ms);
    EXPECT_FALSE(task.isReady());

    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
    const LLMResult result = run(std::move(task));
    ASSERT_FALSE(result);
    // The same transport failure is turned into the text this client gives it, so the expectation
    // follows the parameter.
    EXPECT_EQ(result.error().describe(),
              GetParam().transportDescription({HttpTransportError::Kind::timedOut, "The request timed out"}));
}

// The connection is lost after the request arrived. For Ollama this yields the hint to start the
// server, for the others the plain transport text.
TEST_P(LLMRequestProcedureTest, ADroppedConnectionIsATransportFailure) {
    server.setHandler([](const FakeHttpRequest&) { return FakeHttpReply::dropped(); });
    const LLMResult result = ask();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().describe(),
              GetParam().transportDescription(
                  {HttpTransportError::Kind::networkConnectionLost, "The network connection was lost"}));
    // No retry: the request may have reached the model.
    EXPECT_EQ(server.requests().size(), 1u);
}

// The generator puts the client's name into the test's name in place of an index. GoogleTest
// requires such names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Clients, LLMRequestProcedureTest, ::testing::Values(claude(), openAI(), ollama()),
                         [](const auto& info) { return info.param.name; });

using LLMKeyedClientTest = LLMRequestProcedureTest;

// The alias gives these tests a suite name of their own, so they can be instantiated for the
// clients with a key only. The first reply repeats the key as a server might when rejecting it,
// and it must come out as [redacted].
TEST_P(LLMKeyedClientTest, TheAPIKeyReachesNoLogLineAndNoErrorText) {
    LogCapture log;
    answer(401, QByteArray("{\"error\":\"Incorrect API key provided: ") + apiKey + "\"}");
    const LLMResult rejected = ask();
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error().describe(), "API error (401): {\"error\":\"Incorrect API key provided: [redacted]\"}");

    // The key stands unquoted, which makes the body invalid JSON. A parser's message that quotes
    // its input could carry the key into the error text.
    answer(200, QByteArray("{\"echo\": ") + apiKey + "}");
    const LLMResult unreadable = ask();
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().describe().find(apiKey), std::string::npos);

    // Guards the next check, which an empty log would pass without proving anything.
    EXPECT_FALSE(log.lines().empty());
    EXPECT_FALSE(log.contains(QString::fromLatin1(apiKey)));
}

// Ollama is left out because it is constructed without a key.
INSTANTIATE_TEST_SUITE_P(Clients, LLMKeyedClientTest, ::testing::Values(claude(), openAI()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::host_test
