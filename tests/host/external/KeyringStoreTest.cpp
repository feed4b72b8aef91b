// The keychain stores over the real Secret Service: run by scripts/with-test-services, which
// provides a private keyring daemon on a private bus, never the user's keyring.
#include "host/external/KeychainHelper.h"
#include "host/external/SecretResolver.h"
#include "host/external/SecretsStore.h"
#include "host/platform/secrets/LibsecretStore.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QUuid>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Fixture for tests that talk to a live keyring daemon. Without the environment variable nothing
// is touched; with it, each test gets fresh members, and whatever items it leaves under its own
// service name are removed afterwards.
class KeyringStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("CORVANE_TEST_KEYRING")) {
            GTEST_SKIP() << "no private keyring; run under scripts/with-test-services";
        }
    }

    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp has skipped the test, so the check has to be
        // repeated here; otherwise the cleanup would look for a keyring that was not provided.
        if (!qEnvironmentVariableIsSet("CORVANE_TEST_KEYRING")) return;
        // A listing that yields no value is treated as an empty one, so cleanup then removes
        // nothing instead of throwing.
        for (const auto& name : keyring.accounts(service).value_or(std::vector<std::string>{})) {
            (void)keyring.remove(service, name);
        }
    }

    // Runs secret-tool with the arguments, feeding it `input`; returns its output (it writes
    // the attributes of found items to its error channel, the rest to its output).
    static QByteArray secretTool(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        // With the channels merged, readAllStandardOutput also returns the attribute lines from
        // the error channel; the checks on "attribute." would find nothing without this.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("secret-tool"), arguments);
        process.write(input);
        // Closing the channel signals the end of input once the pending bytes are written. A store
        // command reads the secret from there and would otherwise wait until the time-out below.
        process.closeWriteChannel();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(process.waitForFinished(10'000));
        const QByteArray output = process.readAllStandardOutput();
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        return output;
    }

    // The --all option matters for counting: with it a duplicate item shows up as a second result
    // instead of being hidden behind the first.
    QByteArray searchAll() const { return secretTool({"search", "--all", "service", QString::fromStdString(service)}); }

    // Each test has a service of its own, so tests running at once do not meet.
    const std::string service =
        "dev.corvane.host.test." + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    LibsecretStore keyring;
};

// Saving under an existing name must replace the item. The value read back would not prove that
// alone, so the keyring is also searched from outside: had the second save added an item, "secret
// = " would be counted twice.
TEST_F(KeyringStoreTest, ASecondSaveLeavesOneItemWithTheNewValue) {
    SecretsStore secrets(keyring, service);
    ASSERT_TRUE(secrets.saveSecret("api-token", "first"));
    ASSERT_TRUE(secrets.saveSecret("api-token", "second"));
    EXPECT_EQ(secrets.loadSecret("api-token"), "second");

    const QByteArray items = searchAll();
    EXPECT_EQ(items.count("secret = "), 1) << items.toStdString();
    EXPECT_TRUE(items.contains("secret = second"));
    // Exactly the two attributes, no schema name among them.
    EXPECT_EQ(items.count("attribute."), 2) << items.toStdString();
    EXPECT_TRUE(items.contains("attribute.service = " + QByteArray::fromStdString(service)));
    EXPECT_TRUE(items.contains("attribute.account = api-token"));
}

// Items written by another program are found by their service and account attributes alone, so the
// stores must not depend on anything only they write.
TEST_F(KeyringStoreTest, ItemsOfSecretToolResolveAndValuesThatAreNotTextAreMissing) {
    const QString account = QStringLiteral("from-secret-tool");
    secretTool({"store", "--label=test", "service", QString::fromStdString(service), "account", account}, "tool-value");
    SecretsStore secrets(keyring, service);
    // Only the $secret{...} part is replaced by the stored value; the text around it stays.
    EXPECT_EQ(SecretResolver(secrets).resolve("Bearer $secret{from-secret-tool}"), "Bearer tool-value");

    // These three bytes are not valid UTF-8. Loading them gives nullopt, the same result as for a
    // name that was never stored, so callers cannot tell the two apart.
    secretTool({"store", "--label=test", "service", QString::fromStdString(service), "account", "binary"},
               QByteArray("\xff\xfe\xfd", 3));
    EXPECT_EQ(secrets.loadSecret("binary"), std::nullopt);
    EXPECT_EQ(secrets.loadSecret("absent"), std::nullopt);
}

// Capitals come before small letters in code point order ('Z' is 0x5A, 'a' is 0x61), so "Zulu"
// leads, which a dictionary order would not give. The names are saved in another order, so
// insertion order would fail too.
TEST_F(KeyringStoreTest, ListsNamesInCodePointOrder) {
    SecretsStore secrets(keyring, service);
    for (const char* name : {"zeta", "alpha", "Zulu", "beta"}) ASSERT_TRUE(secrets.saveSecret(name, "v"));
    EXPECT_EQ(secrets.listStoredSecretNames(), (std::vector<std::string>{"Zulu", "alpha", "beta", "zeta"}));
}

// Deleting means that the item is gone afterwards, whether or not it was there before, so both
// calls report success.
TEST_F(KeyringStoreTest, DeletingAnAbsentItemSucceeds) {
    SecretsStore secrets(keyring, service);
    EXPECT_TRUE(secrets.deleteSecret("never-stored"));
    ASSERT_TRUE(secrets.saveSecret("short-lived", "v"));
    EXPECT_TRUE(secrets.deleteSecret("short-lived"));
    EXPECT_EQ(secrets.loadSecret("short-lived"), std::nullopt);
    EXPECT_TRUE(secrets.listStoredSecretNames().empty());
}

// The code is kept as text, so its leading zero survives. The lookup by secret-tool shows that the
// helper uses the key as the account attribute, and the exact comparison rules out added
// characters such as a line end.
TEST_F(KeyringStoreTest, KeychainHelperKeepsThePairingCode) {
    KeychainHelper keychain(keyring, service);
    EXPECT_EQ(keychain.load("savedPairingCode"), std::nullopt);
    ASSERT_TRUE(keychain.save("savedPairingCode", "012345"));
    EXPECT_EQ(keychain.load("savedPairingCode"), "012345");
    EXPECT_EQ(secretTool({"lookup", "service", QString::fromStdString(service), "account", "savedPairingCode"}),
              "012345");
}

}  // namespace
}  // namespace corvane
