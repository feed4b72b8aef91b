/*
 * Checks how placeholders for secrets and environment variables in a text are found and replaced.
 * The fixture puts items into a simulated keyring, which a SecretsStore reads on behalf of the
 * resolver; resolve() then returns the finished text or an error naming what is missing, and
 * resolveHeaders() applies the same to header values. Environment variables are shared by the
 * whole process, so the tests that set them also remove them.
 */
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>
#include <QtCore/QDir>

namespace corvane {
namespace {

using Names = std::vector<std::string>;
using Headers = SecretResolver::Headers;
using Kind = SecretResolutionError::Kind;

TEST(SecretResolverTest, ExtractsSecretPlaceholderNamesInOrder) {
    // Names consist of ASCII letters, digits, dots, underscores and hyphens, and repeated names
    // stay in the list. In "$secret{a$secret{b}}" the outer placeholder fails at its second dollar
    // sign, and the search still finds the inner one.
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

class SecretResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("CORVANE_TEST_REGION", "eu-west");
        qunsetenv("CORVANE_TEST_UNSET");
    }
    void TearDown() override { qunsetenv("CORVANE_TEST_REGION"); }

    // Writes straight to the keyring under the service name the store reads from, so a test's
    // setup does not pass through SecretsStore.
    void store(const std::string& name, const std::string& value) { keyring.setItem(secrets.service(), name, value); }

    // Each of these is constructed from the one before it, so their order matters.
    SimulatedSecretStore keyring;
    SecretsStore secrets{keyring};
    SecretResolver resolver{secrets};
};

TEST_F(SecretResolutionTest, ReplacesPlaceholdersAndKeepsEverythingElse) {
    store("api-key", "k-123");
    store("My_key.v2-b", "mixed");
    store("a", "A");
    store("b", "B");
    // Secrets are replaced before variables, so a variable placeholder inside a secret's value is
    // resolved as well. The reverse does not hold: a secret placeholder coming from a variable
    // stays as text.
    store("chained", "$env{CORVANE_TEST_REGION}");
    qputenv("CORVANE_TEST_LOOKS_SECRET", "$secret{api-key}");
    // A variable that is set but empty counts as present and is replaced by nothing, not reported
    // as missing.
    qputenv("CORVANE_TEST_EMPTY", "");
    const std::pair<std::string, std::string> cases[] = {
        {"Bearer $secret{api-key}!", "Bearer k-123!"},
        {"$secret{My_key.v2-b}", "mixed"},
        {"$secret{a}$secret{b}", "AB"},
        {"$env{HOME}/deck", QDir::homePath().toStdString() + "/deck"},
        {"region=$secret{chained}", "region=eu-west"},
        {"$env{CORVANE_TEST_LOOKS_SECRET}", "$secret{api-key}"},
        {"[$env{CORVANE_TEST_EMPTY}]", "[]"},
        {"$env{A.B} $env{A-B} $secret{} $Secret{a} $ENV{HOME} ${a}",
         "$env{A.B} $env{A-B} $secret{} $Secret{a} $ENV{HOME} ${a}"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(resolver.resolve(text), expected) << text;
    // TearDown removes just the region variable, so these two are removed here.
    qunsetenv("CORVANE_TEST_LOOKS_SECRET");
    qunsetenv("CORVANE_TEST_EMPTY");
}

TEST_F(SecretResolutionTest, MissingSecretsAndVariablesNameTheLastOneAndHowToAddIt) {
    store("present", "value");
    host_test::LogCapture log;
    // Two secrets and a variable are missing. The error names the last missing secret, and the
    // variable goes unmentioned because secrets come first.
    const auto missingSecret =
        resolver.resolve("$secret{first} $secret{present} $secret{second} $env{CORVANE_TEST_UNSET}");
    EXPECT_EQ(missingSecret,
              std::unexpected(SecretResolutionError{Kind::missingSecret, "second", "dev.corvane.host.secrets"}));
    EXPECT_EQ(
        missingSecret.error().describe(),
        "Secret 'second' not found in the keyring. Add it via the tray menu → Manage Secrets, or: secret-tool store "
        "--label=\"second\" service \"dev.corvane.host.secrets\" account \"second\"");
    EXPECT_TRUE(log.contains("Secret 'second' not found in the keyring"));

    // With the one secret present, the variables get their turn, and again the last missing one is
    // named.
    const auto missingVariable =
        resolver.resolve("$env{CORVANE_TEST_UNSET_A} $secret{present} $env{CORVANE_TEST_UNSET}");
    EXPECT_EQ(missingVariable, std::unexpected(SecretResolutionError{Kind::missingEnvVar, "CORVANE_TEST_UNSET", {}}));
    EXPECT_EQ(missingVariable.error().describe(),
              "Environment variable 'CORVANE_TEST_UNSET' is not set. Set it via: systemctl --user set-environment "
              "CORVANE_TEST_UNSET=<value>");
    // The stored secret's value is the word "value", so this checks that it did not get into the
    // log.
    EXPECT_FALSE(log.contains("value"));
}

TEST_F(SecretResolutionTest, ValuesThatAreNotTextCountAsMissingAndPlainTextsTouchNoStore) {
    // These two bytes are not valid UTF-8, so the item exists but cannot be put into a text.
    store("binary", "\xff\xfe");
    EXPECT_EQ(resolver.resolve("$secret{binary}").error().kind, Kind::missingSecret);
    // The count is taken after the first read, so an unchanged number shows that a text without a
    // valid placeholder does not reach the keyring.
    const int reads = keyring.calls(SimulatedSecretStore::Operation::read);
    EXPECT_EQ(resolver.resolve("no placeholders, $ {} $secret{ x}"), "no placeholders, $ {} $secret{ x}");
    EXPECT_EQ(keyring.calls(SimulatedSecretStore::Operation::read), reads);
    // Even without a store the error carries a service name, which the hint on adding the secret
    // needs.
    EXPECT_EQ(SecretResolver().resolve("$secret{any}").error().secretsService, "dev.corvane.host.secrets");
}

TEST_F(SecretResolutionTest, ResolvesHeaderValuesButNotTheirNames) {
    store("token", "t-1");
    // Absent headers stay absent and an empty set stays empty; the two are not merged.
    EXPECT_EQ(resolver.resolveHeaders(std::nullopt).value(), std::nullopt);
    EXPECT_EQ(resolver.resolveHeaders(Headers{}).value(), Headers{});
    EXPECT_EQ(resolver.resolveHeaders(Headers{{"Authorization", "Bearer $secret{token}"}, {"$secret{token}", "plain"}})
                  .value(),
              (Headers{{"Authorization", "Bearer t-1"}, {"$secret{token}", "plain"}}));
    // One header that cannot be resolved fails the whole call, although "A" alone would have
    // passed.
    EXPECT_EQ(resolver.resolveHeaders(Headers{{"A", "ok"}, {"B", "$secret{absent}"}}).error().name, "absent");
}

TEST_F(SecretResolutionTest, ListsTheStoresNames) {
    store("b", "1");
    store("B", "2");
    // An item under a different service must not appear in the list.
    keyring.setItem("dev.corvane.host", "savedPairingCode", "123456");
    // The names differ just in case and stay separate; "B" (66) sorts before "b" (98), whatever
    // the order of storing.
    EXPECT_EQ(resolver.listStoredSecretNames(), (Names{"B", "b"}));
}

}  // namespace
}  // namespace corvane
