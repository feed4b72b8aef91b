#include "host/external/SecretResolver.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Names = std::vector<std::string>;

TEST(SecretResolverTest, ExtractsSecretPlaceholderNamesInOrder) {
    const struct {
        const char* text;
        Names names;
    } cases[] = {
        {"Bearer $secret{api-key} and $secret{api-key} from $env{HOME}", {"api-key", "api-key"}},
        {"$secret{My_key.v2-b}", {"My_key.v2-b"}},
        {"$secret{a}$secret{b}", {"a", "b"}},
        {"$secret{} $Secret{a} $secret{with blank} ${a} $secret{x", {}},
        {"$secret{a$secret{b}}", {"b"}},
        {"$secret{caf\u00e9} $secret{ok}", {"ok"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecretResolver::extractSecretNames(c.text), c.names) << c.text;
    }
}

TEST(SecretResolverTest, WithoutAStoreNoSecretIsListed) {
    EXPECT_TRUE(SecretResolver().listStoredSecretNames().empty());
}

}  // namespace
}  // namespace corvane
