/*
 * Answers a conversation through the /v1/chat/completions endpoint. complete() builds the JSON
 * body, adds the bearer key and passes both to the shared LLMRequestProcedure, which reads the
 * reply through openAIFormat. The procedure also holds the key, to strip it from reply texts that
 * are logged or returned. A conversation with an empty turn fails while the body is built, so no
 * request is made for it.
 */
#include "host/external/OpenAILLMProvider.h"

#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcOpenAILLM, "corvane.OpenAILLM")

nlohmann::ordered_json openAIContentPart(LLMContent& part, JSONRequestBody& body) {
    if (auto* text = std::get_if<LLMContent::Text>(&part.value)) {
        return {{"type", "text"}, {"text", std::move(text->text)}};
    }
    // The image travels inside the URL field itself: for media type "image/jpeg" the text starts
    // with "data:image/jpeg;base64," and the encoded bytes follow.
    auto& image = std::get<LLMContent::Image>(part.value);
    return {{"type", "image_url"},
            {"image_url", {{"url", body.base64Text(std::move(image.data), "data:" + image.mediaType + ";base64,")}}}};
}

// A turn of exactly one text part is a plain string, any other an array of parts.
nlohmann::ordered_json messageContent(std::vector<LLMContent>& content, JSONRequestBody& body) {
    // Size alone does not decide: a lone image also falls through and becomes an array of one
    // part, while two texts stay two separate parts in their order.
    if (content.size() == 1) {
        if (auto* text = std::get_if<LLMContent::Text>(&content.front().value)) return std::move(text->text);
    }
    auto parts = nlohmann::ordered_json::array();
    for (LLMContent& part : content) parts.push_back(openAIContentPart(part, body));
    return parts;
}

// Fails, before anything is sent, when a turn has no content.
std::expected<JSONRequestBody, LLMFailure> openAIRequestBody(std::vector<LLMMessage> messages, const std::string& model,
                                                             std::int64_t maxTokens, double temperature) {
    JSONRequestBody body;
    auto turns = nlohmann::ordered_json::array();
    for (LLMMessage& message : messages) {
        if (message.content.empty()) {
            return std::unexpected(LLMError::responseParsingFailed("Empty content array in message"));
        }
        // Building the content moves texts and image bytes out of the message, so the turn is
        // spent after this line.
        turns.push_back({{"role", codec::rawText(message.role)}, {"content", messageContent(message.content, body)}});
    }
    body.setValue(
        {{"model", model}, {"max_tokens", maxTokens}, {"temperature", temperature}, {"messages", std::move(turns)}});
    return body;
}

// With no transportFailure rule, the procedure passes a transport error on unchanged. The function
// entries must stay free of captures to fit Format's function pointers.
const LLMRequestProcedure::Format openAIFormat{
    .logSending =
        [](const std::string& model, std::int64_t maxTokens) {
            qCInfo(lcOpenAILLM, "Sending request to OpenAI (%s, maxTokens: %lld)", model.c_str(),
                   static_cast<long long>(maxTokens));
        },
    .transportFailure = nullptr,
    .invalidResponseText = "Invalid response from OpenAI API",
    .answerText =
        [](const nlohmann::json& reply) {
            // Each step may give null and the next one accepts it, so a reply with no choices, or
            // with a null content, ends as the missing-text failure and not as a crash.
            const auto* choice = LLMRequestProcedure::firstObjectIn(reply, "choices");
            return LLMRequestProcedure::textAt(choice ? LLMRequestProcedure::objectAt(*choice, "message") : nullptr,
                                               "content");
        },
    .missingTextMessage = "Missing choices[0].message.content in response",
    .tokenCounts =
        [](const nlohmann::json& reply) {
            // Without a "usage" object both counts are absent, and the answer still succeeds.
            const auto* usage = LLMRequestProcedure::objectAt(reply, "usage");
            return LLMRequestProcedure::TokenCounts{LLMRequestProcedure::integerAt(usage, "prompt_tokens"),
                                                    LLMRequestProcedure::integerAt(usage, "completion_tokens")};
        },
    .logResponse =
        [](const LLMResponse& response, std::size_t characters) {
            // An absent count is logged as 0; the response itself keeps it absent, so a 0 in the
            // log can mean either.
            qCInfo(lcOpenAILLM, "OpenAI response: %zu chars, input: %lld, output: %lld tokens", characters,
                   static_cast<long long>(response.inputTokens.value_or(0)),
                   static_cast<long long>(response.outputTokens.value_or(0)));
        },
    .logAPIError =
        [](int statusCode, const std::string& bodyText) {
            qCCritical(lcOpenAILLM, "OpenAI API error %d: %s", statusCode, bodyText.c_str());
        },
};

}  // namespace

// The key parameter is already moved from when the procedure is built, so the procedure copies the
// member instead; that relies on apiKey_ being declared before procedure_. The endpoint path
// starts with "/", so resolving it replaces whatever path apiHost has.
OpenAILLMProvider::OpenAILLMProvider(std::string apiKey, HttpClient& http, const QUrl& apiHost)
    : apiKey_(std::move(apiKey)),
      endpoint_(apiHost.resolved(QUrl(QStringLiteral("/v1/chat/completions")))),
      procedure_(openAIFormat, http, apiKey_) {}

QCoro::Task<LLMResult> OpenAILLMProvider::complete(std::vector<LLMMessage> messages, std::string model,
                                                   std::int64_t maxTokens, double temperature) const {
    // Built first because it copies the model name, which the call to perform() then moves away.
    auto body = openAIRequestBody(std::move(messages), model, maxTokens, temperature);
    if (!body) co_return std::unexpected(body.error());
    HttpRequest request;
    request.url = endpoint_;
    request.headers.emplace_back("Authorization", "Bearer " + QByteArray::fromStdString(apiKey_));
    request.headers.emplace_back("Content-Type", "application/json");
    co_return co_await procedure_.perform(std::move(request), std::move(*body), std::move(model), maxTokens);
}

}  // namespace corvane
