#pragma once

#include "host/external/LLMProvider.h"
#include "host/external/LLMRequestProcedure.h"

#include <QtCore/QUrl>

namespace corvane {

// The Anthropic Messages API client. System turns leave the message list and travel as the
// separate "system" text.
class ClaudeLLMProvider final : public LLMProvider {
public:
    static constexpr const char* defaultAPIHost = "https://api.anthropic.com";

    // `apiKey` is the resolved key, never empty. `apiHost` (scheme, host and port) is the
    // service's own; only tests point the client elsewhere.
    ClaudeLLMProvider(std::string apiKey, HttpClient& http,
                      const QUrl& apiHost = QUrl(QString::fromLatin1(defaultAPIHost)));

    std::string_view name() const override { return "Claude"; }
    const std::string& apiKey() const { return apiKey_; }

    QCoro::Task<LLMResult> complete(std::vector<LLMMessage> messages, std::string model, std::int64_t maxTokens,
                                    double temperature) const override;

private:
    std::string apiKey_;
    QUrl endpoint_;
    LLMRequestProcedure procedure_;
};

}  // namespace corvane
