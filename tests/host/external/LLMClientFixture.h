#pragma once

// What the model clients' tests share: a fake model server on 127.0.0.1, the host's network
// access manager, a simulated clock for time-outs, and short ways to write conversations.

#include "host/external/LLMProvider.h"
#include "host/platform/http/QtHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::host_test {

inline LLMMessage turn(LLMMessage::Role role, std::initializer_list<LLMContent> content) {
    return {role, std::vector<LLMContent>(content)};
}
inline LLMContent text(std::string value) { return LLMContent::text(std::move(value)); }
// A few bytes that are no text, so their base64 form shows any mistake.
inline LLMContent jpeg() { return LLMContent::image({0xFF, 0xD8, 0xFF, 0x00, 0x7F, 0xFE}, "image/jpeg"); }
inline constexpr const char* jpegBase64 = "/9j/AH/+";

class LLMClientFixture : public ::testing::Test {
protected:
    FakeHttpServer server;
    SimulatedClock clock;
    QtHttpClient http{clock};

    // Every request is answered with `status` and `body`.
    void answer(int status, const QByteArray& body) {
        server.setHandler([status, body](const FakeHttpRequest&) { return FakeHttpReply::json(status, body); });
    }

    LLMResult complete(const LLMProvider& provider, std::vector<LLMMessage> messages, std::string model = "test-model",
                       std::int64_t maxTokens = 256, double temperature = 0.25) {
        return run(provider.complete(std::move(messages), std::move(model), maxTokens, temperature));
    }

    // Fails the test (by throwing) unless the server received exactly one request.
    const FakeHttpRequest& onlyRequest() const {
        if (server.requests().size() != 1) {
            throw std::runtime_error("expected one request, got " + std::to_string(server.requests().size()));
        }
        return server.requests().front();
    }
    nlohmann::json sentBody() const { return nlohmann::json::parse(onlyRequest().body.toStdString()); }
};

}  // namespace corvane::host_test
