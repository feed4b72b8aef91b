#pragma once

#include "host/external/LLMProvider.h"
#include "host/external/LLMRequestProcedure.h"

#include <optional>

namespace corvane {

// The client of a local Ollama server. Each turn's texts are flattened into one string and
// its images travel as a separate list; a server that refuses or drops the connection gets
// the hint to start it.
class OllamaLLMProvider final : public LLMProvider {
public:
    static constexpr const char* defaultBaseURL = "http://127.0.0.1:11434";

    // An absent base URL means the default. The text is kept as written; a URL that cannot be
    // used fails each request with its own error.
    OllamaLLMProvider(std::optional<std::string> baseURL, HttpClient& http);

    std::string_view name() const override { return "Ollama"; }
    const std::string& baseURL() const { return baseURL_; }

    QCoro::Task<LLMResult> complete(std::vector<LLMMessage> messages, std::string model, std::int64_t maxTokens,
                                    double temperature) const override;

private:
    std::string baseURL_;
    LLMRequestProcedure procedure_;
};

}  // namespace corvane
