#include "core/model/CryptoHelper.h"
#include "core/model/internal/Libcrypto.h"

#include <gmock/gmock.h>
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

// libcrypto is opened at the first digest: one that is missing, or lacks a function, is an error
// that names it, never a crash.
TEST(CryptoHelperTest, AMissingOrIncompleteLibcryptoIsUnavailable) {
    struct Case {
        const char* library;
        const char* why;
    };
    for (const auto& [library, why] : {Case{"libcorvane-absent-crypto.so.3", "libcorvane-absent-crypto.so.3"},
                                       Case{"libz.so.1", "lacks EVP_Digest"}}) {
        try {
            Libcrypto{library};
            ADD_FAILURE() << library << " was opened";
        } catch (const CryptoHelper::Unavailable& unavailable) {
            EXPECT_THAT(unavailable.what(), testing::HasSubstr(why));
        }
    }
}

}  // namespace
}  // namespace corvane
