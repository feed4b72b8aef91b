#pragma once

#include "host/external/LLMFailure.h"
#include "host/external/LLMMessage.h"
#include "host/external/LLMResponse.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

using LLMResult = std::expected<LLMResponse, LLMFailure>;

// A language-model client. Clients hold no mutable state: one instance can serve any number
// of overlapping requests, and a caller that keeps the instance it was handed (through a
// shared pointer) is unaffected when a newer one replaces it.
class LLMProvider {
public:
    virtual ~LLMProvider() = default;

    // The display name: "Claude", "OpenAI" or "Ollama".
    virtual std::string_view name() const = 0;

    // Sends the whole conversation in one request, in the given order, and waits for the
    // whole answer: no streaming, no retry, no cache. `model` passes through unchanged. The
    // answer is the reply's first text with the token counts it reports. The provider must
    // outlive the returned task.
    virtual QCoro::Task<LLMResult> complete(std::vector<LLMMessage> messages, std::string model, std::int64_t maxTokens,
                                            double temperature) const = 0;
};

}  // namespace corvane
