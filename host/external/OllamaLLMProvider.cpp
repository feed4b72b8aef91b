/*
 * Answers a conversation through a server's /api/chat endpoint. complete() checks the base URL,
 * flattens the turns into a JSON body and leaves sending and reading to the shared
 * LLMRequestProcedure, which calls back into ollamaFormat for the wording, the reply paths and the
 * meaning of transport failures. The URL is worked out anew for each request, so a bad one shows
 * up there and not at construction.
 */
#include "host/external/OllamaLLMProvider.h"

#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcOllamaLLM, "corvane.OllamaLLM")

constexpr std::string_view notRunningHint = "Ollama is not running. Start it with: ollama serve";

// The chat endpoint under the base URL. A base URL written with a trailing "/" gets no
// second one, which the server would not route. Absent when the text is no absolute URL
// with a host.
std::optional<QUrl> chatEndpoint(const std::string& baseURL) {
    // The loop takes off a whole run of slashes, so a base ending in "//" also gets a single one
    // before "api".
    QString base = QString::fromStdString(baseURL);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QUrl url(base + QStringLiteral("/api/chat"), QUrl::StrictMode);
    // The host test catches what the others let through: "box:8080" reads as scheme "box" with a
    // path and no host. An empty base leaves just "/api/chat", which is relative.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    return url;
}

// "content" is the turn's texts run together with no separator; "images" is there only when
// the turn has images, as base64 texts without their media types.
nlohmann::ordered_json messageObject(LLMMessage& message, JSONRequestBody& body) {
    // Texts "a" and "b" become "ab". A turn without parts is still sent, with an empty content
    // string.
    std::string text;
    auto images = nlohmann::ordered_json::array();
    for (LLMContent& part : message.content) {
        if (const auto* textPart = std::get_if<LLMContent::Text>(&part.value)) {
            text += textPart->text;
        } else {
            // The image bytes are given up to the body here, which is why the message is taken by
            // non-const reference and is not to be read again afterwards.
            images.push_back(body.base64Text(std::move(std::get<LLMContent::Image>(part.value).data)));
        }
    }
    nlohmann::ordered_json object = {{"role", codec::rawText(message.role)}, {"content", std::move(text)}};
    if (!images.empty()) object["images"] = std::move(images);
    return object;
}

JSONRequestBody ollamaRequestBody(std::vector<LLMMessage> messages, const std::string& model, std::int64_t maxTokens,
                                  double temperature) {
    JSONRequestBody body;
    auto turns = nlohmann::ordered_json::array();
    // The turns are built with the same body object that later receives them through setValue,
    // since base64Text is called on it for their images.
    for (LLMMessage& message : messages) turns.push_back(messageObject(message, body));
    body.setValue({{"model", model},
                   {"messages", std::move(turns)},
                   {"stream", false},
                   {"options", {{"num_predict", maxTokens}, {"temperature", temperature}}}});
    return body;
}

// A refused or lost connection becomes ProviderUnavailable, whose description is the message
// alone, so the user reads the hint without a prefix. The other kinds become a NetworkError and
// get the general connection advice.
LLMFailure transportFailure(const HttpTransportError& error) {
    switch (error.kind) {
        case HttpTransportError::Kind::cannotConnectToHost:
        case HttpTransportError::Kind::networkConnectionLost:
            return LLMError::providerUnavailable(std::string(notRunningHint));
        default: return LLMError::networkError(error.description);
    }
}

// The rules are plain function pointers in Format, so these lambdas must stay without captures.
// The constructor copies the whole table into its procedure.
const LLMRequestProcedure::Format ollamaFormat{
    .logSending = [](const std::string& model,
                     std::int64_t) { qCInfo(lcOllamaLLM, "Sending request to Ollama (%s)", model.c_str()); },
    .transportFailure = transportFailure,
    .invalidResponseText = "Invalid response from Ollama",
    .answerText =
        [](const nlohmann::json& reply) {
            // objectAt gives null when "message" is missing, and textAt turns that null into an
            // absent text.
            return LLMRequestProcedure::textAt(LLMRequestProcedure::objectAt(reply, "message"), "content");
        },
    .missingTextMessage = "Missing message.content in response",
    .tokenCounts =
        [](const nlohmann::json& reply) {
            // The counts sit at the top level of the reply, so the reply itself is the object
            // searched; each may be absent without the other.
            return LLMRequestProcedure::TokenCounts{LLMRequestProcedure::integerAt(&reply, "prompt_eval_count"),
                                                    LLMRequestProcedure::integerAt(&reply, "eval_count")};
        },
    .logResponse = [](const LLMResponse&,
                      std::size_t characters) { qCInfo(lcOllamaLLM, "Ollama response: %zu chars", characters); },
    .logAPIError =
        [](int statusCode, const std::string& bodyText) {
            qCCritical(lcOllamaLLM, "Ollama error %d: %s", statusCode, bodyText.c_str());
        },
};

}  // namespace

OllamaLLMProvider::OllamaLLMProvider(std::optional<std::string> baseURL, HttpClient& http)
    : baseURL_(baseURL.value_or(defaultBaseURL)), procedure_(ollamaFormat, http) {}

QCoro::Task<LLMResult> OllamaLLMProvider::complete(std::vector<LLMMessage> messages, std::string model,
                                                   std::int64_t maxTokens, double temperature) const {
    const std::optional<QUrl> endpoint = chatEndpoint(baseURL_);
    if (!endpoint) co_return std::unexpected(LLMError::providerUnavailable("Invalid Ollama URL: " + baseURL_));
    // Has to come before perform(), because the body reads the model name that is moved away
    // there.
    auto body = ollamaRequestBody(std::move(messages), model, maxTokens, temperature);
    HttpRequest request;
    request.url = *endpoint;
    request.headers.emplace_back("Content-Type", "application/json");
    co_return co_await procedure_.perform(std::move(request), std::move(body), std::move(model), maxTokens);
}

}  // namespace corvane
