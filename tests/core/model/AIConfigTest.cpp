/*
 * Checks how the llm and tts blocks are read from YAML and JSON, resolved to usable values and
 * written back. The fields keep what was read, and the resolved methods supply defaults or limits
 * without changing them, so writing gives back just the keys that were present. Further tests
 * cover dropping the access keys from a copy and the kind and path of decoding errors.
 */
#include "core/model/AIConfig.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

TEST(AIConfig, MinimalBlockResolvesToDefaults) {
    AIConfig ai = decodedYAML<AIConfig>("llm: {provider: anthropic, model: m1}\n");
    EXPECT_EQ(ai.llm.resolvedMaxTokens(), 1024);
    EXPECT_EQ(ai.llm.resolvedTemperature(), 0.7);
    EXPECT_EQ(ai.llm.resolvedImageMaxDimension(), 1536);
    EXPECT_EQ(ai.llm.resolvedImageJpegQuality(), 0.8);
    EXPECT_FALSE(ai.tts);
    EXPECT_EQ(jsonText(ai), R"({"llm":{"provider":"anthropic","model":"m1"}})") << "defaults are never written";
}

TEST(AIConfig, PresentValuesResolveUnchanged) {
    // A default replaces only an absent value: 0 and -4 are present, so they come through as they
    // are.
    AIConfig ai = decodedYAML<AIConfig>(
        "llm: {provider: openai, model: m, maxTokens: 0, temperature: 0, imageMaxDimension: -4}\n"
        "tts: {provider: openai}\n");
    EXPECT_EQ(ai.llm.resolvedMaxTokens(), 0);
    EXPECT_EQ(ai.llm.resolvedTemperature(), 0.0);
    EXPECT_EQ(ai.llm.resolvedImageMaxDimension(), -4);
    ASSERT_TRUE(ai.tts);
    // Voice has no default, unlike speed, so an absent one stays absent.
    EXPECT_EQ(ai.tts->resolvedVoice(), std::nullopt);
    EXPECT_EQ(ai.tts->resolvedSpeed(), 1.0);

    AITTSConfig tts{"openai", std::nullopt, "nova", 0.0};
    EXPECT_EQ(tts.resolvedVoice(), "nova");
    EXPECT_EQ(tts.resolvedSpeed(), 0.0);
}

TEST(AIConfig, JpegQualityIsLimited) {
    // Present values are held between 0.1 and 1.0: 0.05 and -3.0 become 0.1, 1.5 becomes 1.0 and
    // 0.5 stays. An absent value becomes 0.8.
    const std::pair<std::optional<double>, double> cases[] = {{std::nullopt, 0.8}, {0.05, 0.1}, {0.1, 0.1}, {-3.0, 0.1},
                                                              {0.5, 0.5},          {1.0, 1.0},  {1.5, 1.0}};
    for (const auto& [quality, expected] : cases) {
        AILLMConfig llm;
        llm.imageJpegQuality = quality;
        EXPECT_EQ(llm.resolvedImageJpegQuality(), expected) << quality.value_or(-1);
    }
}

TEST(AIConfig, ReencodingWritesBackExactlyThePresentKeys) {
    const char* full =
        R"({"llm":{"provider":"ollama","model":"llama","apiKey":"$secret{key}","maxTokens":-1,"temperature":5.0,)"
        R"("baseURL":"http://127.0.0.1:11434","systemPrompt":"Be brief","imageMaxDimension":800,"imageJpegQuality":0.05},)"
        R"("tts":{"provider":"openai","apiKey":"sk-tts","voice":"alloy","speed":1.25}})";
    auto decoded = fromJSON<AIConfig>(full);
    ASSERT_TRUE(decoded) << decoded.error().describe();
    // The comparison is on the whole text, so key order counts too. The quality of 0.05 is written
    // back as it was read, although it resolves to 0.1.
    EXPECT_EQ(jsonText(*decoded), full);

    // The same keys from YAML written in another order come back in declaration order.
    AIConfig fromDeck = decodedYAML<AIConfig>(
        "tts: {speed: 1.25, voice: alloy, apiKey: sk-tts, provider: openai}\n"
        "llm:\n  imageJpegQuality: 0.05\n  imageMaxDimension: 800\n  systemPrompt: Be brief\n"
        "  baseURL: http://127.0.0.1:11434\n  temperature: 5\n  maxTokens: -1\n  apiKey: $secret{key}\n"
        "  model: llama\n  provider: ollama\n");
    // A temperature written as 5 in YAML equals the 5.0 read from JSON.
    EXPECT_EQ(fromDeck, *decoded);

    AIConfig partial = decodedYAML<AIConfig>("llm: {model: m, provider: p, apiKey: k}\ntts: {provider: q, voice: v}\n");
    EXPECT_EQ(jsonText(partial),
              R"({"llm":{"provider":"p","model":"m","apiKey":"k"},"tts":{"provider":"q","voice":"v"}})");
}

TEST(AIConfig, WithoutSecretsDropsOnlyTheAccessKeys) {
    AIConfig ai = decodedYAML<AIConfig>(
        "llm: {provider: p, model: m, apiKey: k1, baseURL: u}\ntts: {provider: q, apiKey: k2, voice: v}\n");
    EXPECT_TRUE(ai.hasSecrets());
    // The result is a separate config: both apiKey values are gone, while baseURL and voice stay.
    AIConfig phoneBound = ai.withoutSecrets();
    EXPECT_FALSE(phoneBound.hasSecrets());
    EXPECT_EQ(jsonText(phoneBound),
              R"({"llm":{"provider":"p","model":"m","baseURL":"u"},"tts":{"provider":"q","voice":"v"}})");
    EXPECT_EQ(ai.llm.apiKey, "k1") << "the original keeps its keys";

    AIConfig noSpeech = decodedYAML<AIConfig>("llm: {provider: p, model: m, apiKey: k1}\n");
    // Without a tts block there is no second key to clear, and no empty block is added.
    EXPECT_EQ(jsonText(noSpeech.withoutSecrets()), R"({"llm":{"provider":"p","model":"m"}})");
}

TEST(AIConfig, MissingOrWrongKeysFailTheBlock) {
    // A missing key is reported at the block that lacks it, so a missing llm has an empty path and
    // a missing model has the path llm. A value of the wrong type is reported at its own path,
    // such as llm.maxTokens, and 1.5 is refused there rather than rounded.
    const DecodeFailureCase cases[] = {
        {"no llm", "tts: {provider: q}\n", Kind::KeyNotFound, ""},
        {"no model", "llm: {provider: p}\n", Kind::KeyNotFound, "llm"},
        {"no provider", "llm: {model: m}\n", Kind::KeyNotFound, "llm"},
        {"tts without provider", "llm: {provider: p, model: m}\ntts: {voice: v}\n", Kind::KeyNotFound, "tts"},
        {"tokens as text", "llm: {provider: p, model: m, maxTokens: many}\n", Kind::TypeMismatch, "llm.maxTokens"},
        {"fractional tokens", "llm: {provider: p, model: m, maxTokens: 1.5}\n", Kind::TypeMismatch, "llm.maxTokens"},
        {"speed as text", "llm: {provider: p, model: m}\ntts: {provider: q, speed: fast}\n", Kind::TypeMismatch,
         "tts.speed"},
        {"api key as mapping", "llm: {provider: p, model: m, apiKey: {a: b}}\n", Kind::TypeMismatch, "llm.apiKey"},
    };
    expectYAMLDecodeFailures<AIConfig>(cases);
}

}  // namespace
}  // namespace corvane
