#pragma once

#include "host/external/HttpTransportError.h"
#include "host/external/JSONRequestBody.h"
#include "host/external/LLMProvider.h"
#include "host/platform/http/HttpClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace corvane {

// The request procedure the three model clients share: a JSON POST awaited with a 120 s idle
// time-out, sent once and to the address asked alone (no redirect is followed), then the reply
// read by the client's own rules. Only status 200 is an answer.
class LLMRequestProcedure {
public:
    static constexpr std::chrono::seconds requestTimeout{120};

    struct TokenCounts {
        std::optional<std::int64_t> input;
        std::optional<std::int64_t> output;
    };

    // A client's own values for the procedure.
    struct Format {
        // The client's "sending" line (info).
        void (*logSending)(const std::string& model, std::int64_t maxTokens);
        // What a transport failure becomes; without a rule it is passed on as it is.
        LLMFailure (*transportFailure)(const HttpTransportError& error);
        // The description of the failure of an address that gives no HTTP response.
        std::string invalidResponseText;
        // The answer text at the client's reply path: absent when a step is missing or has
        // another type.
        std::optional<std::string> (*answerText)(const nlohmann::json& reply);
        std::string missingTextMessage;
        TokenCounts (*tokenCounts)(const nlohmann::json& reply);
        // The client's "response" line (info), given the answer's length in characters.
        void (*logResponse)(const LLMResponse& response, std::size_t characters);
        // The client's error line (error) for any status but 200.
        void (*logAPIError)(int statusCode, const std::string& bodyText);
    };

    // `secret` (the client's API key, when it has one) is replaced in every text taken from a
    // reply before that text is logged or returned, in case a service echoes it.
    LLMRequestProcedure(Format format, HttpClient& http, std::string secret = {});

    // Writes the body (the writer's error, such as for a text that is not UTF-8 or a number
    // that is not finite, is returned as it is), logs the sending line, sends the request and
    // reads the answer from the reply: status 200 with a JSON object holding a text at the
    // reply path. `request` names the address and headers. The procedure must outlive the task.
    QCoro::Task<LLMResult> perform(HttpRequest request, JSONRequestBody body, std::string model,
                                   std::int64_t maxTokens) const;

    // Steps of reply paths. `firstObjectIn` takes the member as a list of objects (every
    // element an object) and returns its first element; each returns null when the step is
    // missing or has another type.
    static const nlohmann::json* objectAt(const nlohmann::json& object, const char* key);
    static const nlohmann::json* firstObjectIn(const nlohmann::json& object, const char* key);
    static std::optional<std::string> textAt(const nlohmann::json* object, const char* key);
    // A JSON integer within the signed 64-bit range; anything else is absent.
    static std::optional<std::int64_t> integerAt(const nlohmann::json* object, const char* key);

private:
    LLMResult read(const HttpResponse& reply) const;
    std::string withoutSecret(std::string text) const;

    Format format_;
    HttpClient& http_;
    std::string secret_;
};

}  // namespace corvane
