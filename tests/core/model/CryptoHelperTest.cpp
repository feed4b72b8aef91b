#include "core/model/CryptoHelper.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Expected values from: printf '%s' '<nonce>:<pin>' | openssl dgst -sha256 -binary | base64
TEST(CryptoHelperTest, ComputesBase64OfSha256OfNonceColonPin) {
    struct Case {
        const char* nonce;
        const char* pin;
        const char* expected;
    };
    const Case cases[] = {
        {"NONCE", "CODE", "RV7WHQfB69ux1SGVjXaWdHyDdFuMsRyhh5HkoTfVoLM="},
        {"", "", "56wHhmaOD/DwK2K9BPRf9jb9gttjsRBGAcl13ABfOmc="},  // SHA-256 of ":"
        {"abc123", "000000", "XgeHFxrvRPJvEjQlg0HFMUK8kAiq/5TeznycYdX3bBw="},
        {"nonce with spaces", "1234", "rzQIoHak9qEnnCbABM1KR32iHvv+OrDq/Of29DJH+Mg="},
        {"héllo", "ключ", "diDycgBHh9uG0gl7PXFmZFABh5ABn3R1GMPBt6+wYo0="},
    };
    for (const auto& c : cases) {
        const auto response = CryptoHelper::computeAuthResponse(c.nonce, c.pin);
        EXPECT_EQ(response, c.expected) << c.nonce << ":" << c.pin;
        EXPECT_EQ(response.size(), 44U);
    }
}

}  // namespace
}  // namespace corvane
