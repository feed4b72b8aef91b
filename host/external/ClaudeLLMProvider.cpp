/*
 * Turns a conversation into a Messages API request and hands it to the shared request procedure.
 * `complete` has `claudeRequestBody` build the JSON, adds the headers and passes both on; the
 * callbacks in `claudeFormat` tell the procedure how to read and log this service's replies.
 * Images travel as raw bytes inside the `JSONRequestBody`, with a marker in the JSON where their
 * base64 text belongs. The messages are consumed on the way: texts and image bytes are moved out
 * of them, not copied.
 */
#include "host/external/ClaudeLLMProvider.h"

#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcClaudeLLM, "corvane.ClaudeLLM")

nlohmann::ordered_json claudeContentPart(LLMContent& part, JSONRequestBody& body) {
    // Takes the part by mutable reference because its text or image bytes are moved out; the part
    // must not be read again afterwards.
    if (auto* text = std::get_if<LLMContent::Text>(&part.value)) {
        return {{"type", "text"}, {"text", std::move(text->text)}};
    }
    // Anything that is not text has to be an image here: `std::get` throws
    // `std::bad_variant_access` for another alternative, so a new kind of content needs its own
    // branch above.
    auto& image = std::get<LLMContent::Image>(part.value);
    // The "data" value is a marker that means something only to `body`, which now owns the bytes.
    // The finished JSON must therefore be set on that same body.
    return {{"type", "image"},
            {"source",
             {{"type", "base64"},
              {"media_type", std::move(image.mediaType)},
              {"data", body.base64Text(std::move(image.data))}}}};
}

// Only the last system turn counts: its texts joined by line breaks (images skipped) become
// "system", even when that is empty; without a system turn there is no "system" key.
JSONRequestBody claudeRequestBody(std::vector<LLMMessage> messages, const std::string& model, std::int64_t maxTokens,
                                  double temperature) {
    JSONRequestBody body;
    auto turns = nlohmann::ordered_json::array();
    // Optional rather than a plain string, so that a system turn with no text (key present, empty)
    // differs from having no system turn (no key).
    std::optional<std::string> system;
    for (LLMMessage& message : messages) {
        if (message.role == LLMMessage::Role::system) {
            std::string joined;
            // A flag instead of testing `joined.empty()`: the texts "" and "a" must give "\na",
            // and an empty first text would otherwise lose its line break.
            bool first = true;
            for (const LLMContent& part : message.content) {
                const auto* text = std::get_if<LLMContent::Text>(&part.value);
                if (!text) continue;
                if (!first) joined += '\n';
                joined += text->text;
                first = false;
            }
            system = std::move(joined);
            continue;
        }
        auto content = nlohmann::ordered_json::array();
        for (LLMContent& part : message.content) content.push_back(claudeContentPart(part, body));
        // "content" is an array even for a single text part, and a message without parts sends an
        // empty array.
        turns.push_back({{"role", codec::rawText(message.role)}, {"content", std::move(content)}});
    }
    nlohmann::ordered_json value = {
        {"model", model}, {"max_tokens", maxTokens}, {"temperature", temperature}, {"messages", std::move(turns)}};
    if (system) value["system"] = std::move(*system);
    // `setValue` replaces the JSON but leaves the stored image bytes alone, so the markers made in
    // the loop above still find their entries.
    body.setValue(std::move(value));
    return body;
}

const LLMRequestProcedure::Format claudeFormat{
    .logSending =
        [](const std::string& model, std::int64_t maxTokens) {
            // The casts match `%lld`, since `std::int64_t` is plain `long` on some platforms. The
            // same holds for the token counts logged below.
            qCInfo(lcClaudeLLM, "Sending request to Claude (%s, maxTokens: %lld)", model.c_str(),
                   static_cast<long long>(maxTokens));
        },
    .transportFailure = nullptr,
    .invalidResponseText = "Invalid response from Anthropic API",
    .answerText =
        [](const nlohmann::json& reply) {
            return LLMRequestProcedure::textAt(LLMRequestProcedure::firstObjectIn(reply, "content"), "text");
        },
    .missingTextMessage = "Missing content[0].text in response",
    .tokenCounts =
        [](const nlohmann::json& reply) {
            const auto* usage = LLMRequestProcedure::objectAt(reply, "usage");
            return LLMRequestProcedure::TokenCounts{LLMRequestProcedure::integerAt(usage, "input_tokens"),
                                                    LLMRequestProcedure::integerAt(usage, "output_tokens")};
        },
    .logResponse =
        [](const LLMResponse& response, std::size_t characters) {
            // A count the reply did not give is logged as 0, so a zero in this line does not prove
            // that the service reported zero.
            qCInfo(lcClaudeLLM, "Claude response: %zu chars, input: %lld, output: %lld tokens", characters,
                   static_cast<long long>(response.inputTokens.value_or(0)),
                   static_cast<long long>(response.outputTokens.value_or(0)));
        },
    .logAPIError =
        [](int statusCode, const std::string& bodyText) {
            qCCritical(lcClaudeLLM, "Claude API error %d: %s", statusCode, bodyText.c_str());
        },
};

}  // namespace

ClaudeLLMProvider::ClaudeLLMProvider(std::string apiKey, HttpClient& http, const QUrl& apiHost)
    : apiKey_(std::move(apiKey)),
      endpoint_(apiHost.resolved(QUrl(QStringLiteral("/v1/messages")))),
      procedure_(claudeFormat, http, apiKey_) {}

// Not a coroutine itself: the body and headers are built during the call, and the task returned is
// the procedure's own.
QCoro::Task<LLMResult> ClaudeLLMProvider::complete(std::vector<LLMMessage> messages, std::string model,
                                                   std::int64_t maxTokens, double temperature) const {
    auto body = claudeRequestBody(std::move(messages), model, maxTokens, temperature);
    HttpRequest request;
    request.url = endpoint_;
    request.headers.emplace_back("x-api-key", QByteArray::fromStdString(apiKey_));
    request.headers.emplace_back("anthropic-version", "2023-06-01");
    request.headers.emplace_back("content-type", "application/json");
    // `model` may be moved only here, after `claudeRequestBody` has copied it into the JSON.
    return procedure_.perform(std::move(request), std::move(body), std::move(model), maxTokens);
}

}  // namespace corvane
