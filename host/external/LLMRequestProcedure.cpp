#include "host/external/LLMRequestProcedure.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace corvane {

namespace {

constexpr std::string_view unknownErrorText = "Unknown error";
constexpr std::string_view redactedSecret = "[redacted]";

// User-perceived characters (grapheme clusters), as the log lines count them.
std::size_t characterCount(const std::string& text) {
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (boundaries.toNextBoundary() != -1) ++count;
    return count;
}

std::optional<std::string> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return bytes.toStdString();
}

bool holdsOnlyFiniteNumbers(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!holdsOnlyFiniteNumbers(element)) return false;
        }
    }
    return true;
}

std::expected<QByteArray, LLMFailure> serialize(const nlohmann::ordered_json& body) {
    if (!holdsOnlyFiniteNumbers(body)) {
        return std::unexpected(LLMFailure::JSONError{"Invalid number value (not finite) in JSON write"});
    }
    try {
        return QByteArray::fromStdString(body.dump());
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(LLMFailure::JSONError{error.what()});
    }
}

}  // namespace

LLMRequestProcedure::LLMRequestProcedure(Format format, QNetworkAccessManager& network, Clock& clock,
                                         std::string secret)
    : format_(std::move(format)), network_(network), clock_(clock), secret_(std::move(secret)) {}

QCoro::Task<LLMResult> LLMRequestProcedure::perform(QNetworkRequest request, nlohmann::ordered_json body,
                                                    std::string model, std::int64_t maxTokens) const {
    auto bytes = serialize(body);
    if (!bytes) co_return std::unexpected(bytes.error());
    format_.logSending(model, maxTokens);
    const HttpExchange::Result reply =
        co_await HttpExchange::post(network_, clock_, std::move(request), std::move(*bytes), requestTimeout);
    if (!reply) {
        co_return std::unexpected(format_.transportFailure ? format_.transportFailure(reply.error())
                                                           : LLMFailure(reply.error()));
    }
    co_return read(*reply);
}

LLMResult LLMRequestProcedure::read(const HttpExchange::Reply& reply) const {
    if (!reply.statusCode) return std::unexpected(LLMError::networkError(format_.invalidResponseText));
    if (*reply.statusCode != 200) {
        const std::string text = withoutSecret(utf8Text(reply.body).value_or(std::string(unknownErrorText)));
        format_.logAPIError(*reply.statusCode, text);
        return std::unexpected(LLMError::apiError(*reply.statusCode, text));
    }

    nlohmann::json json;
    try {
        json = nlohmann::json::parse(reply.body.begin(), reply.body.end());
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(LLMFailure::JSONError{withoutSecret(error.what())});
    }
    if (!json.is_object()) return std::unexpected(LLMError::responseParsingFailed("Invalid JSON response"));

    std::optional<std::string> text = format_.answerText(json);
    if (!text) return std::unexpected(LLMError::responseParsingFailed(format_.missingTextMessage));
    const TokenCounts counts = format_.tokenCounts(json);
    LLMResponse response{std::move(*text), counts.input, counts.output};
    format_.logResponse(response, characterCount(response.text));
    return response;
}

const nlohmann::json* LLMRequestProcedure::objectAt(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    return member != object.end() && member->is_object() ? &*member : nullptr;
}

const nlohmann::json* LLMRequestProcedure::firstObjectIn(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_array() || member->empty()) return nullptr;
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
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (member->is_number_integer()) return member->get<std::int64_t>();
    return std::nullopt;
}

std::string LLMRequestProcedure::withoutSecret(std::string text) const {
    if (secret_.empty()) return text;
    for (auto at = text.find(secret_); at != std::string::npos; at = text.find(secret_, at + redactedSecret.size())) {
        text.replace(at, secret_.size(), redactedSecret);
    }
    return text;
}

}  // namespace corvane
