#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// Language-model settings of AI buttons. Absent fields stay absent (and are written back
// absent); the `resolved…` accessors supply the defaults. No range is checked at decoding.
struct AILLMConfig {
    static constexpr std::int64_t defaultMaxTokens = 1024;
    static constexpr double defaultTemperature = 0.7;
    static constexpr std::int64_t defaultImageMaxDimension = 1536;
    static constexpr double defaultImageJpegQuality = 0.8;
    static constexpr double minImageJpegQuality = 0.1;
    static constexpr double maxImageJpegQuality = 1.0;

    // Name of the language-model service; picks the client.
    std::string provider;
    std::string model;
    // As written in the deck; may hold secret or environment placeholders. A secret: see
    // AIConfig::withoutSecrets().
    std::optional<std::string> apiKey;
    std::optional<std::int64_t> maxTokens;
    std::optional<double> temperature;
    std::optional<std::string> baseURL;
    std::optional<std::string> systemPrompt;
    // Longest side, in pixels, of an attached screen capture.
    std::optional<std::int64_t> imageMaxDimension;
    std::optional<double> imageJpegQuality;

    bool operator==(const AILLMConfig&) const = default;

    // Present values are returned unchanged, zero and negative ones included.
    std::int64_t resolvedMaxTokens() const { return maxTokens.value_or(defaultMaxTokens); }
    double resolvedTemperature() const { return temperature.value_or(defaultTemperature); }
    std::int64_t resolvedImageMaxDimension() const { return imageMaxDimension.value_or(defaultImageMaxDimension); }
    // The quality (0.8 when absent) limited to [0.1, 1.0].
    double resolvedImageJpegQuality() const;
};

// Speech-output settings of AI buttons.
struct AITTSConfig {
    static constexpr double defaultSpeed = 1.0;

    // Name of the speech service; picks the speech client.
    std::string provider;
    // As written in the deck, placeholders allowed. A secret: see AIConfig::withoutSecrets().
    std::optional<std::string> apiKey;
    std::optional<std::string> voice;
    std::optional<double> speed;

    bool operator==(const AITTSConfig&) const = default;

    // "voice" unchanged; there is no default voice.
    const std::optional<std::string>& resolvedVoice() const { return voice; }
    double resolvedSpeed() const { return speed.value_or(defaultSpeed); }
};

// The deck's "ai" block. It is coded with its access keys, so the deck file and the deck
// decoded from it keep them as written. Anything that leaves the host for a phone and should
// not carry them is built from `withoutSecrets()`.
struct AIConfig {
    AILLMConfig llm;
    // Absent: no speech output is configured.
    std::optional<AITTSConfig> tts;

    bool operator==(const AIConfig&) const = default;

    // A copy with every "apiKey" (of llm and tts) absent; all other fields unchanged.
    AIConfig withoutSecrets() const;
    // Whether any "apiKey" is present.
    bool hasSecrets() const { return llm.apiKey.has_value() || (tts && tts->apiKey.has_value()); }
};

template <>
struct codec::Record<AILLMConfig> {
    static constexpr auto fields = codec::fields(
        codec::required("provider", &AILLMConfig::provider), codec::required("model", &AILLMConfig::model),
        codec::optional("apiKey", &AILLMConfig::apiKey), codec::optional("maxTokens", &AILLMConfig::maxTokens),
        codec::optional("temperature", &AILLMConfig::temperature), codec::optional("baseURL", &AILLMConfig::baseURL),
        codec::optional("systemPrompt", &AILLMConfig::systemPrompt),
        codec::optional("imageMaxDimension", &AILLMConfig::imageMaxDimension),
        codec::optional("imageJpegQuality", &AILLMConfig::imageJpegQuality));
};

template <>
struct codec::Record<AITTSConfig> {
    static constexpr auto fields = codec::fields(
        codec::required("provider", &AITTSConfig::provider), codec::optional("apiKey", &AITTSConfig::apiKey),
        codec::optional("voice", &AITTSConfig::voice), codec::optional("speed", &AITTSConfig::speed));
};

template <>
struct codec::Record<AIConfig> {
    static constexpr auto fields =
        codec::fields(codec::required("llm", &AIConfig::llm), codec::optional("tts", &AIConfig::tts));
};

}  // namespace corvane
