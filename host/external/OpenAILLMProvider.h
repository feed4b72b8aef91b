#pragma once

#include "host/external/LLMProvider.h"
#include "host/external/LLMRequestProcedure.h"

#include <QtCore/QUrl>

namespace corvane {

// The OpenAI Chat Completions client. Every turn, the system turn included, stays in the
// message list, and a turn that is a single text travels as a plain string.
class OpenAILLMProvider final : public LLMProvider {
public:
    static constexpr const char* defaultAPIHost = "https://api.openai.com";

    // `apiKey` is the resolved key, never empty. `apiHost` (scheme, host and port) is the
    // service's own; only tests point the client elsewhere.
    OpenAILLMProvider(std::string apiKey, HttpClient& http,
                      const QUrl& apiHost = QUrl(QString::fromLatin1(defaultAPIHost)));

    std::string_view name() const override { return "OpenAI"; }
    const std::string& apiKey() const { return apiKey_; }

    QCoro::Task<LLMResult> complete(std::vector<LLMMessage> messages, std::string model, std::int64_t maxTokens,
                                    double temperature) const override;

private:
    std::string apiKey_;
    QUrl endpoint_;
    LLMRequestProcedure procedure_;
};

}  // namespace corvane
