/*
 * Turns a client's prepared request and body into an answer or an LLMFailure. perform() writes the
 * body, posts it and sorts transport failures; an HTTP reply goes on to read(), which checks the
 * status, parses the JSON and lets the client's Format functions pick out text and token counts.
 * Those functions are built from the static path helpers, which report a missing or mistyped step
 * as null or absent instead of throwing.
 */
#include "host/external/LLMRequestProcedure.h"

#include "core/model/GraphemeText.h"
#include "host/external/ReplyText.h"

#include <limits>

namespace corvane {

namespace {

std::expected<QByteArray, LLMFailure> serialize(const JSONRequestBody& body) {
    auto bytes = body.write();
    if (!bytes) return std::unexpected(LLMFailure::JSONError{std::move(bytes.error())});
    return std::move(*bytes);
}

}  // namespace

LLMRequestProcedure::LLMRequestProcedure(Format format, HttpClient& http, std::string secret)
    : format_(std::move(format)), http_(http), secret_(std::move(secret)) {}

QCoro::Task<LLMResult> LLMRequestProcedure::perform(HttpRequest request, JSONRequestBody body, std::string model,
                                                    std::int64_t maxTokens) const {
    // Written before the sending line is logged, so a body that cannot be written leaves no trace
    // of a request.
    auto bytes = serialize(body);
    if (!bytes) co_return std::unexpected(bytes.error());
    format_.logSending(model, maxTokens);
    auto sending = http_.send(apiPost(std::move(request), std::move(*bytes), requestTimeout));
    const HttpResult reply = co_await std::move(sending);
    if (!reply) {
        // Sorted out ahead of the client's transportFailure rule, which therefore does not see
        // this kind.
        if (reply.error().kind == HttpFailure::Kind::invalidURL) {
            co_return std::unexpected(LLMError::networkError(format_.invalidResponseText));
        }
        const HttpTransportError error = HttpTransportError::from(reply.error());
        co_return std::unexpected(format_.transportFailure ? format_.transportFailure(error) : LLMFailure(error));
    }
    co_return read(*reply);
}

LLMResult LLMRequestProcedure::read(const HttpResponse& reply) const {
    if (reply.status != 200) {
        // Cleaned once, before its two uses: the log line and the returned error carry the same
        // text.
        const std::string text = withoutSecret(ReplyText::ofErrorBody(reply.body));
        format_.logAPIError(reply.status, text);
        return std::unexpected(LLMError::apiError(reply.status, text));
    }

    nlohmann::json json;
    try {
        json = nlohmann::json::parse(reply.body.begin(), reply.body.end());
    } catch (const nlohmann::json::exception& error) {
        // The parser's message can quote part of the reply, so it is cleaned too. An empty body
        // also ends here, as a parse error.
        return std::unexpected(LLMFailure::JSONError{withoutSecret(error.what())});
    }
    // A reply such as [1] is valid JSON but has no members to look up.
    if (!json.is_object()) return std::unexpected(LLMError::responseParsingFailed("Invalid JSON response"));

    std::optional<std::string> text = format_.answerText(json);
    if (!text) return std::unexpected(LLMError::responseParsingFailed(format_.missingTextMessage));
    // Missing counts do not fail the request; a missing text does.
    const TokenCounts counts = format_.tokenCounts(json);
    LLMResponse response{std::move(*text), counts.input, counts.output};
    format_.logResponse(response, GraphemeText::characterCount(response.text));
    return response;
}

// The pointer leads into the caller's document and is good only while that stays alive and
// unchanged.
const nlohmann::json* LLMRequestProcedure::objectAt(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    return member != object.end() && member->is_object() ? &*member : nullptr;
}

const nlohmann::json* LLMRequestProcedure::firstObjectIn(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_array() || member->empty()) return nullptr;
    // One stray element spoils the list: [{"a": 1}, 5] gives null although its first element is an
    // object.
    for (const auto& element : *member) {
        if (!element.is_object()) return nullptr;
    }
    return &member->front();
}

std::optional<std::string> LLMRequestProcedure::textAt(const nlohmann::json* object, const char* key) {
    if (!object) return std::nullopt;
    const auto member = object->find(key);
    if (member == object->end() || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

std::optional<std::int64_t> LLMRequestProcedure::integerAt(const nlohmann::json* object, const char* key) {
    if (!object) return std::nullopt;
    const auto member = object->find(key);
    if (member == object->end()) return std::nullopt;
    // Must come before the signed test, because is_number_integer() is true for unsigned values as
    // well. 9223372036854775808, one above the signed maximum, is then absent instead of wrapping
    // to a negative count.
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (member->is_number_integer()) return member->get<std::int64_t>();
    return std::nullopt;
}

std::string LLMRequestProcedure::withoutSecret(std::string text) const {
    return ReplyText::withoutSecret(std::move(text), secret_);
}

}  // namespace corvane
